// Texture limits a test imposes on the driver: this program links its own glTexImage2D
// and glTexSubImage2D in front of the driver's, and they pass every call on except those
// beyond a limit the test set, which the driver is made to refuse exactly as one with
// that limit (or out of memory) would: GL_INVALID_VALUE and nothing defined or written.
#pragma once

// Largest width or height a texture definition (glTexImage2D) may have; 0: no limit.
extern int test_texture_limit;
// Largest width or height an upload (glTexSubImage2D) may have; 0: no limit.
extern int test_upload_limit;
// glTexImage2D calls of level 0 made so far (refused ones included).
extern int test_texture_definitions;

// Sets both limits for the life of the object; no limits again afterwards.
struct TextureLimits {
  TextureLimits(int texture, int upload) {
    test_texture_limit = texture;
    test_upload_limit = upload;
  }
  ~TextureLimits() { test_texture_limit = test_upload_limit = 0; }
  TextureLimits(const TextureLimits&) = delete;
  TextureLimits& operator=(const TextureLimits&) = delete;
};
