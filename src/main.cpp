// pagehaven: a full-screen reader for books kept as plain text files.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "booktools/cli.h"
#include "cli_options.h"
#include "book_origin.h"
#include "reading_session.h"
#include "core/console.h"
#include "core/shell_words.h"
#include "devices/printer/cups_printer.h"
#include "devices/terminal/terminal_session.h"
#include "shell/shell.h"
#include "shell/unpacking_notice.h"

namespace {

// Runs the reader on what `origin` names (`path`); a directory has been
// made current already. The files of an archive that could not be extracted
// are named, with the reason, once the terminal is given back.
// `chapter_files`: the file each chapter is read from, when the book is
// made of several (their stamps tell whether a chapter changed).
int RunBook(const ph::BookOrigin& origin, const std::string& path, ph::ReadingSession& session,
            const std::vector<std::string>& chapter_files = {}) {
  const int status = ph::RunOnTerminal([&](ph::Console& console) {
    ph::CupsPrinter printer;
    printer.WatchBreaks(&console);
    if (origin.archive) origin.archive->WatchBreaks(&console);
    auto program = std::make_unique<ph::Program>(console, printer);
    program->shell.KeepPlaces(session.Places(), session.Resume());
    ph::UnpackingNotice notice(console, program->toolkit);
    if (origin.archive) {
      origin.archive->WatchOpening(&notice);
      program->shell.UseSource(*origin.archive, path);
    }
    struct Unwatch {
      ph::ArchiveBook* archive;
      ~Unwatch() {
        if (archive != nullptr) archive->WatchOpening(nullptr);
      }
    } unwatch{origin.archive.get()};
    if (origin.made) program->shell.UseSource(*origin.made, path);
    if (!chapter_files.empty()) program->shell.StampChaptersBy(chapter_files);
    if (origin.kind == ph::BookOrigin::Kind::kDirectory) program->shell.NameDirectory(path);
    ph::ProgramExit end = origin.kind == ph::BookOrigin::Kind::kText ? program->RunText(path) : program->Run();
    end.error += session.TakeWarning();
    return end;
  });
  if (origin.archive)
    for (const std::string& line : origin.archive->Problems()) std::fprintf(stderr, "pagehaven: %s\n", line.c_str());
  return status;
}

// --export-html and --export-epub: the book is opened here, where the
// archive reader lives, and read by the book tools through its source.
int RunPublish(int argc, char** argv) {
  ph::booktools::PublishRequest request;
  if (int refused = ph::booktools::ParsePublishCommand(argc, argv, request)) return refused;
  if (request.book.empty()) {
    ph::DirectoryBookSource here;
    return ph::booktools::RunPublish(request, here);
  }
  ph::BookOrigin origin =
      request.files.size() > 1 ? ph::FindFilesOrigin(request.files) : ph::FindBookOrigin(request.book);
  switch (origin.kind) {
    case ph::BookOrigin::Kind::kRefused:
      std::fprintf(stderr, "%s\n", origin.refusal.c_str());
      return origin.exit_code;
    case ph::BookOrigin::Kind::kText:
      std::fprintf(stderr, "pagehaven: %s: a single text, not a book; make one with: pagehaven --make-book DIR %s\n",
                   ph::MessageName(request.book).c_str(), ph::ShellWord(request.book).c_str());
      return 2;
    case ph::BookOrigin::Kind::kArchive:
      return ph::booktools::RunPublish(request, *origin.archive);
    case ph::BookOrigin::Kind::kMadeBook:
      return ph::booktools::RunPublish(request, *origin.made);
    case ph::BookOrigin::Kind::kDirectory:
      break;
  }
  ph::DirectoryBookSource directory(request.book);
  return ph::booktools::RunPublish(request, directory);
}

// Several text files as one book. Known to the history by their real
// paths, one a line.
int RunFiles(const std::vector<std::string>& files, ph::ReadingSession& session) {
  ph::BookOrigin origin = ph::FindFilesOrigin(files);
  if (origin.kind == ph::BookOrigin::Kind::kRefused) {
    std::fprintf(stderr, "%s\n", origin.refusal.c_str());
    return origin.exit_code;
  }
  std::vector<std::string> real;
  for (const std::string& file : files) real.push_back(ph::BookKey(file, false));
  session.Open(ph::JoinBookFiles(real));
  return RunBook(origin, files.front(), session, real);
}

}  // namespace

int main(int argc, char** argv) {
  // While TZ is unset, glibc's mktime reads /etc/localtime's status again
  // at every call, and libarchive calls it for every member of a zip: two
  // milliseconds of stats before the menu of a 300-chapter EPUB. Naming the
  // same zone file keeps the zone and lets it be read once.
  if (std::getenv("TZ") == nullptr) ::setenv("TZ", ":/etc/localtime", 0);
  if (ph::booktools::IsPublishCommand(argc, argv)) return RunPublish(argc, argv);
  if (ph::booktools::IsBookToolCommand(argc, argv)) return ph::booktools::RunCommand(argc, argv, ph::OpenEpub);
  const ph::CommandLine command =
      ph::ParseCommandLine(argc, argv, std::getenv("PAGEHAVEN"), std::getenv("PAGEHAVEN_NO_HISTORY"));
  switch (command.action) {
    case ph::CommandLine::Action::kHelp: {
      // The whole help in the buffer, written once at the end: a failed
      // write is then told with its own reason (a full disk), which a
      // write in the middle of the text would leave behind.
      static char help_buffer[16384];
      std::setvbuf(stdout, help_buffer, _IOFBF, sizeof help_buffer);
      ph::PrintHelp(stdout);
      return ph::booktools::FinishStandardOutput(0, 1);
    }
    case ph::CommandLine::Action::kVersion:
      ph::PrintVersion(stdout);
      return ph::booktools::FinishStandardOutput(0, 1);
    case ph::CommandLine::Action::kRefuse:
      std::fprintf(stderr, "%s\n%s\n", command.reason.c_str(), ph::kUsage);
      return 2;
    case ph::CommandLine::Action::kHistory:
      return ph::PrintHistory(stdout);
    case ph::CommandLine::Action::kRead:
      break;
  }
  ph::ReadingSession session(command);
  if (!command.files.empty()) return RunFiles(command.files, session);
  const std::vector<std::string> opened = session.BookToOpen(command.book);
  if (opened.size() > 1) return RunFiles(opened, session);  // -r: several files read last
  const std::string book = opened.empty() ? std::string() : opened.front();
  ph::BookOrigin origin{ph::BookOrigin::Kind::kDirectory, nullptr, "", 0};  // the current directory
  if (!book.empty()) {
    origin = ph::FindBookOrigin(book);
    if (origin.kind == ph::BookOrigin::Kind::kRefused) {
      std::fprintf(stderr, "%s\n", origin.refusal.c_str());
      return origin.exit_code;
    }
    if (origin.kind == ph::BookOrigin::Kind::kDirectory && ::chdir(book.c_str()) != 0) {
      std::fprintf(stderr, "pagehaven: %s: %s\n", ph::MessageName(book).c_str(), std::strerror(errno));
      return 1;
    }
  }
  session.Open(ph::BookKey(book, origin.kind == ph::BookOrigin::Kind::kDirectory));
  return RunBook(origin, book, session);
}
