/*
 * Checks a book by scanning its configuration file and then its chapter files, and prints a
 * finding wherever the reader's view would surprise the author. CheckBook makes sure of the
 * directory and runs a BookCheck, whose CheckConfig must succeed before CheckChapters may start,
 * because it fills config_ and names_, from which chapters are numbered and their files looked up.
 * ScanFile feeds a file's bytes to a ReaderScan, and ReportText turns the resulting tallies into
 * messages. Findings go out as they are made and are counted on the way; the counts decide the
 * exit code and the closing summary.
 */
#include "booktools/check.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "booktools/reader_scan.h"
#include "core/cp437.h"
#include "core/shell_words.h"
#include "text/book_format.h"
#include "text/text_file.h"

namespace ph::booktools {
namespace {

using namespace book_format;

// Lines up to the last chapter name, and then one file name for each of the at most kNameLines
// chapters. Line() reads whatever lies beyond as empty.
constexpr std::size_t kConfigLinesKept = kLastNameLine + kNameLines;
constexpr std::size_t kReadSize = 128 * 1024;  // stays in the cache between the copy and the scan

// Prints a finding at once and counts it, so the order of the checks is the order of the report. A
// line of 0 stands for the file as a whole and leaves the number out.
class Findings {
 public:
  explicit Findings(std::ostream& out) : out_(out) {}
  void Error(const std::string& file, std::int64_t line, const std::string& text) { Add(file, line, "error", text); ++errors; }
  void Warning(const std::string& file, std::int64_t line, const std::string& text) { Add(file, line, "warning", text); ++warnings; }
  int errors = 0, warnings = 0;

 private:
  void Add(const std::string& file, std::int64_t line, const char* kind, const std::string& text) {
    out_ << MessageName(file);
    if (line > 0) out_ << ":" << line;
    out_ << ": " << kind << ": " << text << "\n";
  }
  std::ostream& out_;
};

std::string Count(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Quoted(std::string_view cp437) { return "\"" + Cp437ToUtf8(cp437) + "\""; }

// Reads a regular file through `scan`. Returns "" or why it could not.
std::string ScanFile(const std::string& path, ReaderScan& scan) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO cannot hang the open
  if (fd < 0) return std::strerror(errno);
  struct stat st;
  std::string why;
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    // Tested on the open descriptor rather than the path, so the answer is about the very file
    // that would be read.
    why = "is not a regular file";
  } else {
    std::string buffer(kReadSize, '\0');
    for (;;) {
      ssize_t n = ::read(fd, buffer.data(), buffer.size());
      // A read broken off by a signal is simply repeated. A real error sets `why` and leaves the
      // loop by the same test as the end of the file, so callers look at the returned text before
      // they use the scan.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) why = std::strerror(errno);
      if (n <= 0) break;
      scan.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    scan.Finish();
  }
  ::close(fd);
  return why;
}

// Findings about the file as a whole. Returns false when its line ends are
// LF only, so that it reads as one line and nothing else about it matters.
bool ReportText(const std::string& label, const ReaderScan& scan, bool chapter, Findings& findings) {
  const std::int64_t line_ends = scan.crlf_ends.count + scan.cr_ends.count;
  // A file with neither line ends nor line feeds does not stop here: it really is one line, and
  // the remaining checks apply to it.
  if (line_ends == 0 && scan.lone_lfs.count > 0) {
    findings.Error(label, 1,
                   "line ends are LF only, so the reader sees the whole file as one line; convert it with "
                   "pagehaven --make-book, or with: sed -i 's/$/\\r/' " + ShellWord(label));
    return false;
  }
  if (scan.lone_lfs.count > 0) {
    findings.Warning(label, scan.lone_lfs.first_line,
                     "mixed line ends: " + Count(scan.lone_lfs.count, "line feed", "line feeds") +
                         " without a carriage return (the first in this line) break the line on the screen "
                         "but not in the reader");
  } else if (scan.crlf_ends.count > 0 && scan.cr_ends.count > 0) {
    // The rarer kind is reported, since it is more likely the slip: with 3 lines ending in CR and
    // 40 in CR LF, the message counts the 3 and points at the first of them. A tie names CR.
    bool cr_fewer = scan.cr_ends.count <= scan.crlf_ends.count;
    const Tally& odd = cr_fewer ? scan.cr_ends : scan.crlf_ends;
    findings.Warning(label, odd.first_line,
                     "mixed line ends: " + Count(odd.count, "line ends", "lines end") + " with " +
                         (cr_fewer ? "CR alone" : "CR LF") + " (the first here), the others with " +
                         (cr_fewer ? "CR LF" : "CR alone"));
  }
  // Code page 437 text can hold byte pairs that happen to be valid UTF-8, so sequences must
  // outnumber the invalid bytes: 5 against 2 gives the warning, 2 against 2 does not.
  if (scan.utf8_sequences.count > scan.invalid_utf8_bytes) {
    // Quoted() reads the sequence's bytes as code page 437, which shows the author what will
    // appear: an e with an acute accent, bytes C3 A9, comes out as "├⌐".
    findings.Warning(label, scan.utf8_sequences.first_line,
                     Count(scan.utf8_sequences.count, "UTF-8 sequence", "UTF-8 sequences") +
                         " (the first in this line) will show as code page 437 characters: " +
                         Quoted(scan.first_utf8) + " for \"" + scan.first_utf8 + "\"");
  }
  if (scan.tabs.count > 0) {
    findings.Warning(label, scan.tabs.first_line,
                     Count(scan.tabs.count, "tab", "tabs") + " (the first in this line) will show as a glyph, not as spaces");
  }
  if (chapter && scan.long_lines.count > 0) {
    findings.Warning(label, scan.long_lines.first_line,
                     Count(scan.long_lines.count, "line is", "lines are") + " longer than " +
                         std::to_string(kChapterLineWidth) + " characters (the first is this one) and will be cut at the " +
                         std::to_string(kChapterLineWidth) + "th");
  }
  if (scan.ctrl_z_line > 0 && scan.text_after_ctrl_z) {
    findings.Warning(label, scan.ctrl_z_line, "a Ctrl-Z ends the text here: nothing after it will show");
  }
  return true;
}

// Guesses from the shape alone: no space, something before the last dot, and one to four letters
// or digits after it. "INTRODUC.TXT" passes; "Part 1.5" fails for its space, ".txt" for having
// nothing before the dot, and "notes." for having nothing after it.
bool LooksLikeFileName(std::string_view line) {
  auto dot = line.rfind('.');
  if (line.empty() || line.find(' ') != std::string_view::npos || dot == std::string_view::npos || dot == 0) return false;
  std::string_view extension = line.substr(dot + 1);
  if (extension.empty() || extension.size() > 4) return false;
  for (char c : extension)
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) return false;
  return true;
}

// True for an absolute name or one with a component that is exactly "..". "a/../b" is caught,
// while "a..b" is an ordinary name.
bool LeavesDirectory(std::string_view name) {
  if (!name.empty() && name[0] == '/') return true;
  std::size_t start = 0;
  // When no slash is left, `slash` becomes the size, so the last component is compared too: for
  // "x/.." the second round starts at 2 and sees "..". The next start is then past the size and
  // ends the loop.
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    if (name.substr(start, slash - start) == "..") return true;
    start = slash + 1;
  }
  return false;
}

