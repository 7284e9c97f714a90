// The screen writer: whatever the screens it is given, a model terminal fed
// its bytes shows exactly them, on terminals rich and poor; and a one-line
// scroll costs what it should.
#include "devices/terminal/screen_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "devices/model_terminal.h"

namespace ph {
namespace {

using testing::ModelTerminal;

TerminalCapabilities XtermCaps() {
  TerminalCapabilities c;
  c.cup = "\033[%i%p1%d;%p2%dH";
  c.home = "\033[H";
  c.cr = "\r";
  c.cud1 = "\n";
  c.cuf = "\033[%p1%dC";
  c.cuf1 = "\033[C";
  c.cub = "\033[%p1%dD";
  c.cub1 = "\b";
  c.hpa = "\033[%i%p1%dG";
  c.vpa = "\033[%i%p1%dd";
  c.clear = "\033[H\033[2J";
  c.el = "\033[K";
  c.dl = "\033[%p1%dM";
  c.dl1 = "\033[M";
  c.il = "\033[%p1%dL";
  c.il1 = "\033[L";
  c.csr = "\033[%i%p1%d;%p2%dr";
  c.ind = "\n";
  c.indn = "\033[%p1%dS";
  c.ri = "\033M";
  c.sgr0 = "\033(B\033[m";
  c.bold = "\033[1m";
  c.blink = "\033[5m";
  c.rev = "\033[7m";
  c.setaf = "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  c.setab = "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  c.smacs = "\033(0";
  c.rmacs = "\033(B";
  c.smam = "\033[?7h";
  c.rmam = "\033[?7l";
  c.ich = "\033[%p1%d@";
  c.am = c.xenl = c.msgr = c.bce = true;
  return c;
}

// A VT100: a scroll region but no line delete or insert, no colours.
TerminalCapabilities Vt100Caps() {
  TerminalCapabilities c = XtermCaps();
  c.dl = c.dl1 = c.il = c.il1 = c.indn = c.hpa = c.vpa = c.cuf = c.cub = c.ich = "";
  c.setaf = c.setab = "";
  c.sgr0 = "\033[m\017";
  c.smacs = "\016";
  c.rmacs = "\017";
  c.clear = "\033[H\033[J";
  c.bce = false;
  return c;
}

// Cursor addressing and nothing else to move with; eight colours; no move
// in bold or reverse.
TerminalCapabilities BareCaps() {
  TerminalCapabilities c;
  c.cup = "\033[%i%p1%d;%p2%dH";
  c.sgr0 = "\033[m";
  c.bold = "\033[1m";
  c.blink = "\033[5m";
  c.rev = "\033[7m";
  c.setaf = "\033[3%p1%dm";
  c.setab = "\033[4%p1%dm";
  c.am = c.xenl = true;
  return c;
}

// Wraps as soon as the last column is written (no xenl): the bottom-right
// cell is put in place by inserting a character, or with wrapping off.
TerminalCapabilities EagerWrapInsertCaps() {
  TerminalCapabilities c = BareCaps();
  c.dl = "\033[%p1%dM";
  c.il = "\033[%p1%dL";
  c.ich = "\033[%p1%d@";
  c.cub1 = "\b";
  c.xenl = false;
  c.msgr = true;
  return c;
}

TerminalCapabilities EagerWrapMarginCaps() {
  TerminalCapabilities c = EagerWrapInsertCaps();
  c.ich = "";
  c.smir = c.rmir = "";
  c.smam = "\033[?7h";
  c.rmam = "\033[?7l";
  return c;
}

// The VT100 letters in the alternate set, or plain letters for a terminal
// without one.
LineSet VtLines(bool alternate = true) {
  LineSet lines{};
  for (int c = 0; c < 128; ++c)
    lines[static_cast<std::size_t>(c)] = {static_cast<char>(c), alternate && c >= '`' && c <= '~'};
  return lines;
}

struct Terminal {
  const char* name;
  TerminalCapabilities caps;
  ColourDepth depth;
  bool utf8;
  int rows;
  int columns;
  bool bce;
};

const Terminal kTerminals[] = {
    {"xterm", XtermCaps(), ColourDepth::kSixteen, true, 25, 80, true},
    {"xterm-larger", XtermCaps(), ColourDepth::kSixteen, true, 28, 90, true},
    {"vt100", Vt100Caps(), ColourDepth::kNone, false, 25, 80, false},
    {"bare", BareCaps(), ColourDepth::kEight, false, 25, 80, false},
    {"eager-wrap-insert", EagerWrapInsertCaps(), ColourDepth::kEight, true, 25, 80, false},
    {"eager-wrap-margin", EagerWrapMarginCaps(), ColourDepth::kEight, true, 25, 80, false},
};

constexpr std::uint8_t kCharacters[] = {'a', 'b', 'Z', ' ', ' ', 0, 255, 196, 179, 201, 219, 176, 1, 7, 127, 130};
constexpr std::uint8_t kAttributes[] = {0x07, 0x07, 0x1F, 0x70, 0xF0, 0x4E, 0x0F, 0x8C, 0x71, 0x00};

class RandomScreens {
 public:
  explicit RandomScreens(unsigned seed) : random_(seed) {}
  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  std::uint8_t Pick(const auto& table) { return table[static_cast<std::size_t>(Below(std::size(table)))]; }

