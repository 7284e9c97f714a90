// The program shell: start-up and the main loop, the book configuration,
// the chapter menu and the opening of chapter files.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/book_source.h"
#include "core/console.h"
#include "core/printer.h"
#include "shell/reading_places.h"
#include "viewer/book.h"
#include "toolkit/toolkit.h"
#include "viewer/viewer.h"

namespace ph {

struct BookFinds;

class Shell {
 public:
  Shell(Console& console, Toolkit& toolkit, Book& book, Viewer& viewer)
      : console_(console), tk_(toolkit), book_(book), viewer_(viewer) {}

  // Start-up from the toolkit on, the main loop and the end. Leaves only by
  // ProgramExit.
  [[noreturn]] void Run();
  // The text file at `path` in the viewer, as the whole of a run. Leaves
  // only by ProgramExit.
  [[noreturn]] void RunSingleText(const std::string& path);

  // Where the book's files are opened from; the current directory unless
  // another source is given. `place` names it to the reader when it has no
  // BOOK.CFG (an archive's path).
  void UseSource(BookSource& source, std::string place) {
    source_ = &source;
    place_ = std::move(place);
    stamp_path_ = place_;
  }

  // Keeps the places read in `places` (nullptr: none are kept). With
  // `resume`, the run starts in the chapter open last and every chapter
  // opens at the page where it was left, unless its file changed since.
  void KeepPlaces(ReadingPlaces* places, bool resume) {
    places_ = places;
    resume_ = resume;
  }
  // The file each chapter is read from, for a book made of several: a
  // chapter's stamp is then its own file's.
  void StampChaptersBy(std::vector<std::string> files) { chapter_files_ = std::move(files); }
  // Notes the page of the chapter open now, if any, and saves the places:
  // for every end of a run.
  void KeepPlacesAtEnd();
  // The book is the directory the program was started in, which the reader
  // named `place` (for the line told when it holds no BOOK.CFG).
  void NameDirectory(std::string place) { directory_name_ = std::move(place); }

  void ReadBookConfig();
  void AddQuitEntry();
  void ChapterMenu();
  void OpenChapterFile();
  // S in the chapter menu: asks for a text, scans every chapter for it and
  // lists the finds; Enter on one opens its chapter there.
  void SearchBook();

 private:
  Console& console_;
  Toolkit& tk_;
  Book& book_;
  Viewer& viewer_;
  DirectoryBookSource directory_;
  BookSource* source_ = &directory_;
  std::string place_;  // empty: the current directory
  // The file whose stamp stands for every chapter's (an archive, a single
  // text); empty: each chapter's own file.
  std::string stamp_path_;
  std::vector<std::string> chapter_files_;
  ReadingPlaces* places_ = nullptr;
  bool resume_ = false;
  std::optional<ChapterPlace> open_chapter_;  // while one is shown
  std::string directory_name_;  // the current directory as the reader named it, or empty

  // Runs `show` on the chapter just opened (file `file`, named `name` in the
  // menu) and keeps the place it is left at.
  void KeepPlaceAround(const std::string& file, const std::string& name, const std::function<void()>& show);
  // The viewer on the chapter just opened: at its kept place when resuming
  // and its file is unchanged, else at its start.
  void ShowChapterFromPlace();
  void KeepOpenChapterPlace();
  // The file whose stamp stands for the chapter open now, listed as `file`.
  std::string StampPathOf(const std::string& file) const;
  // The chapter open last, when resuming and its entry still names its file.
  int ChapterToResume() const;

  std::string ConfigMissingError(int error) const;
  // The toolkit and the start-up colours, with the sound cues on or off.
  void StartToolkit(std::uint8_t sound_on);

  // One showing of the chapter menu box, its layout chosen by `entries`.
  void ShowChapterMenuBox(int entries);
  // Opens the file of CurrentFile and, when it is a chapter, lets `show`
  // show it; a file that cannot be opened is reported.
  void OpenChapterFileThen(const std::function<void()>& show);
  void ShowBookFinds(const PString<70>& text, const BookFinds& finds, int chapters);
};

// What to do with a folder that holds no BOOK.CFG: "; read its text files
// with: pagehaven notes/*.md, or make a book with: pagehaven --make-book
// DIR notes/*.md", naming the kinds of file the current directory holds
// (which the reader calls `shown`; empty: the current directory itself).
// Empty when it holds no files.
std::string FolderHint(const std::string& shown);

// Everything one run of the program owns, over a given console and printer.
struct Program {
  Program(Console& console, PrinterChannel& printer)
      : console(console), printer(printer), toolkit(console), viewer(console, toolkit, book, printer),
        shell(console, toolkit, book, viewer) {
    book.ChapterText.WatchBreaks(&console);
  }

  // Prepares the printer channel and runs the shell until it ends; returns
  // how it ended (exit code and the text to print after the terminal is
  // restored).
  ProgramExit Run();
  // The same for a single text file instead of a book.
  ProgramExit RunText(const std::string& path);

  Console& console;
  PrinterChannel& printer;
  Toolkit toolkit;
  Book book;
  Viewer viewer;
  Shell shell;
};

}  // namespace ph
