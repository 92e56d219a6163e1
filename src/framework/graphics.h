// The graphics context (matrix with a stack, colour, alpha, blend, scissor, font) and the
// drawing calls that forward it to the host's render device; images cut into frames.
//
// The matrix reaches the device lazily: matrix operations mark it dirty and the next
// drawing call sends it (p_Validate). All state and drawing calls belong inside a rendered
// frame, between qv_graphics_BeginRender and qv_graphics_EndRender; a call outside one,
// and a pop without a push, fail an assertion in debug builds and do nothing otherwise.
#pragma once

#include "host/graphics.h"
#include "host/surface.h"
#include "runtime/runtime.h"

class c_Image;

class c_GraphicsContext : public Object {
 public:
  c_Image* m_defaultFont = nullptr;
  c_Image* m_font = nullptr;
  int m_firstChar = 0;
  int m_matrixSp = 0;  // top of the matrix stack, in floats (6 per level)
  float ix = 1, iy = 0, jx = 0, jy = 1, tx = 0, ty = 0;
  bool m_tformed = false;
  bool m_matDirty = false;
  float m_colorR = 0, m_colorG = 0, m_colorB = 0;
  float m_alpha = 0;
  int m_blend = 0;
  float m_scissorX = 0, m_scissorY = 0, m_scissorWidth = 0, m_scissorHeight = 0;
  Array<float> m_matrixStack{192};  // 32 levels, doubled when full

  c_GraphicsContext() {}
  c_GraphicsContext* m_new() { return this; }
  void mark() override;

  // Sends the matrix to the render device if it changed since it was last sent.
  void p_Validate();
};

// A frame: the top-left pixel of one picture in the surface.
class c_Frame : public Object {
 public:
  int m_x = 0;
  int m_y = 0;

  c_Frame() {}
  c_Frame* m_new(int x, int y);
};

// A picture: one surface cut into frames of equal size, with a handle and flags.
class c_Image : public Object {
 public:
  static constexpr int MidHandle = 1;
  static constexpr int XPadding = 2;
  static constexpr int YPadding = 4;
  static constexpr int FullFrame = 65536;

  gxtkSurface* m_surface = nullptr;
  int m_width = 0;
  int m_height = 0;
  Array<c_Frame*> m_frames;
  int m_flags = 0;
  float tx = 0;
  float ty = 0;
  c_Image* m_source = nullptr;

  c_Image() {}
  c_Image* m_new() { return this; }
  void mark() override;

  // Frames side by side over the whole surface.
  c_Image* p_Init(gxtkSurface* surface, int count, int flags);
  // Frames in rows inside a source rectangle.
  c_Image* p_Init2(gxtkSurface* surface, int x, int y, int width, int height, int count, int flags,
                   c_Image* source, int sx, int sy, int sw, int sh);
  int p_ApplyFlags(int flags);
  int p_SetHandle(float x, float y);
};

extern gxtkGraphics* qv_graphics_device;
extern gxtkGraphics* qv_graphics_renderDevice;
extern c_GraphicsContext* qv_graphics_context;

int qv_graphics_SetGraphicsDevice(gxtkGraphics* device);
int qv_graphics_BeginRender();
int qv_graphics_EndRender();

int qv_graphics_SetMatrix(float ix, float iy, float jx, float jy, float tx, float ty);
int qv_graphics_SetMatrix2(const Array<float>& m);
Array<float> qv_graphics_GetMatrix();
int qv_graphics_GetMatrix2(Array<float> m);
int qv_graphics_Transform(float a, float b, float c, float d, float e, float f);
int qv_graphics_Transform2(const Array<float>& m);
int qv_graphics_Translate(float x, float y);
int qv_graphics_Rotate(float angle);
int qv_graphics_Scale(float x, float y);
int qv_graphics_PushMatrix();
int qv_graphics_PopMatrix();

int qv_graphics_SetColor(float r, float g, float b);
int qv_graphics_SetAlpha(float alpha);
int qv_graphics_SetBlend(int blend);
int qv_graphics_SetScissor(float x, float y, float width, float height);

int qv_graphics_DrawRect(float x, float y, float w, float h);
int qv_graphics_DrawLine(float x1, float y1, float x2, float y2);
int qv_graphics_DrawOval(float x, float y, float w, float h);
int qv_graphics_DrawPoly(const Array<float>& vertices);
int qv_graphics_DrawPoly2(const Array<float>& vertices, c_Image* image, int frame);

int qv_graphics_SetFont(c_Image* font, int firstChar);

c_Image* qv_graphics_LoadImage(const String& path, int count, int flags);
// An image of `count` frames of frameWidth x frameHeight cut from a surface that is
// already loaded, as qv_graphics_LoadImage2 cuts a newly loaded one.
c_Image* qv_graphics_CutImage(gxtkSurface* surface, int frameWidth, int frameHeight, int count,
                              int flags);
c_Image* qv_graphics_LoadImage2(const String& path, int frameWidth, int frameHeight, int count,
                                int flags);
int qv_graphics_DrawImage(c_Image* image, float x, float y, int frame);
int qv_graphics_DrawImage2(c_Image* image, float x, float y, float rotation, float scaleX,
                           float scaleY, int frame);
