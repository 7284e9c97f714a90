// A text read line by line, as the viewer and the book's configuration
// read it. Where the lines come from is a LineSource chosen at open: a book
// file with the book's line rules (BookTextReader), ordinary text converted
// as it is read (PlainTextReader), or any other source handed over whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/break_check.h"
#include "core/pstring.h"
#include "text/book_text_reader.h"
#include "text/file_open.h"
#include "text/line_find.h"
#include "text/line_source.h"

namespace ph {

class TextFile {
 public:
  static constexpr std::size_t kBufferSize = BookTextReader::kBufferSize;
  static constexpr std::size_t kLineReadSize = BookTextReader::kLineReadSize;

  TextFile();
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens `name` (resolved by ResolveFileName) for reading from its start,
  // with the book's line rules. With `regular_only`, anything but a regular
  // file and the empty name are refused: a directory with EISDIR, a FIFO,
  // device or socket with kNotRegularFile. Returns 0 or the errno value,
  // which then also stays pending as Error(), as a failed read's would.
  int Open(std::string_view name, bool regular_only);
  static constexpr int kNotRegularFile = ph::kNotRegularFile;
  // Reads an already open file: takes `fd` (which must be a regular file)
  // over and reads it from its start; `display_path` is what Path() tells.
  // Reopen then goes back to the start of the same descriptor. Returns 0 or
  // the errno value, pending as after Open; `fd` is closed on failure. With
  // `growing`, the file is still being written (see GrowingFile).
  int OpenDescriptor(int fd, std::string display_path, GrowingFile* growing = nullptr);
  // Opens `path` (a regular file) as ordinary text: its lines are read as
  // they are shown, converted by PlainTextReader, and positions are that
  // reader's. Returns 0 or the errno value.
  int OpenPlainText(std::string_view path);
  // Reads the lines of `source` (which must not be null), from where it
  // stands; `display_path` is what Path() tells.
  void OpenSource(std::unique_ptr<LineSource> source, std::string display_path);
  // Leaves the file closed with `error` pending, as a failed Open does, for
  // opens made elsewhere (a book in an archive).
  void FailOpen(int error);
  // Opens the text that `other` reads, with a position of its own, from its
  // start. Returns 0 or the errno value.
  int OpenCopyOf(const TextFile& other);
  // Goes back to the start of the text, with the checks of the first open.
  // On failure nothing is open and the error is pending: the text ends
  // there. Returns 0 or errno.
  int Reopen() { return source_->Rewind(); }
  // Closes the file. Returns 0 or the errno value of the close.
  int Close();
  bool IsOpen() const { return source_->IsOpen(); }
  const std::string& Path() const { return path_; }

  // True when no line remains. False while a read error is pending.
  bool Eof() { return source_->Eof(); }

  // Reads the next line, keeping its first `capacity` bytes. At the end of
  // the text, and while an error is pending, the line reads empty.
  std::size_t ReadLine(std::uint8_t* dest, std::size_t capacity) { return source_->ReadLine(dest, capacity); }
  template <std::size_t N>
  void ReadLine(PString<N>& line) {
    line.SetLength(source_->ReadLine(line.MutableData(), N));
  }
  // Reads and drops the next line.
  void SkipLine() { source_->ReadLine(nullptr, 0); }
  // Reads lines into lines[0], lines[1], ... as ReadLine would, up to
  // `count` of them, for as long as the source has them at hand; stops
  // before the end of the text and before any line that needs a read.
  // Returns how many were read: the caller reads on with ReadLine.
  std::size_t ReadLinesInBuffer(WindowLine* lines, std::size_t count) {
    return source_->ReadLinesInBuffer(lines, count);
  }
  // The lines to the end, or to a find: see LineSource.
  using Skipped = LineSource::Skipped;
  std::int64_t SkipToEnd(std::int64_t lines_read, std::int64_t step, std::vector<std::uint64_t>& marks) {
    return source_->SkipToEnd(lines_read, step, marks);
  }
  Skipped SkipLinesWithoutFind(const LineFind& find, std::int64_t lines_read, std::int64_t step,
                               std::vector<std::uint64_t>& marks) {
    return source_->SkipLinesWithoutFind(find, lines_read, step, marks);
  }

  // The errno value of a failed read, or 0. Stays until TakeError or a reopen.
  int Error() const { return source_->Error(); }
  int TakeError() { return source_->TakeError(); }

  // Position of the next line, and a return to such a position.
  std::uint64_t Tell() const { return source_->Tell(); }
  void Seek(std::uint64_t position) { source_->Seek(position); }

  // True when the text is now shorter than what has been read of it: it was
  // cut under the reader, and positions noted earlier may lie past its end.
  bool ShrankUnderReader() const { return source_->ShrankUnderReader(); }

  // Every read first asks `check` (nullptr: nobody), and a read interrupted
  // by a signal is retried only when the check lets it go on.
  void WatchBreaks(BreakCheck* check);

  // The bytes of the book's line rules.
  static constexpr std::uint8_t kCR = BookTextReader::kCR;
  static constexpr std::uint8_t kLF = BookTextReader::kLF;
  static constexpr std::uint8_t kCtrlZ = BookTextReader::kCtrlZ;

 private:
  // Reads `source`, or, when it is null, nothing with `error` pending.
  // Returns the error.
  int Take(LineSource::Opened opened, std::string display_path);

  std::unique_ptr<LineSource> source_;  // never null
  std::string path_;
  BreakCheck* break_check_ = nullptr;
};

}  // namespace ph
