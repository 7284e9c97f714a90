/*
 * Turns a book into a static web site, handed file by file to a SiteSink, with WriteSite as the
 * way in. Style, ColourClasses and the script's paint share one scheme of class names, f and a
 * number for the text colour, b and a number for the background, so a change to one needs the
 * others. Chapter text is streamed in chunks, while the menu page is built whole from a
 * MenuScreen. The class on the body element decides which half of the script runs: page brings the
 * chapter keys, anything else the menu keys.
 */
#include "booktools/html_site.h"

#include <cstdio>

#include "booktools/markup_text.h"
#include "booktools/menu_screen.h"
#include "core/colour_scheme.h"
#include "core/pc_palette.h"

namespace ph::booktools {
namespace {

// The script has this name written into its Escape key, so a change here needs one there.
constexpr const char* kIndexName = "index.html";
constexpr const char* kStyleName = "style.css";
constexpr const char* kScriptName = "keys.js";
constexpr std::size_t kChunkSize = 256 * 1024;

// The cell grid: a monospaced block of 80 columns that scrolls sideways
// rather than wrap on a narrow window. Rows are whole pixels so that the box
// glyphs of one row meet those of the next.
constexpr const char* kStyleBase = R"(html { background: #000; color: #aaa; }
body { margin: 0; font: 16px/19px "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", Menlo, Consolas, monospace; }
.screen { overflow-x: auto; }
pre { margin: 0; font: inherit; width: 80ch; white-space: pre; }
a { color: inherit; text-decoration: none; }
a:focus { outline: none; }
.sr { position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0); white-space: nowrap; }
.page pre { min-height: calc(24 * 19px); padding-bottom: 19px; }
.status { position: fixed; left: 0; bottom: 0; width: 80ch; max-width: 100%; overflow-x: auto; white-space: pre; }
.status a { text-decoration: underline; }
)";

// The reader's keys. In a chapter: Up and Down a line, Page Up and Page Down
// 23 lines, Home and End, Esc back to the menu, F3 to F10 (and Left, Right)
// the page and status colours. In the menu: Up and Down move the bar.
constexpr const char* kScript = R"(// The keys of the reader, for the pages of this site.
"use strict";
(function () {
  var body = document.body;
  function wrap(n) { return n > 15 ? 0 : n < 0 ? 15 : n; }
  function chapterKeys() {
    var text = document.getElementById("text");
    var status = document.getElementById("status");
    var colours = body.dataset.colours.split(" ").map(Number);  // text fore, back, bar fore, back
    function row() { return parseFloat(getComputedStyle(text).lineHeight); }
    function paint() {
      text.className = "f" + colours[0] + " b" + (colours[1] & 7);
      status.className = "status f" + colours[2] + " b" + (colours[3] & 7);
    }
    var moves = {
      ArrowUp: function () { scrollBy(0, -row()); },
      ArrowDown: function () { scrollBy(0, row()); },
      PageUp: function () { scrollBy(0, -23 * row()); },
      PageDown: function () { scrollBy(0, 23 * row()); },
      Home: function () { scrollTo(0, 0); },
      End: function () { scrollTo(0, document.documentElement.scrollHeight); },
      Escape: function () { location.href = "index.html"; }
    };
    var colourKeys = { ArrowLeft: [1, -1], F3: [1, -1], ArrowRight: [1, 1], F4: [1, 1], F5: [0, -1], F6: [0, 1],
                       F7: [3, -1], F8: [3, 1], F9: [2, -1], F10: [2, 1] };
    addEventListener("keydown", function (event) {
      if (event.altKey || event.ctrlKey || event.metaKey) return;
      var change = colourKeys[event.key];
      if (change) {
        colours[change[0]] = wrap(colours[change[0]] + change[1]);
        paint();
      } else if (moves[event.key]) {
        moves[event.key]();
      } else {
        return;
      }
      event.preventDefault();
    });
  }
  function menuKeys() {
    var entries = Array.prototype.slice.call(document.querySelectorAll("nav a"));
    if (entries.length === 0) return;
    var choice = 0;
    function choose(n) {
      entries[choice].classList.remove("bar");
      choice = (n + entries.length) % entries.length;
      entries[choice].classList.add("bar");
      entries[choice].focus();
    }
    entries.forEach(function (entry, n) { entry.addEventListener("focus", function () { if (n !== choice) choose(n); }); });
    var moves = { ArrowUp: -1, ArrowDown: 1, Home: "first", End: "last" };
    addEventListener("keydown", function (event) {
      var move = moves[event.key];
      if (move === undefined || event.altKey || event.ctrlKey || event.metaKey) return;
      choose(move === "first" ? 0 : move === "last" ? entries.length - 1 : choice + move);
      event.preventDefault();
    });
    choose(0);
  }
  if (body.classList.contains("page")) chapterKeys(); else menuKeys();
})();
)";

