// Image and font loaders.
#include "toolkit/loaders.h"

#include "framework/graphics.h"  // qv_graphics_LoadImage2, c_Image
#include "toolkit/state.h"       // KESP_Img, KESP_ImgW/H/D, KESP_Font, KESP_GameNum

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

// Slots from this one on hold the toolkit's shared pictures.
constexpr int kFirstSharedSlot = 70;

// A font strip: 128 glyphs of 64 x 64 pixels.
constexpr int kGlyphSize = 64;
constexpr int kGlyphCount = 128;

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

// The slot's asset name relative to the data folder.
String image_name(int slot, const String& name) {
  if (slot < kFirstSharedSlot) {
    return String(KESP_GameNum) + String("/") + name + String(".png");
  }
  return String("common/") + name + String(".png");
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// The frame data is stored first, whatever the load gives.
int qv_kesp_LoadImg(int slot, const String& name, int frameWidth, int frameHeight, int count) {
  KESP_ImgD[slot] = count;
  KESP_ImgW[slot] = static_cast<float>(frameWidth);
  KESP_ImgH[slot] = static_cast<float>(frameHeight);
  gc_assign(KESP_Img[slot], qv_graphics_LoadImage2(image_name(slot, name), frameWidth, frameHeight,
                                                   count, c_Image::MidHandle));
  return 0;
}

// The frame width and height slots are left as they are.
int qv_kesp_LoadFont(int slot, const String& name) {
  gc_assign(KESP_Img[slot], qv_graphics_LoadImage2(image_name(slot, name), kGlyphSize, kGlyphSize,
                                                   kGlyphCount, c_Image::MidHandle));
  KESP_ImgD[slot] = kGlyphCount;
  KESP_Font = slot;
  return 0;
}
