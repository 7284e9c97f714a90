// Where the bytes that the reader's lines depend on lie in a text: masks of
// CR, LF, tab and Ctrl-Z, bytes above 127 and possible UTF-8 lead bytes,
// made a block at a time with the widest vectors the processor has.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/byte_blocks.h"

namespace ph::booktools {

using blocks::BlockMask;
using blocks::CountBits;
using blocks::kBlockSize;

struct ByteMasks {
  BlockMask cr = 0, lf = 0;
  BlockMask high = 0;  // bytes above 127
  BlockMask lead = 0;  // bytes from 0xC0 up: those that may start UTF-8 sequences
  BlockMask odd = 0;   // tabs and Ctrl-Z
};

// The masks of `count` blocks from `p`, into out[0..count).
void ComputeByteMasks(const unsigned char* p, std::size_t count, ByteMasks* out);
// The same with the baseline instructions alone, whatever the processor.
void ComputeByteMasksPortable(const unsigned char* p, std::size_t count, ByteMasks* out);

}  // namespace ph::booktools
