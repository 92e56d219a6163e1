// Test support for rendering: a hidden GLFW window with a current OpenGL context.
//
// GlWindowTest gives every test a fresh collector heap (GcTest) and a hidden 640 x 480
// window (8-bit RGB, no alpha, no depth buffer, double-buffered, like the game's) whose
// context is current. Like the host's window creation it raises glfwGraphicsSeq, so
// textures made for an earlier window are rebuilt on their next Bind. RecreateWindow()
// replaces the window and its context, as a full-screen toggle does.
//
// Drawing goes to the back buffer, which ReadRgb reads back in window coordinates
// (origin top-left, y down), before any buffer swap. Any GLFW error fails the test.
// Needs an X display: label the tests "display" (the test script runs them under Xvfb).
#pragma once

#include <GLFW/glfw3.h>  // window, context, OpenGL 1.1 (GL/gl.h)
#include <gtest/gtest.h>

#include <cstdint>  // uint32_t pixels
#include <vector>   // read-back rows

#include "host/game.h"           // glfwGraphicsSeq
#include "support/gc_support.h"  // GcTest: a fresh heap per test

class GlWindowTest : public GcTest {
 protected:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  GLFWwindow* window = nullptr;

  void SetUp() override {
    GcTest::SetUp();
    glfwSetErrorCallback(
        [](int code, const char* text) { ADD_FAILURE() << "GLFW error " << code << ": " << text; });
    ASSERT_TRUE(glfwInit()) << "GLFW needs an X display (DISPLAY)";
    OpenWindow();
    ASSERT_NE(window, nullptr) << "no OpenGL context";
  }

  // Objects go first: a surface's destructor deletes its texture in the current context.
  void TearDown() override {
    GcTest::TearDown();
    CloseWindow();
  }

  // Destroys the window with its context and creates the next one (a new generation).
  void RecreateWindow() {
    CloseWindow();
    OpenWindow();
  }

  // Colours of the w x h window rectangle at (x, y) as 0xRRGGBB, rows top first.
  std::vector<uint32_t> ReadRgb(int x, int y, int w, int h) const {
    std::vector<unsigned char> bytes(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, kHeight - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    for (int row = 0; row < h; ++row) {
      const unsigned char* src = &bytes[static_cast<size_t>(h - 1 - row) * w * 4];
      for (int col = 0; col < w; ++col, src += 4) {
        out[static_cast<size_t>(row) * w + col] = (src[0] << 16) | (src[1] << 8) | src[2];
      }
    }
    return out;
  }

  // The colour of one window pixel as 0xRRGGBB.
  uint32_t PixelAt(int x, int y) const { return ReadRgb(x, y, 1, 1)[0]; }

 private:
  void OpenWindow() {
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    window = glfwCreateWindow(kWidth, kHeight, "Pellory test", nullptr, nullptr);
    if (window == nullptr) return;
    ++glfwGraphicsSeq;
    glfwMakeContextCurrent(window);
  }

  void CloseWindow() {
    if (window == nullptr) return;
    glfwMakeContextCurrent(nullptr);
    glfwDestroyWindow(window);
    window = nullptr;
  }
};
