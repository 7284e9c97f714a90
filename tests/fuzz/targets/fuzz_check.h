// A failed property in a fuzz target: said on standard error, then the
// process aborts so that the fuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace ph::fuzz {

inline void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz target: %s\n", what);
  std::abort();
}

}  // namespace ph::fuzz