  void FillRow(ScreenMemory& m, int row) {
    const std::uint8_t attribute = Pick(kAttributes);
    for (int x = 0; x < kScreenColumns; ++x) Put(m, row, x, Pick(kCharacters), Below(4) ? attribute : Pick(kAttributes));
  }
  static void Put(ScreenMemory& m, int row, int x, std::uint8_t c, std::uint8_t a) {
    m[static_cast<std::size_t>((row * kScreenColumns + x) * 2)] = c;
    m[static_cast<std::size_t>((row * kScreenColumns + x) * 2 + 1)] = a;
  }

  // One of the changes a program makes: a block of rows scrolled either
  // way with new rows coming in, a span rewritten, a span recoloured, a
  // row's end blanked.
  void Change(ScreenMemory& m) {
    switch (Below(5)) {
      case 0: {
        const int first = Below(3) ? 0 : Below(kScreenRows - 1);
        const int last = Below(2) ? kScreenRows - 2 : first + 1 + Below(kScreenRows - 1 - first);
        const int size = last - first + 1;
        const int shift = 1 + Below(size - 1 > 0 ? size - 1 : 1);
        const bool up = Below(2);
        const auto row_bytes = static_cast<std::size_t>(kScreenColumns * 2);
        const auto kept = static_cast<std::size_t>(size - shift) * row_bytes;
        std::uint8_t* base = &m[static_cast<std::size_t>(first) * row_bytes];
        if (up) std::memmove(base, base + shift * row_bytes, kept);
        else std::memmove(base + shift * row_bytes, base, kept);
        for (int k = 0; k < shift; ++k) FillRow(m, up ? last - k : first + k);
        break;
      }
      case 1:
      case 2: {
        const int row = Below(kScreenRows);
        const int from = Below(kScreenColumns);
        const int to = from + Below(kScreenColumns - from) + 1;
        const std::uint8_t attribute = Pick(kAttributes);
        for (int x = from; x < to; ++x) Put(m, row, x, Pick(kCharacters), attribute);
        break;
      }
      case 3: {
        const int row = Below(kScreenRows);
        const std::uint8_t attribute = Pick(kAttributes);
        for (int x = Below(kScreenColumns); x < kScreenColumns; ++x) Put(m, row, x, Below(2) ? ' ' : 0, attribute);
        break;
      }
      default: {
        const int row = Below(kScreenRows);
        const std::uint8_t attribute = Pick(kAttributes);
        for (int x = Below(kScreenColumns); x < kScreenColumns; ++x)
          m[static_cast<std::size_t>((row * kScreenColumns + x) * 2 + 1)] = attribute;
      }
    }
  }

 private:
  std::mt19937 random_;
};

void ExpectShows(const ModelTerminal& model, const CellPainter& painter, const ScreenMemory& m, const Terminal& t,
                 int step) {
  ASSERT_TRUE(model.Unknown().empty()) << t.name << " step " << step << ": " << model.Unknown().front();
  ASSERT_EQ(model.WrapScrolls(), 0) << t.name << " step " << step;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int x = 0; x < kScreenColumns; ++x) {
      const std::uint8_t c = m[static_cast<std::size_t>((row * kScreenColumns + x) * 2)];
      const std::uint8_t a = m[static_cast<std::size_t>((row * kScreenColumns + x) * 2 + 1)];
      const Glyph& glyph = painter.GlyphOf(c);
      const testing::ModelCell& shown = model.At(row, x);
      ASSERT_EQ(shown.glyph, std::string(glyph.bytes.data(), glyph.size))
          << t.name << " step " << step << " cell " << row << "," << x;
      ASSERT_EQ(shown.alternate, glyph.alternate) << t.name << " step " << step << " cell " << row << "," << x;
      // A blank shows only its background (erasing gives it no more).
      const Rendition& look = painter.RenditionOf(a);
      const bool blank = shown.glyph == " " && !glyph.alternate;
      ASSERT_TRUE(blank ? shown.look.back == look.back && shown.look.reverse == look.reverse : shown.look == look)
          << t.name << " step " << step << " cell " << row << "," << x;
    }
  }
  // Beyond the PC screen: blanks in the plain grey on black (or the
  // terminal's own colours on a monochrome one).
  for (int row = 0; row < t.rows; ++row) {
    for (int x = row < kScreenRows ? kScreenColumns : 0; x < t.columns; ++x) {
      ASSERT_EQ(model.At(row, x).glyph, " ") << t.name << " outside " << row << "," << x;
      ASSERT_EQ(model.At(row, x).look.back, painter.RenditionOf(0x07).back) << t.name << " outside " << row << "," << x;
    }
  }
}

