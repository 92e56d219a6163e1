// Data buffers (byte blocks with text and copy operations) and data-folder paths.
#pragma once

#include "host/data_buffer.h"
#include "runtime/runtime.h"

// A fixed-length byte buffer. Every count is clamped so that it never passes the end of
// the buffer (or of the array or second buffer that takes part); a clamped count below 1
// does nothing.
class c_DataBuffer : public QVDataBuffer {
 public:
  c_DataBuffer() {}

  // Allocates `length` bytes; "Allocate DataBuffer failed" when the buffer has data.
  c_DataBuffer* m_new(int length, bool direct);
  c_DataBuffer* m_new2();

  // Byte address + i := low 8 bits of bytes[offset + i].
  void p_PokeBytes(int address, const Array<int>& bytes, int offset, int count);
  // bytes[offset + i] := byte address + i, as a signed value.
  void p_PeekBytes(int address, Array<int> bytes, int offset, int count);
  // A new array of the (clamped) bytes as signed values.
  Array<int> p_PeekBytes2(int address, int count);
  // Copies to dst (which may be this buffer; overlapping ranges copy correctly).
  void p_CopyBytes(int address, c_DataBuffer* dst, int dstAddress, int count);

  // Writes the text as "utf8" or "ascii" bytes, as many as fit; returns the full encoded
  // length.
  int p_PokeString(int address, const String& text, const String& encoding);
  String p_PeekString(int address, int count, const String& encoding);
  String p_PeekString2(int address, const String& encoding);
};

// A bare resource name becomes a path in the data folder ("velmo://data/" + name); names
// with a scheme or drive prefix, and "./" or "/" paths, stay as they are.
String qv_data_FixDataPath(const String& path);