// Eight bytes hold the hash sign, six digits and the terminator, so rgb must fit in 24 bits or its
// last digits are cut off. 0x00AA55 gives #00aa55, with the leading zeros kept.
std::string Hex(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb));
  return text;
}

std::string Style() {
  std::string css = kStyleBase;
  for (int c = 0; c < kPcColours; ++c) {
    const std::string n = std::to_string(c);
    css += ".f" + n + " { color: " + Hex(kPcPaletteRgb[static_cast<std::size_t>(c)]) + "; }\n";
    // Backgrounds stop at 7, which is why the script masks its background number with 7 before it
    // picks a class.
    if (c < 8) css += ".b" + n + " { background: " + Hex(kPcPaletteRgb[static_cast<std::size_t>(c)]) + "; }\n";
  }
  const ColourScheme& s = kDefaultColours;
  // The bar has to recolour the spans inside the link, as each carries colour classes of its own;
  // this selector is more specific than a single class and so wins over them.
  css += "nav a.bar span, nav a:focus span { color: " + Hex(kPcPaletteRgb[static_cast<std::size_t>(s.BarFore & 15)]) +
         "; background: " + Hex(kPcPaletteRgb[static_cast<std::size_t>(s.BarBack & 7)]) + "; }\n";
  return css;
}

std::string ColourClasses(CellAttribute a) {
  return "f" + std::to_string(a.Fore()) + " b" + std::to_string(a.Back());
}

// The title goes in as it is, so it must already be markup. body_data is empty or starts with a
// space, as it follows the class attribute directly. With defer the script waits until the page is
// parsed, which it needs to find its elements.
std::string Head(const std::string& lang, const std::string& title, const char* body_class, const std::string& body_data) {
  return "<!DOCTYPE html>\n<html lang=\"" + lang + "\">\n<head>\n<meta charset=\"utf-8\">\n" +
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" + title +
         "</title>\n<link rel=\"stylesheet\" href=\"" + kStyleName + "\">\n<script src=\"" + kScriptName +
         "\" defer></script>\n</head>\n<body class=\"" + body_class + "\"" + body_data + ">\n";
}

// The first title line that is not blank names the book.
std::string BookTitle(const PublishedBook& book, const MarkupText& markup) {
  for (const std::string& line : book.titles) {
    if (std::string_view text = Trimmed(line); !text.empty()) return markup.Of(text);
  }
  return "Book";
}

// Every title line that is not blank, one to a line.
std::string TitleHeading(const PublishedBook& book, const MarkupText& markup) {
  std::string heading;
  for (const std::string& line : book.titles) {
    std::string_view text = Trimmed(line);
    if (text.empty()) continue;
    if (!heading.empty()) heading += "<br>";
    markup.Append(heading, text);
  }
  return heading.empty() ? "Book" : heading;
}

// Returns markup, ready for a title or a heading; a blank name at index 0 becomes Chapter 1.
std::string ChapterName(const PublishedBook& book, std::size_t index, const MarkupText& markup) {
  std::string_view name = Trimmed(book.chapters[index].name);
  return name.empty() ? "Chapter " + std::to_string(index + 1) : markup.Of(name);
}

// One row of the menu screen: runs of cells of one colour, an entry's cells
// inside its link. Cells outside the links are pictures of the screen and
// hidden from screen readers, which get the heading and the links.
void AppendMenuRow(std::string& html, const MenuScreen& screen, int row, const MarkupText& markup) {
  // Cuts the row twice: into stretches that belong to one chapter, then each stretch into runs of
  // one colour. If columns 11 to 70 belong to chapter 3 and the rest to no entry, the row becomes
  // three stretches with a link around the middle one. Columns count from 1, and end is one past
  // the stretch.
  int column = 1;
  while (column <= kScreenColumns) {
    const int chapter = screen.At(column, row).chapter;
    // The cell at column matches itself, so end moves on by at least one and the outer loop cannot
    // stall. The bound is tested before At, so no cell past the last column is read.
    int end = column;
    while (end <= kScreenColumns && screen.At(end, row).chapter == chapter) ++end;
    if (chapter > 0) {
      // Chapters count from 1 on the screen but from 0 in page names. The first entry carries the
      // bar in the page itself, so it shows without the script, which starts from the same entry.
      html += "<a href=\"" + ChapterPageName(static_cast<std::size_t>(chapter - 1)) + "\"" +
              (chapter == 1 ? " class=\"bar\"" : "") + ">";
    }
    // There is no step here because the inner loop moves run past at least one cell each time.
    for (int run = column; run < end;) {
      const CellAttribute attribute = screen.At(run, row).attribute;
      std::string glyphs;
      for (; run < end && screen.At(run, row).attribute == attribute; ++run)
        glyphs.push_back(static_cast<char>(screen.At(run, row).glyph));
      html += "<span class=\"" + ColourClasses(attribute) + "\"" + (chapter > 0 ? "" : " aria-hidden=\"true\"") + ">";
      markup.Append(html, glyphs);
      html += "</span>";
    }
    if (chapter > 0) html += "</a>";
    column = end;
  }
  html += "\n";
}

