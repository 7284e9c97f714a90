// A book inside an archive: zip, tar (plain or compressed with gzip, bzip2,
// xz or zstd), 7z and cpio, read with libarchive. The archive is only read.
// Each file of the book is extracted into an unnamed temporary file
// (O_TMPFILE in the temporary directory, else memfd_create) as far as the
// reader has come: its first page shows once its first block is there, and
// the rest follows as the reader reads on. The file is kept for the rest of
// the run, so a chapter opened again is read at once. Nothing named is ever
// written, and nothing outlives the process however it ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/break_check.h"
#include "core/long_work.h"
#include "text/book_source.h"
#include "text/growing_file.h"

struct archive;

namespace ph {

class ArchiveBook final : public BookSource {
 public:
  // The most a single file of the book may expand to, whatever space the
  // temporary directory has.
  static constexpr std::uint64_t kMemberLimit = std::uint64_t{4} << 30;
  // Where the temporary directory cannot be used, files go to memory, and
  // then each may take at most this share of the memory available when
  // its extraction starts (MemAvailable), less than the member limit.
  static constexpr std::uint64_t kMemoryShareDivisor = 4;
  // A compressed archive is decompressed whole to read its table; the small
  // files met on the way are kept then, up to these sizes, so that they
  // need no second pass. BOOK.CFG is kept so in any archive.
  static constexpr std::uint64_t kKeptOnTableReadEach = 1 << 20;
  static constexpr std::uint64_t kKeptOnTableReadTotal = 16 << 20;

  // True when the file open on `fd` is an archive of a format read here,
  // told by its contents, not its name: at least one member header can be
  // read from it. Reads from the descriptor's start.
  static bool IsArchive(int fd);

  // Reads the table of members of the archive at `path`. A damaged archive
  // keeps the members read before the damage. Null, with the errno value in
  // `error`, when the file cannot be opened.
  static std::unique_ptr<ArchiveBook> Load(const std::string& path, std::string temp_dir,
                                           std::uint64_t member_limit, int& error);
  // As Load, for the file open on `fd` (taken over, closed with the book),
  // in the same single pass that tells whether it is an archive at all: null
  // when no member header can be read from it (as IsArchive).
  static std::unique_ptr<ArchiveBook> Read(int fd, std::string temp_dir, std::uint64_t member_limit);
  ~ArchiveBook() override;
  ArchiveBook(const ArchiveBook&) = delete;
  ArchiveBook& operator=(const ArchiveBook&) = delete;

  // Opens the member `name` (relative to the folder that holds BOOK.CFG,
  // matched as on disk: the exact name, else the single one that differs
  // only in the case of its last part) on `file`, once its first block is
  // extracted. Fails with ENOENT (missing), EISDIR (not a regular file),
  // EACCES (encrypted), EFBIG (larger than the limit, the free space of the
  // temporary directory, or than its header says), EIO (damaged) or
  // ECANCELED (the reader stopped it), left pending on `file` as a failed
  // TextFile::Open leaves it. A failure met later ends the text there.
  int Open(TextFile& file, std::string_view name, bool regular_only) override;
  std::string TakeReason(std::string_view name) override;

  // Extraction asks `check` between its blocks (nullptr: nobody), so that a
  // break ends the program while a large member is unpacked.
  void WatchBreaks(BreakCheck* check) { breaks_ = check; }
  // An open that extracts is told to `work` (nullptr: nobody), which may
  // stop it.
  void WatchOpening(LongWork* work) { opening_ = work; }

  // A line for each file of the book that could not be extracted, or only
  // in part, in the archive's order ("BOMB.TXT: larger than its header says; not
  // extracted"), except those already taken by TakeReason.
  std::vector<std::string> Problems() const;

  // The folder inside the archive that holds BOOK.CFG ("" for its root, else
  // "TOP/"), found when the table is read.
  const std::string& Root() const { return root_; }

 private:
  struct Member {
    std::string path;  // without leading "./" or "/", without a trailing "/"
    bool regular;
    bool encrypted;
    std::int64_t size;  // -1 when the archive does not say
    std::size_t index;  // position in the archive, counted from 0
  };
  class KeptFile;
  struct ReaderCloser {
    void operator()(archive* a) const;
  };
  using Reader = std::unique_ptr<archive, ReaderCloser>;
  // A reader that has read `headers_read` headers; it stands in the data of
  // members_[number] (kNoMember: of none to extract).
  struct Cursor {
    Reader reader;
    std::size_t headers_read = 0;
    std::size_t number = static_cast<std::size_t>(-1);
  };

  ArchiveBook(int fd, std::string temp_dir, std::uint64_t member_limit);
  void ReadTable();
  void FindRoot();
  const Member* Find(const std::string& path) const;
  std::size_t MemberNumber(const Member& member) const { return static_cast<std::size_t>(&member - members_.data()); }
  // The kept file of members_[number], made when first needed; null with
  // the errno value in `error` when it cannot be made.
  KeptFile* Kept(std::size_t number, int& error);
  // Extracts members_[number] until it holds `size` bytes; `opening` when an
  // open waits for it (told to the LongWork, which may stop it).
  int Grow(std::size_t number, std::uint64_t size, bool opening);
  int Reach(const Member& member, bool opening);
  int Pump(archive* a, std::size_t number, std::uint64_t until, bool opening);
  // Ctrl-Break, and the reader's stop while opening: 0 or ECANCELED.
  int Check(bool opening);
  bool ShouldKeepOnTableRead(const Member& member, std::uint64_t kept_so_far) const;

  int fd_;
  std::string temp_dir_;
  std::uint64_t member_limit_;
  std::vector<Member> members_;
  std::vector<std::unique_ptr<KeptFile>> kept_;  // by member number
  std::unique_ptr<Cursor> cursor_;
  std::string root_;
  std::vector<std::string> top_folders_;  // holding a BOOK.CFG, when not one
  bool compressed_ = false;                // the archive's table needs it decompressed whole
  std::size_t headers_read_ = 0;           // by the table's pass
  BreakCheck* breaks_ = nullptr;
  LongWork* opening_ = nullptr;
};

}  // namespace ph
