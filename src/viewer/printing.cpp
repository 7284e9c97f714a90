// Printing: asks whether a paper copy is wanted and, on Y, sends the chapter
// file from its start to its end to the printer as one job, each line cut to
// 70 characters and ended with CR LF. Nothing else is added.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "viewer/viewer.h"

namespace ph {
namespace {

constexpr std::array<std::string_view, 4> kPrintQuestion = {
    "You have selected the Print option ([P]).",
    "Do you want a paper copy?",
    "If printer is ready, on line and has enough paper,",
    "press [Y]. Press [N] to abort.",
};
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::uint8_t kYes = 'Y';

constexpr std::string_view kFailedPrefix = "Printing failed: ";
constexpr std::string_view kPressAnyKey = "Press any key to continue.";
// The widest line of a box that still fits on the screen when it is placed
// automatically (frame and shadow need five more columns).
constexpr std::size_t kWidestFittingLine = 75;

// The failure's first box line: the reason cut to fit the box, control bytes
// shown as blanks so that they cannot move the cursor out of the box.
std::string FailureLine(std::string_view reason) {
  std::string line(kFailedPrefix);
  line += reason;
  if (line.size() > kWidestFittingLine) line.resize(kWidestFittingLine);
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return line;
}

std::string FileProblem(std::string_view what, int error_number) {
  return std::string(what) + ": " + std::strerror(error_number);
}

}  // namespace

void Viewer::PrintChapter() {
  tk_.SoundRise();
  tk_.ShowMessage(kPrintQuestion);
  tk_.LastKey = UpperCaseLetter(tk_.LastKey);
  if (tk_.LastKey == kExtendedKey) console_.ReadKeyByte();  // the answer is used up whole
  if (tk_.LastKey == kYes) {
    std::string failure;
    if (!SendChapterToPrinter(failure)) TellPrintingFailed(failure);
  }
  StatusKeys();
}

// Reads the chapter through a handle of its own, so that ChapterText stays
// just after the window's last line and the next refill reads on from there.
// The job begins with the first line: a chapter without lines prints nothing
// and sends no job (a spooler refuses an empty one). False, with the reason,
// when the file or the printer failed; no job is left open then.
bool Viewer::SendChapterToPrinter(std::string& failure) {
  TextFile chapter;
  chapter.WatchBreaks(&console_);
  if (int e = chapter.OpenCopyOf(book_.ChapterText); e != 0) {
    failure = FileProblem("cannot open the chapter file", e);
    return false;
  }
  tk_.ParkCursor();
  bool job_begun = false;
  std::string bytes;
  while (!chapter.Eof()) {
    chapter.ReadLine(book_.ConfigLine);
    if (chapter.Error() != 0) {
      // A read error never reaches the end of the text: stop here. What was
      // read is handed over, so the channel is left with no job open.
      failure = FileProblem("cannot read the chapter file", chapter.Error());
      std::string ignored;
      if (job_begun) printer_.EndJob(ignored);
      return false;
    }
    if (!job_begun && !printer_.BeginJob(failure)) return false;
    job_begun = true;
    bytes.assign(book_.ConfigLine.View());
    bytes += kLineEnd;
    if (!printer_.Write(bytes, failure)) return false;
  }
  return !job_begun || printer_.EndJob(failure);
}

void Viewer::TellPrintingFailed(const std::string& reason) {
  const std::uint8_t answer = tk_.LastKey;
  const std::string failure = FailureLine(reason);
  tk_.ShowMessage({failure, kPressAnyKey});
  if (tk_.LastKey == kExtendedKey) console_.ReadKeyByte();  // no half key left for the key loop
  tk_.LastKey = answer;
}

}  // namespace ph
