// Counting line ends (CR) in bulk, for the skip to the end of a chapter: the
// widest vectors the processor has, chosen when the program runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/byte_blocks.h"

namespace ph::line_count {

using blocks::BlockMask;
using blocks::kBlockSize;
constexpr std::uint8_t kLineEnd = 13;  // CR
constexpr std::uint8_t kTextEnd = 26;  // Ctrl-Z
constexpr std::int64_t kNoMark = INT64_MAX;

// Where CRs and Ctrl-Zs lie in a block (or the first bytes of one).
struct BlockMasks {
  BlockMask line_ends;
  BlockMask text_ends;
};
BlockMasks MasksOf(const std::uint8_t* block, std::size_t size);

// What a scan found.
struct Scan {
  std::size_t consumed = 0;       // bytes taken; at a Ctrl-Z, its index
  std::int64_t line_ends = 0;     // CRs among them
  std::size_t last_line_end = 0;  // index of the last of those CRs
  bool text_ended = false;        // stopped at a Ctrl-Z
};

// Told the index of each CR that falls due (see Scanner).
using MarkNote = void (*)(void* context, std::size_t line_end);

// Counts the CRs of data[0, size), stopping at the first Ctrl-Z (the CRs
// before it counted). The CR that brings the count to `due` (1 or more;
// kNoMark: none) and every `step`-th one after it are told to
// `note(context, index)` as they are counted, in order.
using Scanner = Scan (*)(const std::uint8_t* data, std::size_t size, std::int64_t due, std::int64_t step,
                         MarkNote note, void* context);

Scan ScanBaseline(const std::uint8_t* data, std::size_t size, std::int64_t due, std::int64_t step, MarkNote note,
                  void* context);
// Null where the processor lacks AVX2 or popcnt.
Scanner WideScanner();
// Null where the processor lacks AVX-512 (byte and word) or popcnt.
Scanner WidestScanner();
// The fastest scanner this processor runs.
Scanner BestScanner();

}  // namespace ph::line_count
