/*
 * Turns the bytes of one input into display lines, gathering the chapter's name and the record of
 * lossy changes in the same pass. Feed and Finish push text through the splitter, which hands line
 * parts to Part; there the converter appends display lines to lines_, and Emit drains them into
 * the sink. At a line end the name candidate is settled and the running totals in stats_ show
 * where a kind of change first appeared. Finish has to follow the last Feed, and Report is
 * complete only after it.
 */
#include "booktools/chapter_converter.h"

#include "core/cp437.h"

namespace ph::booktools {
namespace {

// Emit tests this limit before it appends, so a candidate may pass it by one display line, but a
// very long first line is not gathered whole.
constexpr std::size_t kNameCandidateMax = 4 * kNameWidth;

std::string Plural(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void ChapterConverter::Feed(std::string_view chunk) {
  splitter_.FeedParts(chunk, [this](std::string_view part, bool ends_line) { Part(part, ends_line); });
}

void ChapterConverter::Finish() {
  finishing_ = true;
  splitter_.FinishParts([this](std::string_view part, bool ends_line) { Part(part, ends_line); });
}

void ChapterConverter::Part(std::string_view part, bool ends_line) {
  // An empty part leaves the flag true, which is why the test for the end-of-file mark also asks
  // for a Ctrl-Z counted since the line began.
  if (only_ctrl_z_) only_ctrl_z_ = part.find_first_not_of('\x1a') == std::string_view::npos;
  converter_.Add(part, lines_);
  if (!ends_line) {
    Emit(lines_);
    return;
  }
  converter_.EndLine(lines_);
  // Returning before NoteLine keeps a mere end mark from being recorded as the first Ctrl-Z line.
  if (finishing_ && only_ctrl_z_ && stats_.ctrl_z > ctrl_z_at_line_start_) {
    lines_.clear();  // an end-of-file mark: only its counting is taken back
    stats_.ctrl_z = ctrl_z_at_line_start_;
    return;
  }
  Emit(lines_);
  TakeName();
  NoteLine();
  ++line_;
  only_ctrl_z_ = true;
  ctrl_z_at_line_start_ = stats_.ctrl_z;
}

void ChapterConverter::Emit(std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (name_.empty() && name_candidate_.size() < kNameCandidateMax) {
      if (candidate_open_) name_candidate_ += ' ';  // the space a wrap took
      name_candidate_ += line;
      candidate_open_ = true;
    }
    sink_(line);
  }
  lines.clear();
}

void ChapterConverter::TakeName() {
  if (name_.empty()) {
    std::size_t start = name_candidate_.find_first_not_of("# \f");
    std::size_t end = name_candidate_.find_last_not_of(" \f");
    if (start != std::string::npos) {
      name_ = name_candidate_.substr(start, end + 1 - start);
      name_line_ = line_;
      // The length is taken before the cut: a name of 75 characters is stored as at most 70, and
      // the 75 is what makes Report mention it.
      name_length_ = static_cast<std::int64_t>(name_.size());
      if (name_.size() > kNameWidth) name_.resize(kNameWidth);
      while (!name_.empty() && name_.back() == ' ') name_.pop_back();
    }
  }
  name_candidate_.clear();
  candidate_open_ = false;
}

// The totals cover the whole input so far, so the first line that finds one above zero is where
// that change began. Only `wrapped` is a flag for the current line, hence its reset.
void ChapterConverter::NoteLine() {
  if (stats_.wrapped) {
    stats_.wrapped = false;
    ++wrapped_lines_;
    if (first_wrapped_ == 0) first_wrapped_ = line_;
  }
  if (first_changed_ == 0 && stats_.transliterated + stats_.replaced > 0) first_changed_ = line_;
  if (first_control_ == 0 && stats_.dropped_controls > 0) first_control_ = line_;
  if (first_ctrl_z_ == 0 && stats_.ctrl_z > 0) first_ctrl_z_ = line_;
}

void ChapterConverter::Report(const std::string& file, std::ostream& err) const {
  auto at = [&](std::int64_t line) -> std::ostream& { return err << file << ":" << line << ": "; };
  if (name_length_ > static_cast<std::int64_t>(kNameWidth)) {
    at(name_line_) << "chapter name cut to " << kNameWidth << " characters: \"" << Cp437ToUtf8(name_) << "\"\n";
  }
  if (wrapped_lines_ > 0) {
    at(first_wrapped_) << Plural(wrapped_lines_, "line", "lines")
                       << " longer than " << book_format::kChapterLineWidth << " characters wrapped at the last space that fits (the first here)\n";
  }
  if (std::int64_t changed = stats_.transliterated + stats_.replaced; changed > 0) {
    at(first_changed_) << Plural(changed, "character", "characters") << " not in code page 437: "
                       << stats_.transliterated << " written in a close form, " << stats_.replaced
                       << " as '?' (first: " << stats_.first_changed << ")\n";
  }
  if (stats_.dropped_controls > 0) {
    at(first_control_) << "dropped " << Plural(stats_.dropped_controls, "control character", "control characters")
                       << "\n";
  }
  if (stats_.ctrl_z > 0) {
    at(first_ctrl_z_) << "dropped " << Plural(stats_.ctrl_z, "Ctrl-Z", "Ctrl-Z characters")
                      << ", which would end the chapter's text there\n";
  }
}

}  // namespace ph::booktools
