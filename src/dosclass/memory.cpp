/*
 * Wraps malloc and free under one settable size limit.
 */
#include "dosclass/memory.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {
std::size_t block_limit = SIZE_MAX;
}

void* allocate_block(std::size_t size) {
  if (size > block_limit) return nullptr;
  // malloc(0) may return null, which callers take for failure.
  return std::malloc(size == 0 ? 1 : size);
}

void release_block(void* block) {
  std::free(block);
}

std::size_t set_block_limit(std::size_t largest) {
  return std::exchange(block_limit, largest);
}
