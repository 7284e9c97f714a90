/*
 * Streams each member out as a local header whose size and CRC are still zero, followed by its
 * bytes, and adds up both values as the bytes pass. Closing the member writes the same header
 * again over the first one, now with the real values. The member list gathered on the way, with
 * the sink offset of each header, is what the central directory is built from. Calls go
 * BeginMember, Add as often as needed, then EndMember or the next BeginMember, and Finish last.
 */
#include "booktools/zip_writer.h"

#include <array>
#include <limits>

namespace ph::booktools {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint16_t kVersion = 20;     // 2.0: what stored members need
constexpr std::uint16_t kFlags = 0;  // names are ASCII: no UTF-8 flag, no data descriptor
constexpr std::uint16_t kStored = 0;
constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();

// The table of the reflected CRC-32 polynomial 0xEDB88320, one entry per byte.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

void Put16(std::string& out, std::uint64_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint64_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, (v >> 16) & 0xFFFF);
}

}  // namespace

// Start with 0 and pass each result back in to go on: the inversion on return is undone on entry,
// so the CRC of "ab" continued with "c" equals that of "abc".
std::uint32_t Crc32(std::uint32_t crc, std::string_view bytes) {
  crc = ~crc;
  for (unsigned char b : bytes) crc = kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Takes 30 bytes plus the name whatever the size and CRC are, so EndMember can overwrite the first
// header without touching the data behind it.
std::string ZipWriter::LocalHeader(const Member& m) const {
  std::string h;
  Put32(h, kLocalSignature);
  Put16(h, kVersion);
  Put16(h, kFlags);
  Put16(h, kStored);
  Put16(h, dos_time_);
  Put16(h, dos_date_);
  Put32(h, m.crc);
  Put32(h, m.size);  // compressed
  Put32(h, m.size);
  Put16(h, m.name.size());
  Put16(h, 0);  // no extra field
  h += m.name;
  return h;
}

void ZipWriter::BeginMember(const std::string& name) {
  if (open_) EndMember();
  Member m;
  m.name = name;
  m.offset = sink_.Offset();
  // Checked before the member is listed or written, so a refused one leaves no trace in either
  // place.
  if (m.offset > kLimit) throw ZipTooLarge{name};
  members_.push_back(m);
  sink_.Add(LocalHeader(m));
  open_ = true;
}

void ZipWriter::Add(std::string_view bytes) {
  Member& m = members_.back();
  m.size += bytes.size();
  if (m.size > kLimit) throw ZipTooLarge{m.name};
  m.crc = Crc32(m.crc, bytes);
  sink_.Add(bytes);
}

void ZipWriter::EndMember() {
  if (!open_) return;
  open_ = false;
  const Member& m = members_.back();
  // An empty member's first header is already right: size 0, and the CRC-32 of no bytes is 0.
  if (m.size > 0) sink_.Overwrite(m.offset, LocalHeader(m));
}

void ZipWriter::Finish() {
  EndMember();
  const std::uint64_t start = sink_.Offset();
  std::string directory;
  for (const Member& m : members_) {
    Put32(directory, kCentralSignature);
    Put16(directory, kVersion);  // made by: MS-DOS, 2.0
    Put16(directory, kVersion);
    Put16(directory, kFlags);
    Put16(directory, kStored);
    Put16(directory, dos_time_);
    Put16(directory, dos_date_);
    Put32(directory, m.crc);
    Put32(directory, m.size);
    Put32(directory, m.size);
    Put16(directory, m.name.size());
    Put16(directory, 0);  // extra field
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, m.offset);
    directory += m.name;
  }
  if (start + directory.size() > kLimit) throw ZipTooLarge{"the central directory"};
  sink_.Add(directory);
  std::string end;
  Put32(end, kEndSignature);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, members_.size());
  Put16(end, members_.size());
  Put32(end, directory.size());
  Put32(end, start);
  Put16(end, 0);
  sink_.Add(end);
}

}  // namespace ph::booktools
