// The screen writer: an exact record of what the terminal shows (its cells,
// rendition, character set and cursor) and the bytes that bring it to a new
// PC screen, built from the terminal's own control sequences. Rows that
// moved as a block are moved by the terminal; the cursor goes the cheapest
// way; the rendition changes only where the cells' attributes change.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "core/console.h"
#include "devices/terminal/terminal_capabilities.h"
#include "devices/terminal/terminal_cells.h"

namespace ph {

struct ScreenPlace {
  int row = 0;  // 0-based
  int column = 0;
  constexpr bool operator==(const ScreenPlace&) const = default;
};

class ScreenWriter {
 public:
  ScreenWriter(const TerminalCapabilities& caps, const CellPainter& painter);

  // The terminal's size: at least the PC screen's, or one row short of it,
  // when only the screen's first 24 rows are written (the terminal then
  // gets the screen folded, see core/short_screen.h).
  void SetSize(int rows, int columns);
  // What the terminal shows, and where its cursor is, is unknown (a first
  // paint, a resize, a resume): the next update clears it and draws every
  // cell.
  void Forget() {
    screen_known_ = false;
    pen_ = Pen{};
  }
  // Appends to `out` the bytes that make the terminal show `memory`.
  void Update(const ScreenMemory& memory, std::string& out);
  // Appends the bytes that put the cursor at `place`.
  void PlaceCursor(ScreenPlace place, std::string& out);
  // Where the cursor is after the bytes appended so far, if known.
  std::optional<ScreenPlace> Cursor() const;

 private:
  enum class Charset { kNormal, kAlternate, kUnknown };
  // The terminal's state that the meaning of the next bytes depends on.
  struct Pen {
    int row = 0;
    int column = 0;
    bool placed = false;        // row and column are known
    bool wrap_pending = false;  // at the last column, the next character wraps
    Rendition rendition;
    bool rendition_known = false;
    Charset charset = Charset::kUnknown;
    bool operator==(const Pen&) const = default;
  };
  // Rows first..last moved by `shift` from the cursor's state `pen_before`,
  // and the bytes that do it.
  struct LineMove {
    int first = 0;
    int last = 0;
    int shift = 0;
    Pen pen_before;
    bool possible = false;
    std::string bytes;
    Pen pen_after;
    bool SameAs(const LineMove& other) const {
      return first == other.first && last == other.last && shift == other.shift && pen_before == other.pen_before;
    }
  };

  void StartRepaint(std::string& out);
  void PaintOutside(std::string& out);
  void PaintOutsideRow(int row, std::string& out);
  bool RowShown(const ScreenMemory& memory, int row) const;
  int ShiftOf(const ScreenMemory& memory, int first, int last) const;
  void MoveLines(int first, int last, int shift, std::string& out);
  LineMove ChooseLineMove(const LineMove& move);
  bool LinesByDeleteAndInsert(int first, int last, int shift, std::string& out);
  bool LinesByScrollRegion(int first, int last, int shift, std::string& out);
  void WriteRow(const ScreenMemory& memory, int row, std::string& out);
  int ErasableFrom(const ScreenMemory& memory, int row) const;
  bool LooksBlank(std::uint8_t character, std::uint8_t attribute, int back) const;
  void WriteCell(const ScreenMemory& memory, int row, int column, std::string& out);
  void WriteLastCell(const ScreenMemory& memory, std::string& out);
  void PutGlyph(std::uint8_t character, std::uint8_t attribute, std::string& out);
  void GoTo(int row, int column, bool to_print, std::string& out);
  std::optional<std::string> Rewrite(int row, int column) const;
  void Move(int row, int column, std::string& out);
  std::string MoveText(int row, int column) const;
  std::optional<std::string> Horizontal(int from, int to) const;
  void SetRendition(const Rendition& target, std::string& out);
  void SetCharset(bool alternate, std::string& out);
  std::string Repeated(const std::string& parametrised, const std::string& single, int count) const;
  bool LastCellScrolls() const;
  const std::string& Parametrised(const std::string& format, int first, int second = 0) const;

  const TerminalCapabilities caps_;
  const CellPainter& painter_;
  std::array<Rendition, 256> renditions_;  // the painter's, as far as the terminal can show them
  int LastRow() const { return screen_rows_ - 1; }

  int rows_ = kScreenRows;
  int screen_rows_ = kScreenRows;  // the rows of the screen that are written
  int columns_ = kScreenColumns;
  ScreenMemory shown_{};
  std::array<bool, kScreenRows> row_known_{};
  bool screen_known_ = false;
  Pen pen_;
  std::optional<LineMove> last_move_;
  // Strings made from the capabilities' formats, by format and parameters:
  // the cheapest move is chosen among several at every refresh, and making
  // one with tiparm costs more than the rest of the choice.
  mutable std::map<std::tuple<const std::string*, int, int>, std::string> parametrised_;
};

}  // namespace ph
