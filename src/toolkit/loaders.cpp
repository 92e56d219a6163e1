// Image and font loaders.
#include "toolkit/loaders.h"

#include <cstdio>  // the line on standard error for an asset not loaded
#include <set>     // the files already reported
#include <string>  // the file of each slot

#include "framework/app.h"       // qv_app__game, for the file path behind a data path
#include "framework/data.h"      // qv_data_FixDataPath
#include "framework/graphics.h"  // qv_graphics_LoadImage2, qv_graphics_CutImage, c_Image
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

constexpr int kSlots = 150;

// The file each slot's image was cut from (UTF-8, relative to the data folder); empty
// when the slot's load failed or never ran. Only the loaders below fill image slots.
std::string slot_files[kSlots];

// The slot's asset name relative to the data folder.
String image_name(int slot, const String& name) {
  if (slot < kFirstSharedSlot) {
    return String(KESP_GameNum) + String("/") + name + String(".png");
  }
  return String("common/") + name + String(".png");
}

// The slot's image: cut from the surface of another slot loaded from the same file, so
// that a file shown in two slots is decoded and held once, or else loaded.
c_Image* load_slot_image(int slot, const String& path, int frameWidth, int frameHeight, int count) {
  const std::string file = path.ToUtf8();
  c_Image* image = nullptr;
  for (int k = 0; k < kSlots && image == nullptr; ++k) {
    if (k != slot && slot_files[k] == file && KESP_Img[k] != nullptr) {
      image = qv_graphics_CutImage(KESP_Img[k]->m_surface, frameWidth, frameHeight, count,
                                   c_Image::MidHandle);
    }
  }
  if (image == nullptr) {
    image = qv_graphics_LoadImage2(path, frameWidth, frameHeight, count, c_Image::MidHandle);
  }
  slot_files[slot] = image != nullptr ? file : std::string();
  return image;
}

// Loads a strip into the slot and says so when the file gives no image.
void load_strip(int slot, const String& name, int frameWidth, int frameHeight, int count) {
  const String file = image_name(slot, name);
  gc_assign(KESP_Img[slot], load_slot_image(slot, file, frameWidth, frameHeight, count));
  if (KESP_Img[slot] == nullptr) report_unloaded_asset("image", file);
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------

// The file is named as the system sees it (the data folder beside the program), so that
// a missing or damaged file, or a missing data folder, can be found.
void report_unloaded_asset(const char* kind, const String& name) {
  static std::set<std::string> reported;
  const String path = qv_data_FixDataPath(name);
  String file = qv_app__game != nullptr ? qv_app__game->PathToFilePath(path) : path;
  if (file.IsEmpty()) file = path;
  const std::string text = file.ToUtf8();
  if (!reported.insert(text).second) return;
  std::fprintf(stderr, "pellory: cannot load %s %s (missing or damaged)\n", kind, text.c_str());
}

// The frame data is stored first, whatever the load gives.
int qv_kesp_LoadImg(int slot, const String& name, int frameWidth, int frameHeight, int count) {
  KESP_ImgD[slot] = count;
  KESP_ImgW[slot] = static_cast<float>(frameWidth);
  KESP_ImgH[slot] = static_cast<float>(frameHeight);
  load_strip(slot, name, frameWidth, frameHeight, count);
  return 0;
}

// The frame width and height slots are left as they are.
int qv_kesp_LoadFont(int slot, const String& name) {
  load_strip(slot, name, kGlyphSize, kGlyphSize, kGlyphCount);
  KESP_ImgD[slot] = kGlyphCount;
  KESP_Font = slot;
  return 0;
}
