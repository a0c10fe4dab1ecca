// A skin file in memory: the block that holds its bytes and the read-only stream over them that
// the decoders read (duWindowManager::LoadSkinFile hands out both, FreeSkinFile frees both).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/types.h"

// The bytes of one file, owned by the block.
struct duMemoryBlock {
  std::vector<BYTE> bytes;
};

// A view of bytes owned by someone else (a duMemoryBlock or a caller's buffer), which must stay
// alive while the stream is read. Freeing the stream never frees the bytes.
struct duMemoryStream {
  const BYTE* data = nullptr;
  size_t size = 0;
};
