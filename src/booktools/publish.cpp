/*
 * Turns a publish request into a site directory or a single EPUB file, and every outcome handled
 * here into an exit code. Both formats check the destination first, then read the book's
 * configuration, then stream the chapters line by line through WriterSink into a BookWriter, and
 * commit last. Problems travel as exceptions: Refused before a writer exists, PublishFailure and
 * Interrupted later as well, and Publish turns each into one line on `err`.
 */
#include "booktools/publish.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "booktools/book_writer.h"
#include "booktools/epub_book.h"
#include "booktools/html_site.h"
#include "booktools/interrupt.h"
#include "booktools/make_book.h"
#include "booktools/output_dir.h"
#include "booktools/published_book.h"
#include "core/shell_words.h"

namespace ph::booktools {
namespace {

struct Refused {
  std::string message;
};

// Thrown from ordinary code once a signal has been noted, so that the stack unwinds and the writer
// is destroyed before Publish returns.
struct Interrupted {
  int signal_number;
};

// An empty string means success in the BookWriter calls wrapped here; anything else is the reason
// and becomes the exception's message.
void Check(const std::string& why) {
  if (!why.empty()) throw PublishFailure{why};
}

// One adapter serves both the site and the zip writer. It only refers to the BookWriter, which
// must outlive it.
class WriterSink final : public SiteSink, public ZipSink {
 public:
  explicit WriterSink(BookWriter& writer) : writer_(writer) {}
  // Pages and EPUBs are for anyone who may read the directory.
  void Begin(const std::string& name) override { Check(writer_.Begin(name, 0666)); }
  void Add(std::string_view bytes) override { writer_.Add(bytes); }
  void End() override { Check(writer_.End()); }
  std::uint64_t Offset() const override { return writer_.Offset(); }
  void Overwrite(std::uint64_t offset, std::string_view bytes) override { writer_.Overwrite(offset, bytes); }

 private:
  BookWriter& writer_;
};

// The returned function holds `source` and `book` by reference and must not outlive them; `index`
// must be below the number of chapters. The signal is looked at before each line, so a long
// chapter stops partway instead of running to its end.
ChapterReader ReaderOf(BookSource& source, const std::string& where, const PublishedBook& book) {
  return [&source, where, &book](std::size_t index, const std::function<void(std::string_view)>& line) {
    ReadChapterLines(source, where, book.chapters[index], [&](std::string_view text) {
      if (int signal_number = InterruptGuard::Received()) throw Interrupted{signal_number};
      line(text);
    });
  };
}

// The time the EPUB says it was made: SOURCE_DATE_EPOCH when it is set, so
// that a build can be repeated byte for byte, else now.
std::int64_t StampTime() {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    long long seconds = std::strtoll(epoch, &end, 10);
    // The whole value must be a number: "12x" leaves `end` at the x, and the clock is used
    // instead, as it is for a negative value.
    if (*end == '\0' && seconds >= 0) return seconds;
  }
  return static_cast<std::int64_t>(std::time(nullptr));
}

// While the files are written, a file-size limit makes a write fail (and the
// run take back what it wrote) instead of killing the process halfway.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &saved_);
  }
  ~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &saved_, nullptr); }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  // The disposition found at construction, which the destructor puts back. A copy would put it
  // back a second time, hence the deleted copies.
  struct sigaction saved_ {};
};

std::string Chapters(std::size_t n) { return std::to_string(n) + (n == 1 ? " chapter" : " chapters"); }

