// A file that is still being written while it is read: a member of an
// archive, extracted only as far as the reader has come. A reader asks it
// to grow before each read, and takes its end for the file's end only once
// it is complete.
#pragma once

#include <cstdint>

namespace ph {

class GrowingFile {
 public:
  // Writes on until the file holds at least `size` bytes or is complete.
  // Returns 0, or the errno value of a failure that ends the file where it
  // now stands.
  virtual int GrowTo(std::uint64_t size) = 0;

 protected:
  ~GrowingFile() = default;
};

}  // namespace ph
