// The zip container of an EPUB, read with libarchive: the table of its
// members, whole small members (the files that describe the book) and
// members read as streams (chapters), so that a chapter of any size is
// never held in memory. The file is only read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct archive;

namespace ph::epub {

class Zip {
 public:
  struct Member {
    std::string path;  // without "./" or a leading "/"
    bool regular;
    std::int64_t size;  // -1 when the zip does not say
    std::size_t index;  // position in the zip, counted from 0
  };

  // Reads the table of the zip at `path`; null with the errno value in
  // `error` when it cannot be opened. A damaged zip keeps the members read
  // before the damage.
  static std::unique_ptr<Zip> Open(const std::string& path, int& error);
  // The zip open on `fd` (which stays the caller's) with its table read,
  // when it is an EPUB: its "mimetype" member says application/epub+zip,
  // or it holds META-INF/container.xml. Null for anything else.
  static std::unique_ptr<Zip> OpenEpub(int fd);
  ~Zip();
  Zip(const Zip&) = delete;
  Zip& operator=(const Zip&) = delete;

  // The member at `path`, else the one member whose path differs from it
  // only in case; null when there is none.
  const Member* Find(std::string_view path) const;

  // A member's bytes, block by block.
  class Stream {
   public:
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    // Up to `size` bytes into `buffer`: how many (0 at the end), or -1 with
    // the errno value in `error` (EIO for damage, EFBIG past the limit).
    long Read(char* buffer, std::size_t size, int& error);

   private:
    friend class Zip;
    Stream(archive* reader, std::uint64_t limit) : reader_(reader), limit_(limit) {}
    archive* reader_;
    std::uint64_t limit_;
    std::uint64_t total_ = 0;
  };
  // Null with the errno value in `error` when the member cannot be read.
  std::unique_ptr<Stream> OpenStream(const Member& member, std::uint64_t limit, int& error) const;
  // The whole member, at most `limit` bytes. 0 or ENOENT, EISDIR, EIO, EFBIG.
  int ReadWhole(std::string_view path, std::uint64_t limit, std::string& bytes) const;

 private:
  explicit Zip(int fd) : fd_(fd) {}
  void ReadTable();
  bool ReadTable(bool keep);  // false: a member to keep could not be read
  bool KeepsWhole(const Member& member) const;
  bool IsEpub() const;

  int fd_;
  std::vector<Member> members_;
  // The small files that describe a book, read in the pass over the table:
  // each reader of a zip reads its central directory again, so that pass
  // saves one for each. By member index.
  std::unordered_map<std::size_t, std::string> kept_;
  std::uint64_t kept_bytes_ = 0;
};

}  // namespace ph::epub