void PublishHtml(const PublishRequest& request, BookSource& source, const std::string& where, std::ostream& out) {
  bool make_dir = false;
  try {
    make_dir = CheckOutputDirectory(request.out, request.force, "the site");
  } catch (const OutputRefused& refused) {
    // Publish does not catch OutputRefused, so it is changed here to the type that gives the
    // refused exit code.
    throw Refused{refused.message};
  }
  // Read before mkdir, so that a book whose configuration cannot be read leaves no new directory
  // behind.
  const PublishedBook book = ReadPublishedBook(source, where);
  if (make_dir && ::mkdir(request.out.c_str(), 0777) != 0) {
    throw PublishFailure{"cannot create " + MessageName(request.out) + ": " + std::strerror(errno)};
  }
  BookWriter writer(request.out, make_dir);
  WriterSink sink(writer);
  WriteSite(book, request.lang, ReaderOf(source, where, book), sink);
  // ReaderOf notices a signal only while lines are read; this catches one that came after the last
  // line, while the output can still be dropped.
  if (int signal_number = InterruptGuard::Received()) throw Interrupted{signal_number};
  Check(writer.Commit());
  out << "wrote " << MessageName(request.out) << ": " << Chapters(book.chapters.size()) << "; open "
      << ShellWord(request.out + "/index.html") << " in a web browser\n";
}

void PublishEpub(const PublishRequest& request, BookSource& source, const std::string& where, std::ostream& out) {
  const std::filesystem::path path(request.out);
  const std::string name = path.filename().string();
  // "books/" has an empty last part and ends here, while a bare "book.epub" has no parent and is
  // written to ".".
  if (name.empty() || name == "." || name == "..") throw Refused{MessageName(request.out) + ": names a directory, not a file"};
  const std::string dir = path.has_parent_path() ? path.parent_path().string() : std::string(".");
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) throw Refused{MessageName(dir) + ": " + std::strerror(errno)};
  if (!S_ISDIR(st.st_mode)) throw Refused{MessageName(dir) + ": is not a directory"};
  // lstat looks at the link itself: a symbolic link counts as an existing file even when its
  // target is missing or is a directory, and needs --force.
  if (::lstat(request.out.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw Refused{MessageName(request.out) + ": is a directory"};
    if (!request.force) throw Refused{MessageName(request.out) + ": exists; give --force to replace it"};
  }
  const PublishedBook book = ReadPublishedBook(source, where);
  if (book.chapters.empty()) throw Refused{where + ": the book has no chapters, and an EPUB needs one"};
  BookWriter writer(dir, false);
  WriterSink sink(writer);
  sink.Begin(name);
  try {
    WriteEpub(book, request.lang, StampFor(book, StampTime()), ReaderOf(source, where, book), sink);
  } catch (const ZipTooLarge& large) {
    // ZipTooLarge has no handler in Publish, so it must become a PublishFailure here.
    throw PublishFailure{MessageName(request.out) + ": " + large.member + " would pass the 4 GiB that a zip without ZIP64 holds"};
  }
  sink.End();
  if (int signal_number = InterruptGuard::Received()) throw Interrupted{signal_number};
  Check(writer.Commit());
  out << "wrote " << MessageName(request.out) << ": " << Chapters(book.chapters.size()) << "\n";
}

}  // namespace

int Publish(const PublishRequest& request, BookSource& source, std::ostream& out, std::ostream& err) {
  const std::string where = MessageName(request.book.empty() ? "." : request.book);
  // Both guards stand outside the try block, so they are still in force while a writer in
  // PublishHtml or PublishEpub is destroyed by an exception.
  InterruptGuard guard;
  FileSizeSignalIgnored file_size_signal;
  try {
    if (request.format == PublishRequest::Format::kHtml) PublishHtml(request, source, where, out);
    else PublishEpub(request, source, where, out);
    return 0;
  } catch (const Refused& refused) {
    err << "pagehaven: " << refused.message << "\n";
    return kExitRefused;
  } catch (const PublishFailure& failure) {
    err << "pagehaven: " << failure.message << "; nothing written\n";
    return kExitFailed;
  } catch (const Interrupted& interrupted) {
    err << "pagehaven: interrupted; nothing written\n";
    // The shell's convention for a process ended by a signal: SIGINT, number 2, gives 130.
    return 128 + interrupted.signal_number;
  }
}

}  // namespace ph::booktools