// The state of one check, meant for a single Run: names_ and the counts only grow. Chapters() and
// Result() have their final values once Run has returned.
class BookCheck {
 public:
  BookCheck(std::string dir, std::ostream& out) : dir_(std::move(dir)), findings_(out) {}

  int Run() {
    if (CheckConfig()) CheckChapters();
    return findings_.errors > 0 ? kExitFindsErrors : 0;
  }
  std::int64_t Chapters() const { return static_cast<std::int64_t>(names_.size()); }
  const Findings& Result() const { return findings_; }

 private:
  using KeptLine = ReaderScan::KeptLine;

  // An absolute name is kept as it stands; others are taken from the book's directory. Label()
  // undoes the joining for messages.
  std::string InDir(const std::string& name) const { return !name.empty() && name[0] == '/' ? name : dir_ + "/" + name; }
  // The name for findings: relative to the book's directory where it lies there.
  std::string Label(const std::string& path) const {
    std::string prefix = dir_ + "/";
    return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
  }
  // `number` counts from 1, as in the messages, while `kept` is indexed from 0; callers must not
  // pass 0.
  KeptLine Line(int number) const {  // lines beyond the end read as empty
    return static_cast<std::size_t>(number) <= config_.kept.size() ? config_.kept[number - 1] : KeptLine{};
  }

