/*
 * Turns one request into a book directory: the request, the inputs and the directory are checked
 * before anything is created, then the chapters and the configuration go through one BookWriter,
 * whose Commit comes last. Make handles text files and hands a single file that opens as a book to
 * MakeFromBook; both end in Finish. Problems travel as Failure and a caught signal as Interrupted,
 * and MakeBook alone turns them into a message and an exit code.
 */
#include "booktools/make_book.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "booktools/book_writer.h"
#include "booktools/chapter_converter.h"
#include "booktools/dos_names.h"
#include "booktools/input_file.h"
#include "booktools/interrupt.h"
#include "booktools/output_dir.h"
#include "core/cp437.h"
#include "core/shell_words.h"
#include "text/plain_text.h"

namespace ph::booktools {
namespace {

using book_format::kConfigName;
using book_format::kTitleWidth;
constexpr std::size_t kMaxTitles = book_format::kTitleLines;

// Ends the run with a message; whatever was written is taken back.
struct Failure {
  std::string message;
  int exit_code;
};

// Thrown by the code that polls InterruptGuard, not by the signal handler, which only stores the
// number; unwinding then runs the destructors as for any other error.
struct Interrupted {
  int signal_number;
};

struct Chapter {
  std::string file_name;  // in DIR
  std::string name;       // in the menu
};

// A text from the command line (UTF-8, or else taken as code page bytes)
// as one line of code page 437, cut to `width`. `cut` tells whether it was.
std::string CommandLineText(const std::string& text, std::size_t width, ConvertStats& stats, bool& cut) {
  std::vector<std::string> lines;
  ConvertLine(text, IsValidUtf8(text), lines, &stats);
  std::string joined;
  // ConvertLine can give several lines for one text. They are joined with single blanks, so that
  // `width` limits the whole: "Part" and "One" become "Part One", eight characters. One byte is
  // one character in code page 437, so the size can be compared with the width directly.
  for (const std::string& line : lines) joined += (joined.empty() ? "" : " ") + line;
  cut = joined.size() > width;
  if (cut) joined.resize(width);
  return joined;
}

std::string DefaultTitle(const std::string& dir) {
  // Made absolute first, so that "." yields the current directory's name. The ".." parts are
  // settled by text alone: "/books/tales/.." becomes "/books/" and gives "books". The root has no
  // name at either step and falls back to "Book".
  std::filesystem::path path = std::filesystem::absolute(dir).lexically_normal();
  std::string base = path.filename().string();
  if (base.empty()) base = path.parent_path().filename().string();  // "DIR/" ends in an empty part
  return base.empty() ? "Book" : base;
}

std::string NameFromFileName(const std::string& path) {
  std::string base = std::filesystem::path(path).filename().string();
  // Only the last extension goes, and a leading dot is no extension: "part.one.txt" gives
  // "part.one", while ".notes" stays whole.
  if (auto dot = base.find_last_of('.'); dot != std::string::npos && dot > 0) base.resize(dot);
  ConvertStats ignored;
  bool cut = false;
  std::string name = CommandLineText(base, kNameWidth, ignored, cut);
  // A name that is empty or all blanks would leave an entry in the menu with nothing to see.
  return name.find_first_not_of(' ') == std::string::npos ? "Chapter" : name;
}

void CheckRequest(const MakeBookRequest& request) {
  if (request.files.empty()) throw Failure{"--make-book: no FILE given", kExitRefused};
  if (request.files.size() > static_cast<std::size_t>(kMaxChapters)) {
    throw Failure{"--make-book: " + std::to_string(request.files.size()) +
                      " files given, but a book holds at most " +
                      std::to_string(kMaxChapters) + " chapters",
                  kExitRefused};
  }
  // Titles resizes its list to kMaxTitles, so without this limit any further lines would be lost
  // without a word.
  if (request.titles.size() > kMaxTitles) throw Failure{"--make-book: at most " + std::to_string(kMaxTitles) + " --title lines", kExitRefused};
}

std::vector<InputFile> InspectInputs(const std::vector<std::string>& files) {
  std::vector<InputFile> inputs;
  for (const std::string& path : files) {
    // Inspect reads a whole file, so the flag is looked at before each one.
    if (int signal_number = InterruptGuard::Received()) throw Interrupted{signal_number};
    InputFile input(path);
    if (std::string why = input.Inspect(); !why.empty()) throw Failure{MessageName(path) + ": " + why, kExitRefused};
    // The input moves with its descriptor, so every file stays open from here until its chapter
    // has been written.
    inputs.push_back(std::move(input));
  }
  return inputs;
}

// Another spelling of the configuration file's name in DIR would be read in place of the new one.
void CheckNoOtherConfig(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  // A directory that cannot be listed is not refused here; this check just finds nothing.
  if (d == nullptr) return;
  std::string other;
  while (dirent* e = ::readdir(d)) {
    // The exact spelling is passed over, since the new configuration takes that file's place. If
    // several other spellings exist, the message names the last one listed.
    if (::strcasecmp(e->d_name, kConfigName) == 0 && std::strcmp(e->d_name, kConfigName) != 0) other = e->d_name;
  }
  ::closedir(d);
  if (!other.empty()) {
    throw Failure{MessageName(dir + "/" + other) + " would be read in place of the new " + kConfigName + "; remove it first",
                  kExitRefused};
  }
}

// True when DIR must be made. Refuses a DIR that cannot take the book.
bool CheckDirectory(const MakeBookRequest& request) {
  bool make_dir = false;
  try {
    make_dir = CheckOutputDirectory(request.dir, request.force, "the book");
  } catch (const OutputRefused& refused) {
    // Translated so that MakeBook has only its own two exception types to catch.
    throw Failure{refused.message, kExitRefused};
  }
  // A directory still to be made cannot hold another configuration.
  if (!make_dir) CheckNoOtherConfig(request.dir);
  return make_dir;
}

// Inputs are never changed: no output may land on one of them.
void CheckOutputs(const std::string& dir, const std::vector<std::string>& names, const std::vector<InputFile>& inputs) {
  std::vector<std::string> outputs = names;
  outputs.push_back(kConfigName);
  for (const std::string& name : outputs) {
    std::string path = dir + "/" + name;
    struct stat st;
    // lstat looks at the name itself, and a name that is not there cannot collide with anything.
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) throw Failure{MessageName(path) + ": is a directory, so the book cannot be written", kExitRefused};
    // stat follows a symbolic link, so a link that leads to an input is found by its target. A
    // dangling link leads to no input and is passed over.
    if (::stat(path.c_str(), &st) != 0) continue;
    for (const InputFile& input : inputs) {
      // Device and inode together identify a file whatever its path, which also catches hard links
      // and other spellings of the same path.
      if (st.st_dev == input.Device() && st.st_ino == input.Inode()) {
        throw Failure{MessageName(input.Path()) + ": would be replaced by the book's " + MessageName(path) +
                          "; write the book into another directory",
                      kExitRefused};
      }
    }
  }
}

std::vector<std::string> Titles(const MakeBookRequest& request, std::ostream& err) {
  std::vector<std::string> given = request.titles;
  if (given.empty()) given.push_back(DefaultTitle(request.dir));
  std::vector<std::string> titles;
  for (std::size_t i = 0; i < given.size(); ++i) {
    // Fresh counts for each title, so that a message speaks of that line alone.
    ConvertStats stats;
    bool cut = false;
    titles.push_back(CommandLineText(given[i], kTitleWidth, stats, cut));
    std::string at = std::string(kConfigName) + ":" + std::to_string(i + 1) + ": ";
    if (cut) err << at << "title cut to " << kTitleWidth << " characters: \"" << Cp437ToUtf8(titles.back()) << "\"\n";
    if (std::int64_t dropped = stats.dropped_controls + stats.ctrl_z; dropped > 0) {
      err << at << "title had " << dropped << (dropped == 1 ? " control character" : " control characters")
          << ", dropped: \"" << Cp437ToUtf8(titles.back()) << "\"\n";
    }
    if (std::int64_t changed = stats.transliterated + stats.replaced; changed > 0) {
      err << at << "title has " << changed << (changed == 1 ? " character" : " characters")
          << " not in code page 437, written as \""
          << Cp437ToUtf8(titles.back()) << "\"\n";
    }
  }
  // Missing titles become empty lines. WriteConfig writes the list as it is, so the sound setting
  // lands on the same line however many titles were given.
  titles.resize(kMaxTitles);
  return titles;
}

// A chapter is no more open to others than the file it was made from.
Chapter WriteChapter(InputFile& input, const std::string& file_name, BookWriter& writer, std::ostream& err) {
  if (std::string why = writer.Begin(file_name, input.Mode()); !why.empty()) throw Failure{why, kExitFailed};
  // The converter's lines go straight to the writer, so a chapter is never held in memory as a
  // whole here. The callback refers to `writer`, which has to stay between Begin and End while the
  // converter works.
  ChapterConverter converter(input.Utf8(), [&](std::string_view line) { writer.AddLine(line); });
  bool skip_mark = input.HasByteOrderMark();  // a file signature, not text
  int error = input.ReadAll([&](std::string_view chunk) {
    // Leaves ReadAll's loop by exception, so a long file is given up at the next chunk and not at
    // its end.
    if (int signal_number = InterruptGuard::Received()) throw Interrupted{signal_number};
    if (skip_mark) chunk.remove_prefix(3);
    skip_mark = false;
    converter.Feed(chunk);
  });
  if (error != 0) throw Failure{MessageName(input.Path()) + ": " + std::strerror(error), kExitFailed};
  // Finish comes before End, because any lines it still gives out need the chapter file to be
  // open.
  converter.Finish();
  if (std::string why = writer.End(); !why.empty()) throw Failure{why, kExitFailed};
  converter.Report(MessageName(input.Path()), err);
  // Asked for only after Finish, when the converter has seen the whole text; the file's name
  // serves when the text offered none.
  std::string name = converter.Name().empty() ? NameFromFileName(input.Path()) : converter.Name();
  return {file_name, name};
}

// The configuration holds the chapters' names, taken from their texts: it is
// no more open to others than the most guarded of them.
void WriteConfig(const MakeBookRequest& request, const std::vector<std::string>& titles,
                 const std::vector<Chapter>& chapters, mode_t mode, BookWriter& writer) {
  if (std::string why = writer.Begin(kConfigName, mode); !why.empty()) throw Failure{why, kExitFailed};
  for (const std::string& title : titles) writer.AddLine(title);
  writer.AddLine(request.no_sound ? book_format::kNoSound : "sound on");
  writer.AddLine(request.center ? book_format::kCentre : "left");
  // The names always take kMaxChapters lines, empty ones where there is no chapter, so the first
  // file name stands at a fixed line. A book of two chapters has kMaxChapters - 2 empty lines
  // here. The file names after them are not padded.
  for (int i = 0; i < kMaxChapters; ++i) {
    writer.AddLine(i < static_cast<int>(chapters.size()) ? std::string_view(chapters[i].name) : "");
  }
  for (const Chapter& chapter : chapters) writer.AddLine(chapter.file_name);
  if (std::string why = writer.End(); !why.empty()) throw Failure{why, kExitFailed};
}

int Finish(const MakeBookRequest& request, const std::vector<std::string>& titles, const std::vector<Chapter>& chapters,
           mode_t config_mode, BookWriter& writer, std::ostream& out);

void ReportLosses(const std::string& file, std::size_t index, const std::string& name, const ConvertStats& stats,
                  std::ostream& err) {
  // Silent when nothing was changed. With 3 characters transliterated and 1 replaced, the line
  // says 4 characters, 3 written in a close form and 1 as '?'. `index` counts from 0, the message
  // from 1.
  if (std::int64_t changed = stats.transliterated + stats.replaced; changed > 0) {
    err << file << ": chapter " << index + 1 << " \"" << Cp437ToUtf8(name) << "\": " << changed
        << (changed == 1 ? " character" : " characters") << " not in code page 437: " << stats.transliterated
        << " written in a close form, " << stats.replaced << " as '?' (first: " << stats.first_changed << ")\n";
  }
}

// The book's chapters as it hands them over, already in the book's form.
Chapter CopyChapter(MadeBook& book, std::size_t index, const std::string& file_name, mode_t mode, BookWriter& writer,
                    const std::string& source, std::ostream& err) {
  const MadeBook::Chapter& chapter = book.Chapters()[index];
  TextFile text;
  if (int error = book.Open(text, chapter.file, true); error != 0)
    throw Failure{source + ": chapter " + std::to_string(index + 1) + ": " + std::strerror(error), kExitFailed};
  if (std::string why = writer.Begin(file_name, mode); !why.empty()) throw Failure{why, kExitFailed};
  PString<book_format::kChapterLineWidth> line;
  while (!text.Eof()) {
    if (int signal_number = InterruptGuard::Received()) throw Interrupted{signal_number};
    text.ReadLine(line);
    // Checked between reading and writing, so that whatever a failed read left in `line` does not
    // reach the chapter. The same error is then thrown below the loop.
    if (text.Error() != 0) break;
    writer.AddLine(line.View());
  }
  if (int error = text.Error(); error != 0)
    throw Failure{source + ": chapter " + std::to_string(index + 1) + ": " + std::strerror(error), kExitFailed};
  if (std::string why = writer.End(); !why.empty()) throw Failure{why, kExitFailed};
  ReportLosses(source, index, chapter.name, book.ChapterLosses(index), err);
  return {file_name, chapter.name};
}

// Keeps Make's order, with checks first, then the directory, the chapters and Finish. The
// difference is that chapter texts and names come from `book`, while the one input serves for the
// collision check and the permission bits.
int MakeFromBook(const MakeBookRequest& request, MadeBook& book, std::ostream& out, std::ostream& err) {
  const std::string& source = request.files.front();
  bool make_dir = CheckDirectory(request);
  std::vector<std::string> labels;
  for (const MadeBook::Chapter& chapter : book.Chapters()) labels.push_back(chapter.file);
  // File names are built from the names the chapters have inside the book, since there is only one
  // FILE to go by.
  std::vector<std::string> names = ChapterFileNames(labels);
  std::vector<InputFile> inputs;
  inputs.emplace_back(source);
  inputs.back().Inspect();  // for its identity and mode: an EPUB is no text, and is not refused for it
  if (!make_dir) CheckOutputs(request.dir, names, inputs);
  std::vector<std::string> titles = request.titles.empty() ? book.Titles() : Titles(request, err);
  // Titles has already brought its list to this length; the book's own titles have not been
  // through it and need the same fixed number of lines.
  titles.resize(kMaxTitles);
  if (make_dir && ::mkdir(request.dir.c_str(), 0777) != 0) {
    throw Failure{"cannot create " + request.dir + ": " + std::strerror(errno), kExitFailed};
  }
  BookWriter writer(request.dir, make_dir);
  std::vector<Chapter> chapters;
  const mode_t mode = inputs.back().Mode() & 0666;  // the EPUB's, as a text's chapter takes the text's
  for (std::size_t i = 0; i < names.size(); ++i)
    chapters.push_back(CopyChapter(book, i, names[i], mode, writer, source, err));
  return Finish(request, titles, chapters, mode, writer, out);
}

int Make(const MakeBookRequest& request, std::ostream& out, std::ostream& err) {
  // Declared first and so destroyed last: the writer is gone before the previous signal handling
  // comes back, and its clean-up cannot be cut short by one of the caught signals.
  InterruptGuard guard;
  CheckRequest(request);
  if (request.files.size() == 1 && request.open_book) {
    std::string reason;
    if (std::unique_ptr<MadeBook> book = request.open_book(request.files.front(), reason))
      return MakeFromBook(request, *book, out, err);
    // Null without a reason means FILE is no such book, and it goes on as an ordinary text.
    if (!reason.empty()) throw Failure{request.files.front() + ": " + reason, kExitRefused};
  }
  std::vector<InputFile> inputs = InspectInputs(request.files);
  bool make_dir = CheckDirectory(request);
  std::vector<std::string> names = ChapterFileNames(request.files);
  if (!make_dir) CheckOutputs(request.dir, names, inputs);
  std::vector<std::string> titles = Titles(request, err);

  // If something has taken the name since CheckDirectory looked, mkdir fails and the run ends here
  // instead of writing into it. The process's umask narrows the 0777.
  if (make_dir && ::mkdir(request.dir.c_str(), 0777) != 0) {
    throw Failure{"cannot create " + MessageName(request.dir) + ": " + std::strerror(errno), kExitFailed};
  }
  // Only a directory that was there before can hold leftovers. They are cleared before this run's
  // writer exists, so none of its own files can be among them.
  if (request.force && !make_dir) {
    if (int removed = BookWriter::RemoveStaleTemporaries(request.dir); removed > 0) {
      err << MessageName(request.dir) << ": removed " << removed << (removed == 1 ? " temporary file" : " temporary files")
          << " that an interrupted run left behind\n";
    }
  }
  BookWriter writer(request.dir, make_dir);
  std::vector<Chapter> chapters;
  for (std::size_t i = 0; i < inputs.size(); ++i) chapters.push_back(WriteChapter(inputs[i], names[i], writer, err));
  mode_t config_mode = 0666;
  // Each input can only take bits away: 0644 and 0600 leave 0600. Starting from 0666 keeps execute
  // bits out.
  for (const InputFile& input : inputs) config_mode &= input.Mode();
  return Finish(request, titles, chapters, config_mode, writer, out);
}

int Finish(const MakeBookRequest& request, const std::vector<std::string>& titles, const std::vector<Chapter>& chapters,
           mode_t config_mode, BookWriter& writer, std::ostream& out) {
  WriteConfig(request, titles, chapters, config_mode, writer);
  // The last look at the flag before Commit, while the book can still be given up as a whole.
  if (int signal_number = InterruptGuard::Received()) throw Interrupted{signal_number};
  if (std::string why = writer.Commit(); !why.empty()) throw Failure{why, kExitFailed};

  // Reached only after Commit has succeeded. The directory is written as a shell word in the
  // command, so that a name with blanks can be pasted as it stands.
  out << "wrote " << MessageName(request.dir) << ": " << chapters.size() << (chapters.size() == 1 ? " chapter" : " chapters")
      << "; open it with: pagehaven " << ShellWord(request.dir) << "\n";
  return 0;
}

}  // namespace

// Other exceptions, such as a failed allocation, pass through to the caller. When a handler here
// runs, unwinding has already destroyed the writer and the guard, so the message comes after the
// clean-up.
int MakeBook(const MakeBookRequest& request, std::ostream& out, std::ostream& err) {
  try {
    return Make(request, out, err);
  } catch (const Failure& failure) {
    err << "pagehaven: " << failure.message << "\n";
    return failure.exit_code;
  } catch (const Interrupted& interrupted) {
    err << "pagehaven: interrupted; no book written\n";
    // The shell's convention for a run ended by a signal: SIGINT, number 2, gives 130 and SIGTERM,
    // number 15, gives 143.
    return 128 + interrupted.signal_number;
  }
}

}  // namespace ph::booktools
