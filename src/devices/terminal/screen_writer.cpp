#include "devices/terminal/screen_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "devices/terminal/terminal_capabilities.h"

namespace ph {
namespace {

constexpr std::size_t kRowBytes = kScreenColumns * 2;
// Unchanged cells the cursor may be taken over by writing them again, when
// that is shorter than a move; a move is never longer than this.
constexpr int kLongestRewrite = 8;
constexpr int kLastColumn = kScreenColumns - 1;
constexpr std::uint8_t kPlainAttribute = 0x07;  // light grey on black

std::size_t RowStart(int row) { return static_cast<std::size_t>(row) * kRowBytes; }
std::size_t CellStart(int row, int column) { return RowStart(row) + static_cast<std::size_t>(column) * 2; }

// setf and setb count the colours as the PC does: blue 1, red 4, and so
// do cyan 3 and yellow 6; the swap is its own inverse.
int ColourNumber(int colour, bool pc_order) {
  if (!pc_order) return colour;
  constexpr int kSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kSwap[colour & 7] | (colour & 8);
}

bool HasVideo(const Rendition& r) { return r.bold || r.blink || r.reverse; }

}  // namespace

ScreenWriter::ScreenWriter(const TerminalCapabilities& caps, const CellPainter& painter)
    : caps_(caps), painter_(painter) {
  // What cannot be shown, or cannot be turned off again, is left out.
  const bool can_reset = !caps_.sgr0.empty();
  const bool has_colours = !caps_.setaf.empty() && !caps_.setab.empty();
  for (int a = 0; a < 256; ++a) {
    Rendition r = painter_.RenditionOf(static_cast<std::uint8_t>(a));
    r.bold = r.bold && can_reset && !caps_.bold.empty();
    r.blink = r.blink && can_reset && !caps_.blink.empty();
    r.reverse = r.reverse && can_reset && !caps_.rev.empty();
    if (!has_colours) r.fore = r.back = -1;
    renditions_[static_cast<std::size_t>(a)] = r;
  }
}

void ScreenWriter::SetSize(int rows, int columns) {
  rows_ = rows;
  screen_rows_ = std::min(rows, kScreenRows);
  columns_ = columns;
  screen_known_ = false;
  last_move_.reset();
}

std::optional<ScreenPlace> ScreenWriter::Cursor() const {
  if (!pen_.placed) return std::nullopt;
  return ScreenPlace{pen_.row, pen_.column};
}

void ScreenWriter::Update(const ScreenMemory& memory, std::string& out) {
  if (!screen_known_) {
    StartRepaint(out);
    PaintOutside(out);
  }
  int first = -1;
  int last = -1;
  for (int row = 0; row < screen_rows_; ++row) {
    if (RowShown(memory, row)) continue;
    if (first < 0) first = row;
    last = row;
  }
  if (first < 0) return;
  if (first < last) {
    if (const int shift = ShiftOf(memory, first, last); shift != 0) MoveLines(first, last, shift, out);
  }
  // After a move most rows of the block are already right.
  for (int row = first; row <= last; ++row)
    if (!RowShown(memory, row)) WriteRow(memory, row, out);
  if (!pen_.placed) Move(0, 0, out);  // so that the cursor is known between updates
}

bool ScreenWriter::RowShown(const ScreenMemory& memory, int row) const {
  return row_known_[static_cast<std::size_t>(row)] &&
         std::memcmp(&memory[RowStart(row)], &shown_[RowStart(row)], kRowBytes) == 0;
}

void ScreenWriter::PlaceCursor(ScreenPlace place, std::string& out) { GoTo(place.row, place.column, false, out); }

// The screen is cleared in the terminal's normal rendition, so that what
// lies beyond the PC screen on a larger terminal is plain blank.
void ScreenWriter::StartRepaint(std::string& out) {
  out += caps_.sgr0;
  pen_ = Pen{};
  pen_.rendition_known = !caps_.sgr0.empty();
  if (!caps_.clear.empty()) {
    out += caps_.clear;
    pen_.placed = true;  // clearing homes the cursor
  }
  row_known_.fill(false);
  screen_known_ = true;
}

// Beyond the PC screen, a larger terminal shows blanks in plain grey on
// black, as a blank PC cell is; on a colour terminal that is not the
// cleared screen's colour.
void ScreenWriter::PaintOutside(std::string& out) {
  for (int row = 0; row < rows_; ++row) PaintOutsideRow(row, out);
}

// The terminal's very last cell is left as it is where writing it would
// scroll.
void ScreenWriter::PaintOutsideRow(int row, std::string& out) {
  const Rendition& plain = renditions_[kPlainAttribute];
  if (plain.fore < 0) return;
  const int from = row < screen_rows_ ? kScreenColumns : 0;
  int to = columns_;
  if (row == rows_ - 1 && caps_.am && !caps_.xenl) --to;
  if (from >= to) return;
  Move(row, from, out);
  SetRendition(plain, out);
  SetCharset(false, out);
  out.append(static_cast<std::size_t>(to - from), ' ');
  pen_.placed = false;
}

// The distance by which the rows first..last moved as a block: positive when
// the text moved up, negative when it moved down, 0 when they did not move
// as one.
int ScreenWriter::ShiftOf(const ScreenMemory& memory, int first, int last) const {
  auto moved = [&](int row, int from) {
    return row_known_[static_cast<std::size_t>(from)] &&
           std::memcmp(&memory[RowStart(row)], &shown_[RowStart(from)], kRowBytes) == 0;
  };
  for (int shift = 1; shift <= last - first; ++shift) {
    bool up = true;
    bool down = true;
    for (int row = first; row <= last - shift && (up || down); ++row) {
      up = up && moved(row, row + shift);
      down = down && moved(row + shift, row);
    }
    if (up) return shift;
    if (down) return -shift;
  }
  return 0;
}

// Moves the block by whichever of the terminal's ways is shorter, and the
// record with it; the rows brought in are blank, then written whole.
void ScreenWriter::MoveLines(int first, int last, int shift, std::string& out) {
  LineMove wanted;
  wanted.first = first;
  wanted.last = last;
  wanted.shift = shift;
  wanted.pen_before = pen_;
  if (!last_move_ || !last_move_->SameAs(wanted)) last_move_ = ChooseLineMove(wanted);
  if (!last_move_->possible) return;
  out += last_move_->bytes;
  pen_ = last_move_->pen_after;
  const int count = std::abs(shift);
  const int kept = last - first + 1 - count;
  const int from = shift > 0 ? first + count : first;
  const int to = shift > 0 ? first : first + count;
  std::memmove(&shown_[RowStart(to)], &shown_[RowStart(from)], static_cast<std::size_t>(kept) * kRowBytes);
  std::memmove(&row_known_[static_cast<std::size_t>(to)], &row_known_[static_cast<std::size_t>(from)],
               static_cast<std::size_t>(kept));
  const int blank_first = shift > 0 ? first + kept : first;
  for (int row = blank_first; row < blank_first + count; ++row) {
    row_known_[static_cast<std::size_t>(row)] = false;
    PaintOutsideRow(row, out);  // the lines came in blank across the whole width
  }
}

// The shorter of the two ways to move the block, from the cursor's state
// in `move`; scrolling by a line at a time asks for the same move at every
// key, so the last one is kept.
ScreenWriter::LineMove ScreenWriter::ChooseLineMove(const LineMove& move) {
  LineMove chosen = move;
  std::string by_lines;
  const bool lines_ok = LinesByDeleteAndInsert(move.first, move.last, move.shift, by_lines);
  const Pen after_lines = pen_;
  pen_ = move.pen_before;
  std::string by_region;
  const bool region_ok = LinesByScrollRegion(move.first, move.last, move.shift, by_region);
  const Pen after_region = pen_;
  pen_ = move.pen_before;
  chosen.possible = lines_ok || region_ok;
  if (lines_ok && (!region_ok || by_lines.size() <= by_region.size())) {
    chosen.bytes = std::move(by_lines);
    chosen.pen_after = after_lines;
  } else if (region_ok) {
    chosen.bytes = std::move(by_region);
    chosen.pen_after = after_region;
  }
  return chosen;
}

// Lines deleted on one side of the block and inserted on the other, the
// deletion first so that nothing below the block is pushed off the screen.
// The cursor is at the left margin for both, where they leave it.
bool ScreenWriter::LinesByDeleteAndInsert(int first, int last, int shift, std::string& out) {
  if ((caps_.dl.empty() && caps_.dl1.empty()) || (caps_.il.empty() && caps_.il1.empty())) return false;
  const int count = std::abs(shift);
  Move(shift > 0 ? first : last - count + 1, 0, out);
  out += Repeated(caps_.dl, caps_.dl1, count);
  Move(shift > 0 ? last - count + 1 : first, 0, out);
  out += Repeated(caps_.il, caps_.il1, count);
  return true;
}

// The block made the scroll region and scrolled; setting a region leaves
// the cursor anywhere.
bool ScreenWriter::LinesByScrollRegion(int first, int last, int shift, std::string& out) {
  const bool whole = first == 0 && last == rows_ - 1;
  const std::string& parametrised = shift > 0 ? caps_.indn : caps_.rin;
  const std::string& single = shift > 0 ? caps_.ind : caps_.ri;
  if ((!whole && caps_.csr.empty()) || (parametrised.empty() && single.empty())) return false;
  if (!whole) {
    out += Parametrised(caps_.csr, first, last);
    pen_.placed = false;
  }
  Move(shift > 0 ? last : first, 0, out);
  out += Repeated(parametrised, single, std::abs(shift));
  if (!whole) {
    out += Parametrised(caps_.csr, 0, rows_ - 1);
    pen_.placed = false;
  }
  return true;
}

std::string ScreenWriter::Repeated(const std::string& parametrised, const std::string& single, int count) const {
  std::string repeated;
  if (!single.empty())
    for (int i = 0; i < count; ++i) repeated += single;
  if (!parametrised.empty() && (count > 1 || single.empty())) {
    std::string once = Parametrised(parametrised, count);
    if (repeated.empty() || once.size() < repeated.size()) return once;
  }
  return repeated;
}

// The changed cells in order; blanks at the end of the row are erased when
// that is shorter than writing them.
void ScreenWriter::WriteRow(const ScreenMemory& memory, int row, std::string& out) {
  const bool known = row_known_[static_cast<std::size_t>(row)];
  const std::uint8_t* now = &memory[RowStart(row)];
  std::uint8_t* held = &shown_[RowStart(row)];
  auto changed = [&](int x) { return !known || now[2 * x] != held[2 * x] || now[2 * x + 1] != held[2 * x + 1]; };
  const int erase_from = ErasableFrom(memory, row);
  int changed_blanks = 0;
  for (int x = erase_from; x < kScreenColumns; ++x) changed_blanks += changed(x) ? 1 : 0;
  const bool erase = changed_blanks > static_cast<int>(caps_.el.size());
  const int end = erase ? erase_from : kScreenColumns;
  for (int column = 0; column < end; ++column)
    if (changed(column)) WriteCell(memory, row, column, out);
  if (erase) {
    GoTo(row, erase_from, false, out);
    SetRendition(renditions_[now[2 * erase_from + 1]], out);
    out += caps_.el;
    std::memcpy(held + 2 * erase_from, now + 2 * erase_from, static_cast<std::size_t>(kScreenColumns - erase_from) * 2);
  }
  row_known_[static_cast<std::size_t>(row)] = true;
}

// Where the row's trailing blanks of one background begin (the row's end
// when there are none), if the terminal erases in that background.
int ScreenWriter::ErasableFrom(const ScreenMemory& memory, int row) const {
  const std::uint8_t* now = &memory[RowStart(row)];
  const int back = renditions_[now[2 * kLastColumn + 1]].back;
  // On a wider terminal the erase would reach beyond the PC screen.
  if (caps_.el.empty() || (!caps_.bce && back >= 0) || columns_ != kScreenColumns) return kScreenColumns;
  int from = kScreenColumns;
  while (from > 0 && LooksBlank(now[2 * (from - 1)], now[2 * from - 1], back)) --from;
  return from;
}

// A blank shows nothing of its foreground, bold or blink: only its
// background, which erasing gives it.
bool ScreenWriter::LooksBlank(std::uint8_t character, std::uint8_t attribute, int back) const {
  const Glyph& glyph = painter_.GlyphOf(character);
  const Rendition& look = renditions_[attribute];
  return glyph.size == 1 && glyph.bytes[0] == ' ' && !glyph.alternate && look.back == back && !look.reverse;
}

void ScreenWriter::WriteCell(const ScreenMemory& memory, int row, int column, std::string& out) {
  if (row == LastRow() && column == kLastColumn && LastCellScrolls()) {
    WriteLastCell(memory, out);
    return;
  }
  const std::size_t at = CellStart(row, column);
  // A rendition or character set is never changed with a wrap pending,
  // which not every terminal may keep through it.
  if (pen_.wrap_pending && !(pen_.rendition_known && renditions_[memory[at + 1]] == pen_.rendition &&
                             pen_.charset == (painter_.GlyphOf(memory[at]).alternate ? Charset::kAlternate
                                                                                      : Charset::kNormal)))
    Move(row, column, out);
  GoTo(row, column, true, out);
  PutGlyph(memory[at], memory[at + 1], out);
  shown_[at] = memory[at];
  shown_[at + 1] = memory[at + 1];
}

// The bottom-right cell of a terminal that scrolls as soon as it is written:
// with the margins' wrapping off, or written one cell to the left and pushed
// into place by inserting its neighbour before it. A terminal that can do
// neither keeps what it has there.
void ScreenWriter::WriteLastCell(const ScreenMemory& memory, std::string& out) {
  const int last_row = LastRow();
  const std::size_t last = CellStart(last_row, kLastColumn);
  const std::size_t before = CellStart(last_row, kLastColumn - 1);
  const bool by_margin = !caps_.rmam.empty() && !caps_.smam.empty();
  const bool by_insert = !caps_.ich1.empty() || !caps_.ich.empty() || (!caps_.smir.empty() && !caps_.rmir.empty());
  if (by_margin) {
    GoTo(last_row, kLastColumn, false, out);  // the margin mode comes between
    out += caps_.rmam;
    PutGlyph(memory[last], memory[last + 1], out);
    out += caps_.smam;
    pen_.placed = false;
  } else if (by_insert) {
    GoTo(last_row, kLastColumn - 1, true, out);
    PutGlyph(memory[last], memory[last + 1], out);
    Move(last_row, kLastColumn - 1, out);
    const bool insert_mode = caps_.ich1.empty() && caps_.ich.empty();
    if (insert_mode) out += caps_.smir;
    else out += caps_.ich1.empty() ? Parametrised(caps_.ich, 1) : caps_.ich1;
    PutGlyph(memory[before], memory[before + 1], out);
    if (insert_mode) out += caps_.rmir;
    shown_[before] = memory[before];
    shown_[before + 1] = memory[before + 1];
  } else {
    return;
  }
  shown_[last] = memory[last];
  shown_[last + 1] = memory[last + 1];
}

bool ScreenWriter::LastCellScrolls() const {
  return caps_.am && !caps_.xenl && rows_ == screen_rows_ && columns_ == kScreenColumns;
}

// Writes one cell where the cursor is, and follows the cursor on.
void ScreenWriter::PutGlyph(std::uint8_t character, std::uint8_t attribute, std::string& out) {
  const Glyph& glyph = painter_.GlyphOf(character);
  SetRendition(renditions_[attribute], out);
  SetCharset(glyph.alternate, out);
  out.append(glyph.bytes.data(), glyph.size);
  if (pen_.column + 1 < columns_) {
    ++pen_.column;
  } else if (caps_.am && caps_.xenl) {
    pen_.wrap_pending = true;
  } else if (caps_.am) {
    ++pen_.row;
    pen_.column = 0;
  }
}

// To a cell: by the shortest move, or by writing again the unchanged cells
// on the way when that is shorter still. `to_print`: a glyph is written
// there next, which takes a pending wrap to the next row by itself.
void ScreenWriter::GoTo(int row, int column, bool to_print, std::string& out) {
  if (pen_.placed && !pen_.wrap_pending && pen_.row == row && pen_.column == column) return;
  std::optional<std::string> rewrite = Rewrite(row, column);
  if (rewrite && (to_print || !rewrite->empty()) && rewrite->size() < MoveText(row, column).size()) {
    out += *rewrite;
    pen_.row = row;
    pen_.column = column;
    pen_.wrap_pending = false;
    return;
  }
  Move(row, column, out);
}

// The bytes of the cells from the cursor up to (row, column), if they are
// known and can be written in the present rendition. From a pending wrap at
// the end of the previous row they start at the left margin.
std::optional<std::string> ScreenWriter::Rewrite(int row, int column) const {
  if (!pen_.placed || !pen_.rendition_known || pen_.charset == Charset::kUnknown) return std::nullopt;
  int start = pen_.column;
  if (pen_.wrap_pending) {
    if (!caps_.am || columns_ != kScreenColumns || pen_.row != row - 1) return std::nullopt;
    start = 0;
  } else if (pen_.row != row || start >= column) {
    return std::nullopt;
  }
  if (column - start > kLongestRewrite) return std::nullopt;
  if (column > start && !row_known_[static_cast<std::size_t>(row)]) return std::nullopt;
  std::string text;
  for (int x = start; x < column; ++x) {
    const std::size_t at = CellStart(row, x);
    const Glyph& glyph = painter_.GlyphOf(shown_[at]);
    if (!(renditions_[shown_[at + 1]] == pen_.rendition) || glyph.alternate != (pen_.charset == Charset::kAlternate))
      return std::nullopt;
    text.append(glyph.bytes.data(), glyph.size);
  }
  return text;
}

// A terminal that cannot move the cursor in bold, blink or reverse video
// has them turned off first.
void ScreenWriter::Move(int row, int column, std::string& out) {
  if (pen_.placed && !pen_.wrap_pending && pen_.row == row && pen_.column == column) return;
  if (!caps_.msgr && pen_.rendition_known && HasVideo(pen_.rendition)) SetRendition(Rendition{}, out);
  out += MoveText(row, column);
  pen_.row = row;
  pen_.column = column;
  pen_.placed = true;
  pen_.wrap_pending = false;
}

std::string ScreenWriter::MoveText(int row, int column) const {
  std::string best = Parametrised(caps_.cup, row, column);
  auto consider = [&best](std::optional<std::string> candidate) {
    if (candidate && candidate->size() < best.size()) best = std::move(*candidate);
  };
  if (row == 0 && column == 0 && !caps_.home.empty()) consider(caps_.home);
  if (!pen_.placed || pen_.wrap_pending) return best;
  if (row == pen_.row) {
    consider(Horizontal(pen_.column, column));
    return best;
  }
  if (column == pen_.column && !caps_.vpa.empty()) consider(Parametrised(caps_.vpa, row));
  const int down = row - pen_.row;
  if (down > 0 && down <= kLongestRewrite && !caps_.cr.empty() && !caps_.cud1.empty()) {
    // Down from the left margin, where a line feed that the terminal driver
    // turns into a return and a line feed lands too.
    std::string text = caps_.cr;
    for (int i = 0; i < down; ++i) text += caps_.cud1;
    if (std::optional<std::string> across = Horizontal(0, column)) consider(text + *across);
  }
  return best;
}

std::optional<std::string> ScreenWriter::Horizontal(int from, int to) const {
  if (from == to) return std::string();
  std::optional<std::string> best;
  auto consider = [&best](std::string candidate) {
    if (!candidate.empty() && (!best || candidate.size() < best->size())) best = std::move(candidate);
  };
  consider(Parametrised(caps_.hpa, to));
  if (to == 0) consider(caps_.cr);
  if (to > from) {
    consider(Repeated(caps_.cuf, caps_.cuf1, to - from));
  } else {
    consider(Repeated(caps_.cub, caps_.cub1, from - to));
    if (!caps_.cr.empty() && to > 0) consider(caps_.cr + Repeated(caps_.cuf, caps_.cuf1, to));
  }
  return best;
}

// Attributes that have to go are all turned off at once (the reset also
// takes the colours back to the terminal's default); then what the target
// adds is turned on and the colours that differ are set.
void ScreenWriter::SetRendition(const Rendition& target, std::string& out) {
  Rendition& now = pen_.rendition;
  if (pen_.rendition_known && now == target) return;
  const bool reset = !pen_.rendition_known || (now.bold && !target.bold) || (now.blink && !target.blink) ||
                     (now.reverse && !target.reverse) || (now.fore >= 0 && target.fore < 0) ||
                     (now.back >= 0 && target.back < 0);
  if (reset) {
    out += caps_.sgr0;
    now = Rendition{};
    pen_.rendition_known = true;
    // A reset may or may not leave the line-drawing set.
    if (pen_.charset == Charset::kAlternate) pen_.charset = Charset::kUnknown;
  }
  if (target.bold && !now.bold) out += caps_.bold;
  if (target.blink && !now.blink) out += caps_.blink;
  if (target.reverse && !now.reverse) out += caps_.rev;
  if (target.fore >= 0 && target.fore != now.fore)
    out += Parametrised(caps_.setaf, ColourNumber(target.fore, caps_.pc_colour_order));
  if (target.back >= 0 && target.back != now.back)
    out += Parametrised(caps_.setab, ColourNumber(target.back, caps_.pc_colour_order));
  now = target;
}

void ScreenWriter::SetCharset(bool alternate, std::string& out) {
  const Charset wanted = alternate ? Charset::kAlternate : Charset::kNormal;
  if (pen_.charset == wanted) return;
  out += alternate ? caps_.smacs : caps_.rmacs;
  pen_.charset = wanted;
}

const std::string& ScreenWriter::Parametrised(const std::string& format, int first, int second) const {
  auto [entry, made] = parametrised_.try_emplace({&format, first, second});
  if (made) entry->second = FilledIn(format, first, second);
  return entry->second;
}

}  // namespace ph
