// The program shell: start-up and the main loop, the book configuration,
// the chapter menu and the opening of chapter files.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "text/book_source.h"
#include "core/console.h"
#include "core/printer.h"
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
  }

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