// A screen writer and the model of the terminal it writes to.
struct WriterRig {
  explicit WriterRig(const Terminal& t)
      : painter(t.depth, t.utf8, VtLines(!t.caps.smacs.empty())),
        writer(t.caps, painter),
        model(t.rows, t.columns, t.caps.am, t.caps.xenl, t.bce) {
    writer.SetSize(t.rows, t.columns);
  }
  const CellPainter painter;
  ScreenWriter writer;
  ModelTerminal model;
};

TEST(ScreenWriter, ModelTerminalShowsEveryScreen) {
  for (const Terminal& t : kTerminals) {
    WriterRig rig(t);
    const CellPainter& painter = rig.painter;
    ScreenWriter& writer = rig.writer;
    ModelTerminal& model = rig.model;
    RandomScreens random(20240611);
    ScreenMemory memory{};
    for (int row = 0; row < kScreenRows; ++row) random.FillRow(memory, row);
    std::string out;
    for (int step = 0; step < 1500; ++step) {
      if (step % 500 == 250) writer.Forget();  // as after a resume
      out.clear();
      writer.Update(memory, out);
      const bool place_cursor = random.Below(3) == 0;
      const ScreenPlace place{random.Below(kScreenRows), random.Below(kScreenColumns)};
      if (place_cursor) writer.PlaceCursor(place, out);
      model.Feed(out);
      ExpectShows(model, painter, memory, t, step);
      if (HasFatalFailure()) {
        std::string sent;  // the refresh's bytes, escapes made visible
        for (char ch : out) sent += ch == '\033' ? std::string("^[") : std::string(1, ch);
        ADD_FAILURE() << "the last refresh sent: " << sent;
        return;
      }
      if (place_cursor) {
        ASSERT_EQ(model.Row(), place.row) << t.name << " step " << step;
        ASSERT_EQ(model.Column(), place.column) << t.name << " step " << step;
        ASSERT_FALSE(model.WrapPending()) << t.name << " step " << step;
      }
      for (int k = random.Below(3); k >= 0; --k) random.Change(memory);
    }
  }
}

// The viewer's page: 24 rows of bright white on blue, the status line in
// black on grey. What a line forward and a line back send.
TEST(ScreenWriter, OneLineScrollBytes) {
  const CellPainter painter(ColourDepth::kSixteen, true, VtLines());
  ScreenWriter writer(XtermCaps(), painter);
  auto line = [](int n) {
    std::string text = "line " + std::to_string(n) + " ";
    while (text.size() < kScreenColumns) text += static_cast<char>('a' + text.size() % 26);
    return text;
  };
  ScreenMemory memory{};
  auto show_from = [&](int top) {
    for (int row = 0; row < kScreenRows - 1; ++row)
      for (int x = 0; x < kScreenColumns; ++x)
        RandomScreens::Put(memory, row, x, static_cast<std::uint8_t>(line(top + row)[static_cast<std::size_t>(x)]),
                           0x1F);
    for (int x = 0; x < kScreenColumns; ++x) RandomScreens::Put(memory, kScreenRows - 1, x, 'S', 0x70);
  };
  std::string out;
  show_from(1);
  writer.Update(memory, out);
  struct Case {
    const char* key;
    int top;
    std::string bytes;
  };
  const Case cases[] = {
      {"first Down", 2, "\033[H\033[M\033[24d\033[L\033[97m\033[44m" + line(25)},
      {"Down", 3, "\033[H\033[M\033[24d\033[L" + line(26)},
      {"Up", 2, "\033[24;1H\033[M\033[H\033[L" + line(2)},
      {"Up again", 1, "\033[24;1H\033[M\033[H\033[L" + line(1)},
  };
  for (const Case& c : cases) {
    show_from(c.top);
    out.clear();
    writer.Update(memory, out);
    EXPECT_EQ(out, c.bytes) << c.key;
  }
}

// Moves of blocks that share their first row and distance, each from the
// same cursor place: every one is the block's own move, never the last
// one sent again.
TEST(ScreenWriter, EachBlockMovesByItsOwnBytes) {
  for (const Terminal& t : kTerminals) {
    WriterRig rig(t);
    const CellPainter& painter = rig.painter;
    ScreenWriter& writer = rig.writer;
    ModelTerminal& model = rig.model;
    ScreenMemory memory{};
    int next = 0;
    auto fill = [&](int row) {
      for (int x = 0; x < kScreenColumns; ++x)
        RandomScreens::Put(memory, row, x, static_cast<std::uint8_t>('a' + (next + x) % 26), 0x1F);
      ++next;
    };
    for (int row = 0; row < kScreenRows; ++row) fill(row);
    std::string out;
    writer.Update(memory, out);
    writer.PlaceCursor(ScreenPlace{kScreenRows - 1, 0}, out);
    model.Feed(out);
    for (const int last : {23, 11, 23, 5, 5, 24}) {
      const auto row_bytes = static_cast<std::size_t>(kScreenColumns * 2);
      std::memmove(&memory[0], &memory[row_bytes], static_cast<std::size_t>(last) * row_bytes);
      fill(last);
      out.clear();
      writer.Update(memory, out);
      writer.PlaceCursor(ScreenPlace{kScreenRows - 1, 0}, out);
      model.Feed(out);
      ExpectShows(model, painter, memory, t, last);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace ph
