// QVDataBuffer: the byte block behind the framework's data buffers.
#include "host/data_buffer.h"

#include <cstdlib>

#include "host/game.h"  // QVGame::_game->LoadData

QVDataBuffer::~QVDataBuffer() {
  if (data != nullptr) std::free(data);
}

// Refuses a second block while data is set. Size 0 still allocates 1 byte, so data is non-null and
// length is 0.
bool QVDataBuffer::_New(int size, void* block) {
  if (data != nullptr) return false;
  if (block != nullptr) {
    data = static_cast<unsigned char*>(block);
  } else {
    data = static_cast<unsigned char*>(std::malloc(size > 0 ? static_cast<std::size_t>(size) : 1));
    if (data == nullptr) qv_out_of_memory(size);
  }
  length = size;
  return true;
}

bool QVDataBuffer::_Load(const String& path) {
  if (data != nullptr) return false;
  int size = 0;
  // LoadData returns a malloc'd block, which matches the free in Discard and the destructor.
  unsigned char* block = QVGame::_game->LoadData(path, &size);
  if (block == nullptr) return false;
  data = block;
  length = size;
  return true;
}

void QVDataBuffer::Discard() {
  if (data != nullptr) std::free(data);
  // Clearing data lets a later _New or _Load fill this buffer again.
  data = nullptr;
  length = 0;
}
