// Length-counted byte strings of a fixed capacity.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ph {

// A string of up to N bytes. Storing a longer value keeps its first N bytes.
// Equality compares length and bytes: case-sensitive, no trimming.
template <std::size_t N>
class PString {
  static_assert(N >= 1 && N <= 255);

 public:
  static constexpr std::size_t kCapacity = N;

  PString() = default;
  PString(std::string_view s) { Assign(s); }  // NOLINT: implicit by design
  PString(const char* s) : PString(std::string_view(s)) {}

  template <std::size_t M>
  PString(const PString<M>& other) {  // NOLINT: cutting copy between capacities
    Assign(other.View());
  }

  void Assign(std::string_view s) {
    length_ = static_cast<std::uint8_t>(std::min(s.size(), N));
    if (length_ > 0) std::memcpy(bytes_, s.data(), length_);  // an empty view may have no data
  }
  void Assign(const std::uint8_t* data, std::size_t size) {
    Assign(std::string_view(reinterpret_cast<const char*>(data), size));
  }

  std::size_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  void Clear() { length_ = 0; }

  // 1-based access, as the rest of the program counts columns.
  std::uint8_t At(std::size_t index1) const { return bytes_[index1 - 1]; }
  const std::uint8_t* Data() const { return bytes_; }
  std::uint8_t* MutableData() { return bytes_; }
  void SetLength(std::size_t n) { length_ = static_cast<std::uint8_t>(std::min(n, N)); }

  std::string_view View() const { return {reinterpret_cast<const char*>(bytes_), length_}; }
  std::string Str() const { return std::string(View()); }

  // Appends one byte; ignored when full.
  void Append(std::uint8_t c) {
    if (length_ < N) bytes_[length_++] = c;
  }
  // Inserts one byte at the front; the last byte falls off when full.
  void Prepend(std::uint8_t c) {
    std::size_t keep = std::min<std::size_t>(length_, N - 1);
    std::memmove(bytes_ + 1, bytes_, keep);
    bytes_[0] = c;
    length_ = static_cast<std::uint8_t>(keep + 1);
  }
  // Removes the last byte, if any.
  void DropLast() {
    if (length_ > 0) --length_;
  }

  template <std::size_t M>
  bool operator==(const PString<M>& other) const {
    return View() == other.View();
  }
  bool operator==(std::string_view s) const { return View() == s; }

 private:
  std::uint8_t length_ = 0;
  std::uint8_t bytes_[N] = {};
};

}  // namespace ph
