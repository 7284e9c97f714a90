// A zip archive of stored (uncompressed) members, written front to back
// into a sink that can go back to patch a member's header once its size and
// CRC-32 are known; no data descriptors, so that any reader, streaming or
// not, finds each member's size in its local header. Archives and members
// are limited to 4 GiB (no ZIP64).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ph::booktools {

class ZipSink {
 public:
  virtual ~ZipSink() = default;
  virtual void Add(std::string_view bytes) = 0;
  virtual std::uint64_t Offset() const = 0;  // bytes added so far
  virtual void Overwrite(std::uint64_t offset, std::string_view bytes) = 0;
};

// Thrown when the archive would pass the 4 GiB limits.
struct ZipTooLarge {
  std::string member;
};

std::uint32_t Crc32(std::uint32_t crc, std::string_view bytes);

class ZipWriter {
 public:
  // `dos_time` and `dos_date` stamp every member (MS-DOS format).
  ZipWriter(ZipSink& sink, std::uint16_t dos_time, std::uint16_t dos_date)
      : sink_(sink), dos_time_(dos_time), dos_date_(dos_date) {}

  void BeginMember(const std::string& name);
  void Add(std::string_view bytes);
  void EndMember();
  // The central directory and its end record.
  void Finish();

 private:
  struct Member {
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
  };
  std::string LocalHeader(const Member& m) const;

  ZipSink& sink_;
  std::uint16_t dos_time_, dos_date_;
  std::vector<Member> members_;
  bool open_ = false;
};

}  // namespace ph::booktools