std::string IndexPage(const PublishedBook& book, const std::string& lang, const MarkupText& markup) {
  const std::string title = BookTitle(book, markup);
  std::string html = Head(lang, title, "menu", "");
  html += "<h1 class=\"sr\">" + TitleHeading(book, markup) + "</h1>\n<nav class=\"screen\" aria-label=\"Chapters\">\n<pre>";
  const MenuScreen screen(book);
  for (int row = 1; row <= kScreenRows; ++row) AppendMenuRow(html, screen, row, markup);
  html += "</pre>\n</nav>\n</body>\n</html>\n";
  return html;
}

void WriteChapterPage(const PublishedBook& book, const std::string& lang, std::size_t index,
                      const ChapterReader& chapters, const MarkupText& markup, SiteSink& sink) {
  const ColourScheme& s = kDefaultColours;
  const std::string name = ChapterName(book, index, markup);
  // The script reads these by position: text fore, text back, bar fore, bar back. The same values
  // go into the classes below, so the page has its colours before a key changes them.
  const std::string data = " data-colours=\"" + std::to_string(s.TextFore) + " " + std::to_string(s.TextBack) + " " +
                           std::to_string(s.BarFore) + " " + std::to_string(s.BarBack) + "\"";
  std::string html = Head(lang, name + " - " + BookTitle(book, markup), "page", data);
  html += "<h1 class=\"sr\">" + name + "</h1>\n<main class=\"screen\">\n<pre id=\"text\" class=\"" +
          ColourClasses(CellAttribute::Of(s.TextFore, s.TextBack)) +
          "\">\n";  // a line end straight after <pre> is not part of its text, so a first empty line stays
  sink.Begin(ChapterPageName(index));
  // Fits a buffer just below the chunk size plus a line of 80 characters and its line end; a
  // longer line only makes the string grow.
  html.reserve(kChunkSize + 80 * MarkupText::kMaxBytes + 1);
  chapters(index, [&](std::string_view line) {
    markup.Append(html, line);
    html.push_back('\n');
    if (html.size() >= kChunkSize) {
      sink.Add(html);
      html.clear();
    }
  });
  html += "</pre>\n</main>\n<nav id=\"status\" class=\"status " +
          ColourClasses(CellAttribute::Of(s.BarFore, s.BarBack)) + "\" aria-label=\"Book\">";
  html += std::string("  Use arrows &amp; Page keys. [Esc] <a href=\"") + kIndexName + "\">Menu</a>";
  // The test also guards the subtraction, since index is unsigned and would wrap below 0. Of three
  // chapters, the first page has only Next, the second both links and the last only Previous.
  if (index > 0) html += "  <a href=\"" + ChapterPageName(index - 1) + "\" rel=\"prev\">Previous</a>";
  if (index + 1 < book.chapters.size()) html += "  <a href=\"" + ChapterPageName(index + 1) + "\" rel=\"next\">Next</a>";
  html += "  </nav>\n</body>\n</html>\n";
  sink.Add(html);
  sink.End();
}

void WriteFile(SiteSink& sink, const std::string& name, std::string_view bytes) {
  sink.Begin(name);
  sink.Add(bytes);
  sink.End();
}

}  // namespace

// Chapter files and the links to them both take their names from here, so they agree.
std::string ChapterPageName(std::size_t index) { return ChapterFileName(index, "html"); }

void WriteSite(const PublishedBook& book, const std::string& lang, const ChapterReader& chapters, SiteSink& sink) {
  const MarkupText markup;
  WriteFile(sink, kStyleName, Style());
  WriteFile(sink, kScriptName, kScript);
  for (std::size_t i = 0; i < book.chapters.size(); ++i) WriteChapterPage(book, lang, i, chapters, markup, sink);
  // Comes last, so that the pages it links to are already written; if the reader or the sink
  // throws on the way, no index page is started.
  WriteFile(sink, kIndexName, IndexPage(book, lang, markup));
}

}  // namespace ph::booktools
