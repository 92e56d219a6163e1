// QVDataBuffer: a fixed-length block of bytes owned by a collected object.
#pragma once

#include "runtime/runtime.h"

class QVDataBuffer : public Object {
 public:
  unsigned char* data = nullptr;  // allocated with malloc; null when there is none
  int length = 0;                 // bytes in the block

  QVDataBuffer() {}
  ~QVDataBuffer() override;

  // Adopts `block` (or allocates `size` bytes when it is null); false when the buffer
  // already holds data.
  bool _New(int size, void* block);
  // Loads a whole file through the host; false when the buffer already holds data or the
  // file could not be read.
  bool _Load(const String& path);
  // Frees the block.
  void Discard();
};
