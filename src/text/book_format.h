// The book's configuration file: its name and its fixed layout of lines and
// widths. The reader, --check and --make-book all take these facts from here,
// and their messages are built from them, so the three cannot drift apart.
#pragma once

#include <cstddef>
#include <string>

namespace ph::book_format {

// The name users see and --make-book writes.
inline constexpr char kConfigName[] = "BOOK.CFG";
// The name the reader opens it by and recognises it by in the chapter table
// (byte for byte); other spellings are found by the case-insensitive lookup.
inline constexpr char kConfigOpenName[] = "book.cfg";

// Line numbers, counted from 1.
inline constexpr int kTitleLines = 3;  // lines 1 to 3
inline constexpr int kSoundLine = 4;
inline constexpr int kCentreLine = 5;
inline constexpr int kFirstNameLine = 6;
inline constexpr int kNameLines = 45;  // always all of them, empty ones skipped
inline constexpr int kLastNameLine = kFirstNameLine + kNameLines - 1;
inline constexpr int kFirstFileLine = kLastNameLine + 1;  // one per chapter name

inline constexpr int kMaxChapters = kNameLines;

// The settings lines match only when they hold exactly these bytes.
inline constexpr char kNoSound[] = "no sound";
inline constexpr char kCentre[] = "center";

// Widths in characters (code page 437 bytes).
inline constexpr std::size_t kChapterLineWidth = 80;  // a chapter line shown; the rest is cut
inline constexpr std::size_t kTitleWidth = 75;        // a title line shown in the title box
inline constexpr std::size_t kNameWidth = 70;         // a chapter name as read
inline constexpr std::size_t kFileNameWidth = 12;     // a chapter's file name as read

// "6 to 50", for messages about a block of lines.
inline std::string LineRange(int first, int last) { return std::to_string(first) + " to " + std::to_string(last); }

}  // namespace ph::book_format
