// The graphics context, drawing calls, and images cut into frames.
#include "framework/graphics.h"

#include <cassert>
#include <cmath>

#include "framework/app.h"   // qv_app__devWidth, qv_app__devHeight, qv_app__game
#include "framework/data.h"  // qv_data_FixDataPath

// Installed by the delegate at start; images load through it.
gxtkGraphics* qv_graphics_device = nullptr;
// Non-null only between BeginRender and EndRender. Every draw and state call goes to this device,
// and in_frame tests it.
gxtkGraphics* qv_graphics_renderDevice = nullptr;
// Created in qv_framework_Init and registered as a collector root.
c_GraphicsContext* qv_graphics_context = nullptr;

namespace {

// pi / 180 in single precision.
constexpr float kDegreesToRadians = 0.0174532924f;

c_GraphicsContext* context() {
  return qv_graphics_context;
}

// True inside a rendered frame. Drawing or changing state outside one is a caller error.
bool in_frame() {
  // In builds without assertions the call is skipped instead, since each caller returns at once on
  // false.
  assert(qv_graphics_renderDevice != nullptr && "graphics call outside a rendered frame");
  return qv_graphics_renderDevice != nullptr;
}

void update_tformed(c_GraphicsContext* c) {
  // Only the exact identity matrix clears the flag. Any rotation, scale or offset sets it.
  c->m_tformed =
      !(c->ix == 1 && c->iy == 0 && c->jx == 0 && c->jy == 1 && c->tx == 0 && c->ty == 0);
}

// Draws frame `frame` of an image with its top-left corner at (x, y): the frame's
// rectangle of the surface, or the whole surface for a full-frame image.
void draw_frame(c_Image* image, float x, float y, int frame) {
  if (image->m_flags & c_Image::FullFrame) {
    // A full-frame image is one frame covering the whole surface, so it is drawn without a source
    // rectangle.
    qv_graphics_renderDevice->DrawSurface(image->m_surface, x, y);
  } else {
    c_Frame* f = image->m_frames[frame];
    // Every frame has the image's width and height; frames differ only in their origin.
    qv_graphics_renderDevice->DrawSurface2(image->m_surface, x, y, f->m_x, f->m_y, image->m_width,
                                           image->m_height);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Context
// ---------------------------------------------------------------------------

void c_GraphicsContext::mark() {
  gc_mark_q(m_defaultFont);
  gc_mark_q(m_font);
  gc_mark_q(m_matrixStack);
}

void c_GraphicsContext::p_Validate() {
  // The matrix goes to the render device only when it has changed since the last send, so a run of
  // draws under one matrix sends it once.
  if (!m_matDirty) return;
  qv_graphics_renderDevice->SetMatrix(ix, iy, jx, jy, tx, ty);
  m_matDirty = false;
}

int qv_graphics_SetGraphicsDevice(gxtkGraphics* device) {
  gc_assign(qv_graphics_device, device);
  return 0;
}

int qv_graphics_BeginRender() {
  // The render device is set first, because the state calls below check in_frame and would
  // otherwise do nothing.
  gc_assign(qv_graphics_renderDevice, qv_graphics_device);
  c_GraphicsContext* c = context();
  // Each frame starts with an empty matrix stack and the identity matrix. The matrix is marked
  // dirty so the first draw sends it.
  c->m_matrixSp = 0;
  c->ix = 1, c->iy = 0, c->jx = 0, c->jy = 1, c->tx = 0, c->ty = 0;
  c->m_tformed = false;
  c->m_matDirty = true;
  qv_graphics_SetColor(255, 255, 255);
  qv_graphics_SetAlpha(1);
  qv_graphics_SetBlend(0);
  // The scissor covers the whole cached device size, so clipping from the last frame does not
  // carry over.
  qv_graphics_SetScissor(0, 0, static_cast<float>(qv_app__devWidth),
                         static_cast<float>(qv_app__devHeight));
  return 0;
}

int qv_graphics_EndRender() {
  // From here until the next BeginRender, in_frame is false.
  qv_graphics_renderDevice = nullptr;
  return 0;
}

// ---------------------------------------------------------------------------
// Matrix
// ---------------------------------------------------------------------------

int qv_graphics_SetMatrix(float ix, float iy, float jx, float jy, float tx, float ty) {
  c_GraphicsContext* c = context();
  c->ix = ix, c->iy = iy, c->jx = jx, c->jy = jy, c->tx = tx, c->ty = ty;
  // A matrix set here reaches the device only at the next draw, through p_Validate.
  update_tformed(c);
  c->m_matDirty = true;
  return 0;
}

int qv_graphics_SetMatrix2(const Array<float>& m) {
  // The order is ix, iy, jx, jy, tx, ty, the same order GetMatrix2 writes.
  return qv_graphics_SetMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
}

Array<float> qv_graphics_GetMatrix() {
  Array<float> m(6);
  qv_graphics_GetMatrix2(m);
  return m;
}

int qv_graphics_GetMatrix2(Array<float> m) {
  c_GraphicsContext* c = context();
  m[0] = c->ix, m[1] = c->iy, m[2] = c->jx, m[3] = c->jy, m[4] = c->tx, m[5] = c->ty;
  return 0;
}

int qv_graphics_Transform(float a, float b, float c, float d, float e, float f) {
  c_GraphicsContext* g = context();
  // The argument matrix acts first, in the local coordinates of the current one.
  const float ix = a * g->ix + b * g->jx;
  const float iy = a * g->iy + b * g->jy;
  const float jx = c * g->ix + d * g->jx;
  const float jy = c * g->iy + d * g->jy;
  // The offset (e, f) is mapped through the current matrix. When the current matrix scales by 2,
  // Translate(5, 0) adds 10 to tx.
  const float tx = e * g->ix + f * g->jx + g->tx;
  const float ty = e * g->iy + f * g->jy + g->ty;
  g->ix = ix, g->iy = iy, g->jx = jx, g->jy = jy, g->tx = tx, g->ty = ty;
  g->m_matDirty = true;
  update_tformed(g);
  return 0;
}

int qv_graphics_Transform2(const Array<float>& m) {
  return qv_graphics_Transform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

int qv_graphics_Translate(float x, float y) {
  return qv_graphics_Transform(1, 0, 0, 1, x, y);
}

int qv_graphics_Rotate(float angle) {
  // The angle is in degrees. An angle of 90 gives cosine about 0 and sine 1, so the argument
  // matrix is (0, -1, 1, 0).
  const float r = angle * kDegreesToRadians;
  const float cosine = static_cast<float>(std::cos(static_cast<double>(r)));
  const float sine = static_cast<float>(std::sin(static_cast<double>(r)));
  return qv_graphics_Transform(cosine, -sine, sine, cosine, 0, 0);
}

int qv_graphics_Scale(float x, float y) {
  return qv_graphics_Transform(x, 0, 0, y, 0, 0);
}

int qv_graphics_PushMatrix() {
  c_GraphicsContext* c = context();
  // The stack holds six floats per saved matrix, and m_matrixSp counts floats. When the stack is
  // full, its length doubles.
  if (c->m_matrixSp == c->m_matrixStack.Length()) {
    gc_assign(c->m_matrixStack, c->m_matrixStack.Resize(c->m_matrixStack.Length() * 2));
  }
  float* top = c->m_matrixStack.Data() + c->m_matrixSp;
  top[0] = c->ix, top[1] = c->iy, top[2] = c->jx, top[3] = c->jy, top[4] = c->tx, top[5] = c->ty;
  c->m_matrixSp += 6;
  return 0;
}

int qv_graphics_PopMatrix() {
  c_GraphicsContext* c = context();
  assert(c->m_matrixSp >= 6 && "matrix pop without a push");
  // In builds without assertions, an unbalanced pop leaves the matrix as it is.
  if (c->m_matrixSp < 6) return 0;
  c->m_matrixSp -= 6;
  const float* top = c->m_matrixStack.Data() + c->m_matrixSp;
  // Restoring goes through SetMatrix, so the tformed flag and the dirty mark are updated too.
  return qv_graphics_SetMatrix(top[0], top[1], top[2], top[3], top[4], top[5]);
}

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------

int qv_graphics_SetColor(float r, float g, float b) {
  if (!in_frame()) return 0;
  c_GraphicsContext* c = context();
  // The values are kept in the context as well as sent to the device.
  c->m_colorR = r, c->m_colorG = g, c->m_colorB = b;
  qv_graphics_renderDevice->SetColor(r, g, b);
  return 0;
}

int qv_graphics_SetAlpha(float alpha) {
  if (!in_frame()) return 0;
  context()->m_alpha = alpha;
  qv_graphics_renderDevice->SetAlpha(alpha);
  return 0;
}

int qv_graphics_SetBlend(int blend) {
  if (!in_frame()) return 0;
  context()->m_blend = blend;
  qv_graphics_renderDevice->SetBlend(blend);
  return 0;
}

int qv_graphics_SetScissor(float x, float y, float width, float height) {
  if (!in_frame()) return 0;
  c_GraphicsContext* c = context();
  c->m_scissorX = x, c->m_scissorY = y, c->m_scissorWidth = width, c->m_scissorHeight = height;
  // Fractions are dropped when passed to the device, so 10.7 becomes 10.
  qv_graphics_renderDevice->SetScissor(static_cast<int>(x), static_cast<int>(y),
                                       static_cast<int>(width), static_cast<int>(height));
  return 0;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

int qv_graphics_DrawRect(float x, float y, float w, float h) {
  if (!in_frame()) return 0;
  // Each draw validates first, so the device has the latest matrix.
  context()->p_Validate();
  qv_graphics_renderDevice->DrawRect(x, y, w, h);
  return 0;
}

int qv_graphics_DrawLine(float x1, float y1, float x2, float y2) {
  if (!in_frame()) return 0;
  context()->p_Validate();
  qv_graphics_renderDevice->DrawLine(x1, y1, x2, y2);
  return 0;
}

int qv_graphics_DrawOval(float x, float y, float w, float h) {
  if (!in_frame()) return 0;
  context()->p_Validate();
  qv_graphics_renderDevice->DrawOval(x, y, w, h);
  return 0;
}

int qv_graphics_DrawPoly(const Array<float>& vertices) {
  if (!in_frame()) return 0;
  context()->p_Validate();
  qv_graphics_renderDevice->DrawPoly(vertices);
  return 0;
}

int qv_graphics_DrawPoly2(const Array<float>& vertices, c_Image* image, int frame) {
  if (!in_frame()) return 0;
  context()->p_Validate();
  c_Frame* f = image->m_frames[frame];
  // The polygon takes its texture from the image's surface, at the chosen frame's origin.
  qv_graphics_renderDevice->DrawPoly2(vertices, image->m_surface, f->m_x, f->m_y);
  return 0;
}

int qv_graphics_SetFont(c_Image* font, int firstChar) {
  c_GraphicsContext* c = context();
  // A given font replaces the current one, and its first character code is stored with it.
  if (font != nullptr) {
    gc_assign(c->m_font, font);
    c->m_firstChar = firstChar;
    return 0;
  }
  // A null font selects the default font, which is loaded only once and then reused: 96 frames
  // starting at code 32.
  if (c->m_defaultFont == nullptr) {
    gc_assign(c->m_defaultFont, qv_graphics_LoadImage(String("lumo_font.png"), 96, 2));
  }
  gc_assign(c->m_font, c->m_defaultFont);
  c->m_firstChar = 32;
  return 0;
}

// ---------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------

c_Frame* c_Frame::m_new(int x, int y) {
  m_x = x;
  m_y = y;
  return this;
}

void c_Image::mark() {
  gc_mark_q(m_surface);
  gc_mark_q(m_frames);
  gc_mark_q(m_source);
}

namespace {

// The file whose frames an image loader is cutting (empty otherwise), so that a picture
// of the wrong size is named when its frames do not fit.
String frames_file;

// Ends the program: a frame lies outside its surface. Names the picture's file when the
// image comes from one.
void frame_outside_surface() {
  String text("Image frame outside surface");
  // frames_file is set only while qv_graphics_LoadImage2 cuts frames. Images cut from a bare
  // surface give the plain message.
  if (!frames_file.IsEmpty()) {
    text = text + String(" (in the picture ") + frames_file +
           String(", which is too small for its frames)");
  }
  qvError(text);
}

// The file a data path stands for, as the host maps it.
String file_of(const String& path) {
  // Without a host, or when the host maps the path to nothing, the data path itself is named.
  const String file = qv_app__game != nullptr ? qv_app__game->PathToFilePath(path) : path;
  return file.IsEmpty() ? path : file;
}

}  // namespace

c_Image* c_Image::p_Init(gxtkSurface* surface, int count, int flags) {
  // An image takes a surface only once.
  if (m_surface != nullptr) qvError(String("Image already initialized"));
  // A frame count below 1 would divide by zero.
  if (count < 1) qvError(String("Image frame count must be at least 1"));
  gc_assign(m_surface, surface);
  // Frames lie side by side in one row, with equal widths. Integer division drops any rest: a
  // 102-pixel surface with 4 frames gives width 25, frames at 0, 25, 50 and 75, and 2 unused
  // pixels.
  m_width = surface->Width() / count;
  m_height = surface->Height();
  gc_assign(m_frames, Array<c_Frame*>(count));
  for (int i = 0; i < count; ++i) gc_assign(m_frames[i], (new c_Frame())->m_new(i * m_width, 0));
  p_ApplyFlags(flags);
  return this;
}

c_Image* c_Image::p_Init2(gxtkSurface* surface, int x, int y, int width, int height, int count,
                          int flags, c_Image* source, int sx, int sy, int sw, int sh) {
  if (m_surface != nullptr) qvError(String("Image already initialized"));
  gc_assign(m_surface, surface);
  gc_assign(m_source, source);
  m_width = width;
  m_height = height;
  gc_assign(m_frames, Array<c_Frame*>(count));
  for (int i = 0; i < count; ++i) {
    // Frames fill rows left to right and wrap when the next one would pass the surface width. On a
    // 64x64 surface with 32x32 frames, frames 0 to 3 sit at (0,0), (32,0), (0,32) and (32,32). A
    // fifth frame would start at y 64 and end the program.
    if (x + width > sw) {
      y += height;
      // A frame wider than the surface fits no row.
      if (width > sw) frame_outside_surface();
      x = 0;
    }
    if (y + height > sh) frame_outside_surface();
    // Frame origins are offset by sx and sy, the corner of the region being cut.
    gc_assign(m_frames[i], (new c_Frame())->m_new(sx + x, sy + y));
    x += width;
  }
  p_ApplyFlags(flags);
  return this;
}

int c_Image::p_ApplyFlags(int flags) {
  m_flags = flags;
  // Padding trims one pixel from each side of every frame: origins move in by 1, and the size
  // shrinks by 2.
  if (m_flags & XPadding) {
    for (c_Frame* f : m_frames) f->m_x += 1;
    m_width -= 2;
  }
  if (m_flags & YPadding) {
    for (c_Frame* f : m_frames) f->m_y += 1;
    m_height -= 2;
  }
  if (m_flags & MidHandle) {
    // MidHandle becomes a handle at the centre of the padded frame and is then cleared, so m_flags
    // never keeps it.
    m_flags &= ~MidHandle;
    tx = static_cast<float>(m_width) * 0.5f;
    ty = static_cast<float>(m_height) * 0.5f;
  }
  // The check runs after padding, so a padded image never counts as full-frame: its origin is 1
  // and its size is 2 less than the surface's.
  if (m_frames.Length() == 1 && m_frames[0]->m_x == 0 && m_frames[0]->m_y == 0 &&
      m_width == m_surface->Width() && m_height == m_surface->Height()) {
    m_flags |= FullFrame;
  }
  return 0;
}

int c_Image::p_SetHandle(float x, float y) {
  tx = x;
  ty = y;
  // An explicit handle replaces any centred one.
  m_flags &= ~MidHandle;
  return 0;
}

c_Image* qv_graphics_LoadImage(const String& path, int count, int flags) {
  gxtkSurface* surface = qv_graphics_device->LoadSurface(qv_data_FixDataPath(path));
  // A surface that fails to load gives null, and no image is made.
  if (surface == nullptr) return nullptr;
  return (new c_Image())->m_new()->p_Init(surface, count, flags);
}

c_Image* qv_graphics_LoadImage2(const String& path, int frameWidth, int frameHeight, int count,
                                int flags) {
  const String fixed = qv_data_FixDataPath(path);
  gxtkSurface* surface = qv_graphics_device->LoadSurface(fixed);
  if (surface == nullptr) return nullptr;
  // The file is named only for the duration of the cut and is cleared afterwards.
  frames_file = file_of(fixed);
  c_Image* image = qv_graphics_CutImage(surface, frameWidth, frameHeight, count, flags);
  frames_file = String();
  return image;
}

c_Image* qv_graphics_CutImage(gxtkSurface* surface, int frameWidth, int frameHeight, int count,
                              int flags) {
  // A whole-surface cut: no source image, and a region from (0, 0) over the surface's full size.
  return (new c_Image())
      ->m_new()
      ->p_Init2(surface, 0, 0, frameWidth, frameHeight, count, flags, nullptr, 0, 0,
                surface->Width(), surface->Height());
}

int qv_graphics_DrawImage(c_Image* image, float x, float y, int frame) {
  if (!in_frame()) return 0;
  context()->p_Validate();
  // Subtracting the handle puts the handle point, not the top-left corner, at (x, y).
  draw_frame(image, x - image->tx, y - image->ty, frame);
  return 0;
}

int qv_graphics_DrawImage2(c_Image* image, float x, float y, float rotation, float scaleX,
                           float scaleY, int frame) {
  if (!in_frame()) return 0;
  // The argument matrix acts first, so these steps apply to the image in reverse order. The handle
  // moves to the origin, the image is scaled, then rotated, then placed at (x, y), so it turns and
  // scales about its handle.
  qv_graphics_PushMatrix();
  qv_graphics_Translate(x, y);
  qv_graphics_Rotate(rotation);
  qv_graphics_Scale(scaleX, scaleY);
  qv_graphics_Translate(-image->tx, -image->ty);
  context()->p_Validate();
  // The image is drawn at the origin, because its position is already in the matrix.
  draw_frame(image, 0, 0, frame);
  // Popping restores the caller's matrix and marks it dirty for the next draw.
  qv_graphics_PopMatrix();
  return 0;
}
