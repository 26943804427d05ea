// The blocks of memory the file layer asks for: buffers and work areas.
// Asking can fail, and the layer has a way out each time; a test can make it
// fail on purpose.
#pragma once

#include <cstddef>

// A block of `size` bytes, or null when memory is short.
void* allocate_block(std::size_t size);
void release_block(void* block);

// For tests: from now on a block larger than `largest` bytes cannot be had,
// as if memory were short. Returns the limit that was in force (none is
// SIZE_MAX).
std::size_t set_block_limit(std::size_t largest);
