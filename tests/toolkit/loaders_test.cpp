// Image and font loaders: the asset names by slot, the frame data stored whatever the load
// gives, the font slot, reloading, and a missing file leaving the slot empty.
#include "toolkit/loaders.h"

#include <gtest/gtest.h>

#include <algorithm>  // count of the paths asked
#include <cstdlib>    // malloc: the host hands over pixel blocks
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/app.h"
#include "framework/graphics.h"
#include "support/gl_window.h"
#include "support/scripted_host.h"
#include "toolkit/state.h"

namespace {

// A host whose data folder holds the images the test names; it records every path asked.
class ImageHost : public ScriptedHost {
 public:
  std::map<std::string, std::pair<int, int>> files;  // path -> width, height
  std::vector<std::string> asked;

  unsigned char* LoadImageData(String path, int* width, int* height, int* depth) override {
    asked.push_back(path.ToNarrow());
    const auto found = files.find(path.ToNarrow());
    if (found == files.end()) return nullptr;
    *width = found->second.first;
    *height = found->second.second;
    *depth = 4;
    const size_t bytes = static_cast<size_t>(*width) * *height * 4;
    auto* pixels = static_cast<unsigned char*>(malloc(bytes));
    for (size_t i = 0; i < bytes; ++i) pixels[i] = 255;
    return pixels;
  }
};

class LoadersTest : public GlWindowTest {
 protected:
  void SetUp() override {
    GlWindowTest::SetUp();
    qv_framework_Init();
    qv_kesp_InitState();
    qv_graphics_SetGraphicsDevice(new gxtkGraphics());
    KESP_GameNum = 516;
  }

