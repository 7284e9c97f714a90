// A book inside an archive: zip, tar (plain or compressed with gzip, bzip2,
// xz or zstd), 7z and cpio, read with libarchive. The archive is only read.
// Each file of the book is extracted when it is opened, into an unnamed
// temporary file (O_TMPFILE in the temporary directory, else memfd_create),
// which the reader then reads as any regular file; nothing named is ever
// written, and nothing outlives the process however it ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/book_source.h"
#include "core/break_check.h"

namespace ph {

class ArchiveBook final : public BookSource {
 public:
  // The most a single file of the book may expand to, whatever space the
  // temporary directory has.
  static constexpr std::uint64_t kMemberLimit = std::uint64_t{4} << 30;

  // True when the file open on `fd` is an archive of a format read here,
  // told by its contents, not its name: at least one member header can be
  // read from it. Reads from the descriptor's start.
  static bool IsArchive(int fd);

  // Reads the table of members of the archive at `path`. A damaged archive
  // keeps the members read before the damage. Null, with the errno value in
  // `error`, when the file cannot be opened.
  static std::unique_ptr<ArchiveBook> Load(const std::string& path, std::string temp_dir,
                                           std::uint64_t member_limit, int& error);
  ~ArchiveBook() override;
  ArchiveBook(const ArchiveBook&) = delete;
  ArchiveBook& operator=(const ArchiveBook&) = delete;

  // Extracts the member `name` (relative to the folder that holds BOOK.CFG,
  // matched as on disk: the exact name, else the single one that differs
  // only in the case of its last part) and opens it on `file`. A member that
  // is missing, not a regular file, damaged, or larger than the limit (or
  // the free space of the temporary directory) fails with ENOENT, EISDIR or
  // EINVAL, EIO, or EFBIG, left pending on `file` as a failed TextFile::Open
  // leaves it.
  int Open(TextFile& file, std::string_view name, bool regular_only) override;

  // Extraction asks `check` between its blocks (nullptr: nobody), so that a
  // break ends the program while a large member is unpacked.
  void WatchBreaks(BreakCheck* check) { breaks_ = check; }

 private:
  struct Member {
    std::string path;  // without leading "./" or "/", without a trailing "/"
    bool regular;
    std::int64_t size;  // -1 when the archive does not say
    std::size_t index;  // position in the archive, counted from 0
  };

  ArchiveBook(int fd, std::string temp_dir, std::uint64_t member_limit)
      : fd_(fd), temp_dir_(std::move(temp_dir)), member_limit_(member_limit) {}
  void ReadTable();
  void FindRoot();
  const Member* Find(const std::string& path) const;
  int Extract(const Member& member, int& out_fd) const;
  int MakeTemporaryFile() const;

  int fd_;
  std::string temp_dir_;
  std::uint64_t member_limit_;
  std::vector<Member> members_;
  std::string root_;
  BreakCheck* breaks_ = nullptr;
};

}  // namespace ph
