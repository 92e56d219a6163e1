// The driver's texture definition and upload as the test limits them (texture_limits.h).
// Linked into the test program, these definitions stand in front of the driver's for
// every caller in the program; the driver's own are found with dlsym(RTLD_NEXT).

#include "texture_limits.h"

#include <GLFW/glfw3.h>  // OpenGL 1.1 declarations (GL/gl.h)
#include <dlfcn.h>       // dlsym, RTLD_NEXT

int test_texture_limit = 0;
int test_upload_limit = 0;
int test_texture_definitions = 0;

namespace {

using TexImage2D = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                            const GLvoid*);
using TexSubImage2D = void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                               const GLvoid*);

// True when a width or height is beyond the limit (0: none).
bool Beyond(int limit, GLsizei width, GLsizei height) {
  return limit > 0 && (width > limit || height > limit);
}

}  // namespace

// A negative width is refused by every driver with GL_INVALID_VALUE, leaving the texture
// as it was: that is how a refused call is passed on.
extern "C" void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                             GLsizei height, GLint border, GLenum format, GLenum type,
                             const GLvoid* pixels) {
  static const auto driver = reinterpret_cast<TexImage2D>(dlsym(RTLD_NEXT, "glTexImage2D"));
  if (level == 0) ++test_texture_definitions;
  if (Beyond(test_texture_limit, width, height)) width = -1;
  driver(target, level, internalFormat, width, height, border, format, type, pixels);
}

extern "C" void glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                GLsizei width, GLsizei height, GLenum format, GLenum type,
                                const GLvoid* pixels) {
  static const auto driver = reinterpret_cast<TexSubImage2D>(dlsym(RTLD_NEXT, "glTexSubImage2D"));
  if (Beyond(test_upload_limit, width, height)) width = -1;
  driver(target, level, xoffset, yoffset, width, height, format, type, pixels);
}