  ImageHost host;
};

TEST_F(LoadersTest, SlotsBelow70ReadTheGamesFolderAndTheRestTheSharedOne) {
  host.files["velmo://data/516/x.png"] = {96, 32};
  host.files["velmo://data/common/x.png"] = {64, 16};
  struct Case {
    int slot;
    const char* path;
    int width, height, count;
  };
  const Case cases[] = {
      {0, "velmo://data/516/x.png", 32, 32, 3},
      {69, "velmo://data/516/x.png", 48, 16, 4},
      {70, "velmo://data/common/x.png", 16, 16, 4},
      {149, "velmo://data/common/x.png", 32, 16, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    host.asked.clear();
    qv_kesp_InitState();  // empty slots: the file of a loaded slot would be shared, not read
    KESP_GameNum = 516;
    qv_kesp_LoadImg(c.slot, String("x"), c.width, c.height, c.count);
    EXPECT_EQ(host.asked, std::vector<std::string>{c.path});
    EXPECT_EQ(KESP_ImgD[c.slot], c.count);
    EXPECT_EQ(KESP_ImgW[c.slot], c.width);
    EXPECT_EQ(KESP_ImgH[c.slot], c.height);
    c_Image* image = KESP_Img[c.slot];
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->m_frames.Length(), c.count);
    EXPECT_EQ(image->m_width, c.width);
    EXPECT_EQ(image->tx, c.width / 2.0f) << "the handle is at the frame's centre";
    EXPECT_EQ(image->ty, c.height / 2.0f);
  }
}

TEST_F(LoadersTest, MissingFileLeavesTheSlotEmptyWithItsFrameData) {
  host.files["velmo://data/516/gfx1.png"] = {64, 32};
  qv_kesp_LoadImg(3, String("gfx1"), 32, 32, 2);
  ASSERT_NE(KESP_Img[3], nullptr);

  qv_kesp_LoadImg(3, String("gone"), 16, 8, 5);
  EXPECT_EQ(host.asked.back(), "velmo://data/516/gone.png");
  EXPECT_EQ(KESP_Img[3], nullptr);
  EXPECT_EQ(KESP_ImgD[3], 5);
  EXPECT_EQ(KESP_ImgW[3], 16);
  EXPECT_EQ(KESP_ImgH[3], 8);
}

TEST_F(LoadersTest, ReloadingReplacesImageAndFrameData) {
  host.files["velmo://data/516/a.png"] = {64, 32};
  host.files["velmo://data/516/b.png"] = {48, 16};
  qv_kesp_LoadImg(8, String("a"), 32, 32, 2);
  c_Image* first = KESP_Img[8];
  qv_kesp_LoadImg(8, String("b"), 16, 16, 3);
  EXPECT_NE(KESP_Img[8], first);
  EXPECT_EQ(KESP_Img[8]->m_frames.Length(), 3);
  EXPECT_EQ(KESP_ImgD[8], 3);
  EXPECT_EQ(KESP_ImgW[8], 16);
}

// One file in two slots is read once: the second slot cuts its own frames from the
// first one's surface. A slot whose image has gone shares nothing.
TEST_F(LoadersTest, AFileInTwoSlotsIsReadOnceAndSharesItsSurface) {
  host.files["velmo://data/common/logo.png"] = {64, 64};
  host.files["velmo://data/common/other.png"] = {16, 16};
  qv_kesp_LoadImg(95, String("logo"), 16, 16, 16);
  qv_kesp_LoadImg(96, String("logo"), 64, 64, 1);
  EXPECT_EQ(host.asked, std::vector<std::string>{"velmo://data/common/logo.png"});
  ASSERT_NE(KESP_Img[95], nullptr);
  ASSERT_NE(KESP_Img[96], nullptr);
  EXPECT_EQ(KESP_Img[95]->m_surface, KESP_Img[96]->m_surface);
  EXPECT_EQ(KESP_Img[95]->m_frames.Length(), 16);
  EXPECT_EQ(KESP_Img[96]->m_frames.Length(), 1);
  EXPECT_EQ(KESP_Img[96]->m_width, 64);
  EXPECT_EQ(KESP_Img[96]->tx, 32.0f);

  // Both slots now hold other pictures: the logo is read again.
  qv_kesp_LoadImg(95, String("other"), 16, 16, 1);
  qv_kesp_LoadImg(96, String("other"), 16, 16, 1);
  qv_kesp_LoadImg(97, String("logo"), 64, 64, 1);
  EXPECT_EQ(std::count(host.asked.begin(), host.asked.end(), "velmo://data/common/logo.png"), 2);
}

TEST_F(LoadersTest, FontBecomesTheCurrentFontWith128Glyphs) {
  host.files["velmo://data/common/font.png"] = {1024, 512};
  KESP_ImgW[99] = 7;
  qv_kesp_LoadFont(99, String("font"));
  EXPECT_EQ(host.asked, std::vector<std::string>{"velmo://data/common/font.png"});
  EXPECT_EQ(KESP_Font, 99);
  EXPECT_EQ(KESP_ImgD[99], 128);
  EXPECT_EQ(KESP_ImgW[99], 7) << "the frame size slots are not set";
  c_Image* font = KESP_Img[99];
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->m_frames.Length(), 128);
  EXPECT_EQ(font->m_width, 64);
  EXPECT_EQ(font->m_frames[17]->m_x, 64);  // 16 glyphs to a row
  EXPECT_EQ(font->m_frames[17]->m_y, 64);
  EXPECT_EQ(font->tx, 32);

  // A missing font file still makes the slot the current font, without an image.
  qv_kesp_LoadFont(65, String("mono"));
  EXPECT_EQ(host.asked.back(), "velmo://data/516/mono.png");
  EXPECT_EQ(KESP_Font, 65);
  EXPECT_EQ(KESP_ImgD[65], 128);
  EXPECT_EQ(KESP_Img[65], nullptr);
}

// A picture that gives no image is named on standard error once per file, however often
// it is loaded; a picture that loads says nothing.
TEST_F(LoadersTest, AnImageThatDoesNotLoadIsNamedOnce) {
  host.files["velmo://data/common/here.png"] = {64, 64};
  testing::internal::CaptureStderr();
  qv_kesp_LoadImg(3, String("unseen"), 16, 16, 1);
  qv_kesp_LoadImg(4, String("unseen"), 16, 16, 1);
  qv_kesp_LoadFont(99, String("unseen_font"));
  qv_kesp_LoadImg(80, String("here"), 64, 64, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "pellory: cannot load image velmo://data/516/unseen.png (missing or damaged)\n"
            "pellory: cannot load image velmo://data/common/unseen_font.png (missing or damaged)\n");
  EXPECT_EQ(KESP_Img[3], nullptr);
  EXPECT_NE(KESP_Img[80], nullptr);
}

}  // namespace