  // Returns true when the chapter table can be read.
  bool CheckConfig() {
    std::string path = ResolveFileName(dir_ + "/" + kConfigOpenName);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      findings_.Error(kConfigName, 0, std::string("no ") + kConfigName + " in " + MessageName(dir_));
      return false;
    }
    // From here on findings carry the name under which the file was really found, which may differ
    // in case from the usual one.
    label_ = Label(path);
    if (!S_ISREG(st.st_mode)) {
      findings_.Error(label_, 0, MessageName(label_) + " is not a regular file");
      return false;
    }
    if (std::string why = ScanFile(path, config_); !why.empty()) {
      findings_.Error(label_, 0, "cannot read " + MessageName(label_) + ": " + why);
      return false;
    }
    if (!ReportText(label_, config_, false, findings_)) return false;
    CheckSettings();
    // Empty name lines are skipped, so a chapter's number is its place in names_ and not its place
    // in the block. If the first name line is empty and the next two are filled, those two are
    // chapters 1 and 2 and use the first two file-name lines. The line is kept beside the name so
    // that messages can still point at it.
    for (int line = kFirstNameLine; line <= kLastNameLine; ++line) {
      KeptLine name = Line(line);
      if (name.length == 0) continue;
      names_.push_back({line, name});
      if (static_cast<std::size_t>(name.length) > kNameWidth) {
        findings_.Warning(label_, line, "chapter name of " + std::to_string(name.length) +
                                            " characters will be cut to " + std::to_string(kNameWidth));
      }
    }
    if (names_.empty()) {
      findings_.Error(label_, kFirstNameLine, "no chapters: the " + std::to_string(kNameLines) + " chapter-name lines (" +
                                                  LineRange(kFirstNameLine, kLastNameLine) + ") are all empty");
      return false;
    }
    // Run last because it needs the number of names. When the block is too short the file names
    // would be looked for on the wrong lines, so the chapters are not checked.
    return !NameBlockTooShort();
  }

  void CheckSettings() {
    for (int line = 1; line <= kTitleLines; ++line) {
      if (static_cast<std::size_t>(Line(line).length) > kTitleWidth) {
        findings_.Warning(label_, line, "title line of " + std::to_string(Line(line).length) +
                                            " characters will be cut (a title holds " +
                                            std::to_string(kTitleWidth) + ")");
      }
    }
    struct Setting {
      int line;
      const char* exact;
      const char* effect;
    };
    for (Setting s : {Setting{kSoundLine, kNoSound, "the sound cues stay on"},
                      Setting{kCentreLine, kCentre, "the menu is not centred"}}) {
      std::string text = Line(s.line).head;
      std::size_t start = text.find_first_not_of(' '), end = text.find_last_not_of(' ');
      std::string trimmed = start == std::string::npos ? "" : text.substr(start, end + 1 - start);
      // Only near misses are reported: text that matches the exact word once outer spaces and
      // letter case are ignored, yet differs from it as written. Empty lines and unrelated text
      // bring no finding.
      if (text != s.exact && ::strcasecmp(trimmed.c_str(), s.exact) == 0) {
        findings_.Warning(label_, s.line, Quoted(text) + " is not exactly \"" + s.exact + "\", so " + s.effect);
      }
    }
  }

  // A block of fewer than the full count of name lines puts the file names among the names.
  bool NameBlockTooShort() {
    // A full name block needs one further line for each name found. A file with at least that many
    // lines is accepted without looking at the names, so a chapter title that merely resembles a
    // file name does no harm there.
    const std::int64_t needed_lines = kLastNameLine + static_cast<std::int64_t>(names_.size());
    if (config_.lines >= needed_lines) return false;
    for (const auto& [line, name] : names_) {
      if (!LooksLikeFileName(name.head)) continue;
      findings_.Error(label_, line,
                      "the chapter-name block holds what look like file names: " +
                          Count(line - kFirstNameLine, "name line was", "name lines were") +
                          " found, but exactly " + std::to_string(kNameLines) + " are needed (lines " +
                          LineRange(kFirstNameLine, kLastNameLine) + ", empty ones for missing chapters)");
      return true;
    }
    return false;
  }

  void CheckChapters() {
    // Device and inode identify the file itself, so two spellings or two hard links of one file
    // are recognised as the same.
    std::map<std::pair<dev_t, ino_t>, int> seen;  // file -> the first chapter naming it
    for (std::size_t i = 0; i < names_.size(); ++i) {
      std::string path = ChapterFile(static_cast<int>(i) + 1);
      if (path.empty()) continue;
      struct stat st;
      if (::stat(path.c_str(), &st) != 0) continue;  // gone since it was found
      const int chapter = static_cast<int>(i) + 1;
      // emplace leaves an existing entry alone, so `first` still gives the earliest chapter for
      // the message. The later chapter is not scanned, which avoids repeating the same findings
      // about the text.
      auto [first, fresh] = seen.emplace(std::make_pair(st.st_dev, st.st_ino), chapter);
      if (!fresh) {
        findings_.Warning(label_, kFirstFileLine + chapter - 1,
                          "chapters " + std::to_string(first->second) + " and " + std::to_string(chapter) +
                              " name the same file " + Quoted(Label(path)));
        continue;
      }
      CheckChapterText(path);
    }
  }

  // The regular file that chapter `chapter` opens, with the findings about
  // its name in BOOK.CFG; "" when there is none to read.
  std::string ChapterFile(int chapter) {
    // File names follow the numbering of names_: chapter 1 is on kFirstFileLine, chapter 2 on the
    // line after it, with no gaps for skipped names.
    const int line = kFirstFileLine + chapter - 1;
    KeptLine entry = Line(line);
    std::string name = entry.head.substr(0, kFileNameWidth);
    std::string what = "chapter " + std::to_string(chapter) + " (" +
                       Quoted(names_[chapter - 1].second.head.substr(0, kNameWidth)) + ")";
    if (name.empty()) {
      findings_.Error(label_, line, what + " has no file name, so the reader cannot open it");
      return "";
    }
    // The cut name is still the one looked up below, because that is what the reader opens; a file
    // that exists only under the full name is then reported as missing.
    if (static_cast<std::size_t>(entry.length) > kFileNameWidth) {
      findings_.Warning(label_, line, "file name of " + std::to_string(entry.length) +
                                          " characters will be cut to " +
                                          std::to_string(kFileNameWidth) + ": the reader opens " + Quoted(name));
    }
    if (name == kConfigOpenName) {
      findings_.Warning(label_, line, what + ": the reader takes \"" + kConfigOpenName +
                                          "\" for the configuration file and shows nothing");
      return "";
    }
    // Nothing more is said about a file outside the book: it is not the
    // author's to mend, and advice to edit it could point at system files.
    if (LeavesDirectory(name)) {
      findings_.Warning(label_, line, what + ": " + Quoted(name) +
                                          " lies outside the book's directory: a book from elsewhere could show and "
                                          "print any file the reader can read; it is not checked further");
      return "";
    }
    std::string exact = InDir(name);
    std::string path = ResolveFileName(exact);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      findings_.Error(label_, line, what + ": no file " + Quoted(name));
      return "";
    }
    // Compared only after stat has succeeded, so a difference means that a file was found under
    // another spelling and not that there is none. It is a warning because the chapter still
    // opens.
    if (path != exact) {
      findings_.Warning(label_, line, what + ": " + Quoted(name) + " is found only by the case-insensitive fallback, as " +
                                          Quoted(Label(path)));
    }
    if (!S_ISREG(st.st_mode)) {
      findings_.Error(label_, line, what + ": " + Quoted(name) + " is not a regular file");
      return "";
    }
    return path;
  }

  void CheckChapterText(const std::string& path) {
    // No lines are kept here, since a chapter's findings need only the tallies and their first
    // lines.
    ReaderScan scan(0, kChapterLineWidth);
    if (std::string why = ScanFile(path, scan); !why.empty()) {
      findings_.Error(Label(path), 0, "cannot read " + MessageName(Label(path)) + ": " + why);
      return;
    }
    ReportText(Label(path), scan, true, findings_);
  }

  std::string dir_;
  Findings findings_;
  // Holds the usual name until CheckConfig has found the real one.
  std::string label_ = kConfigName;
  ReaderScan config_{kConfigLinesKept, kChapterLineWidth};
  std::vector<std::pair<int, KeptLine>> names_;  // line in BOOK.CFG, name
};

}  // namespace

// A directory that cannot be examined is trouble, told on `err` with no summary. Problems inside
// the book, a missing configuration file included, are findings on `out`, and the summary line
// follows them.
int CheckBook(const std::string& dir, std::ostream& out, std::ostream& err) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    err << "pagehaven: --check: " << MessageName(dir) << ": " << std::strerror(errno) << "\n";
    return kExitCheckTrouble;
  }
  if (!S_ISDIR(st.st_mode)) {
    err << "pagehaven: --check: " << MessageName(dir) << ": not a directory\n";
    return kExitCheckTrouble;
  }
  BookCheck check(dir, out);
  int status = check.Run();
  const Findings& result = check.Result();
  out << MessageName(dir) << ": " << Count(check.Chapters(), "chapter", "chapters") << ", " << Count(result.errors, "error", "errors")
      << ", " << Count(result.warnings, "warning", "warnings") << "\n";
  return status;
}

}  // namespace ph::booktools
