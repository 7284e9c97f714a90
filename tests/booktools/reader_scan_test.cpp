#include "booktools/reader_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "booktools/book_files.h"
#include "text/text_file.h"

namespace ph::booktools {
namespace {

constexpr std::size_t kKeepAll = 1 << 20;

void ScanInChunks(ReaderScan& scan, const std::string& bytes, std::size_t chunk) {
  for (std::size_t i = 0; i < bytes.size(); i += chunk) scan.Feed(std::string_view(bytes).substr(i, chunk));
  scan.Finish();
}

// The lines as the reader's own line reader gives them, cut to 255 bytes.
std::vector<std::string> ReaderLines(const test::Files& files, const std::string& bytes) {
  std::string path = files.Write("chapter.txt", bytes);
  TextFile file;
  EXPECT_EQ(file.Open(path, true), 0);
  std::vector<std::string> lines;
  std::uint8_t line[ReaderScan::kKeptBytes];
  while (!file.Eof()) {
    std::size_t n = file.ReadLine(line, sizeof line);
    lines.emplace_back(reinterpret_cast<const char*>(line), n);
  }
  return lines;
}

std::string RandomText(std::mt19937& random, std::size_t size) {
  // Mostly text, with every byte the scan looks at: CR, LF, tab, Ctrl-Z
  // (rarely), code page and UTF-8 bytes.
  static const std::vector<std::string> pieces = {"word ", "a", "  ", "\r\n", "\r", "\n", "\t", "\xc3\xa9",
                                                  "\xe2\x80\x94", "\x82", "\xc9\xcd", "\xe2\x82", std::string(90, 'x')};
  std::string text;
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  while (text.size() < size) {
    text += pieces[pick(random)];
    if (random() % 5000 == 0) text += '\x1a';
  }
  return text;
}

TEST(ReaderScan, SeesTheLinesTheReaderReads) {
  test::Files files;
  std::mt19937 random(7);
  std::vector<std::string> inputs = {"", "a", "a\r", "a\r\n", "a\n", "\r\n\r\n", "one\rtwo\nthree\r\n\nfour",
                                     "x\x1ay\r\n", "\x1a", "ab\r\n\x1a\r\n", std::string(300, 'y') + "\r\nz"};
  for (int i = 0; i < 30; ++i) inputs.push_back(RandomText(random, 50 + random() % 3000));
  for (const std::string& input : inputs) {
    std::vector<std::string> expected = ReaderLines(files, input);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{100000}}) {
      ReaderScan scan(kKeepAll, 80);
      ScanInChunks(scan, input, chunk);
      ASSERT_EQ(scan.lines, static_cast<std::int64_t>(expected.size())) << testing::PrintToString(input);
      for (std::size_t l = 0; l < expected.size(); ++l) {
        std::string head = l < scan.kept.size() ? scan.kept[l].head : "";
        ASSERT_EQ(head, expected[l]) << "line " << l + 1 << " of " << testing::PrintToString(input);
      }
    }
  }
}

// The block paths (nothing kept), fed `chunk` bytes at a time, and the
// byte-by-byte path agree on every count.
void ExpectBlockPathsAgree(const std::string& text, std::size_t chunk) {
  auto tally = [](const Tally& t) { return std::make_pair(t.count, t.first_line); };
  ReaderScan slow(kKeepAll, 80), fast(0, 80);
  ScanInChunks(slow, text, 4096);
  ScanInChunks(fast, text, chunk);
  EXPECT_EQ(fast.lines, slow.lines);
  EXPECT_EQ(tally(fast.crlf_ends), tally(slow.crlf_ends));
  EXPECT_EQ(tally(fast.cr_ends), tally(slow.cr_ends));
  EXPECT_EQ(tally(fast.lone_lfs), tally(slow.lone_lfs));
  EXPECT_EQ(tally(fast.tabs), tally(slow.tabs));
  EXPECT_EQ(tally(fast.long_lines), tally(slow.long_lines));
  EXPECT_EQ(tally(fast.utf8_sequences), tally(slow.utf8_sequences));
  EXPECT_EQ(fast.first_utf8, slow.first_utf8);
  EXPECT_EQ(fast.invalid_utf8_bytes, slow.invalid_utf8_bytes);
  EXPECT_EQ(fast.ctrl_z_line, slow.ctrl_z_line);
  EXPECT_EQ(fast.text_after_ctrl_z, slow.text_after_ctrl_z);
}

TEST(ReaderScan, FastAndByteByBytePathsAgree) {
  std::mt19937 random(11);
  for (int i = 0; i < 60; ++i) {
    std::string text = RandomText(random, 1000 + random() % 200000);
    if (i % 3 != 2) {
      // Blocks that the fast loop takes: no tab, Ctrl-Z or lone LF; plain
      // ASCII, or code page text whose bytes above 127 cannot be UTF-8.
      for (std::size_t k = 0; k < text.size(); ++k) {
        auto c = static_cast<unsigned char>(text[k]);
        bool lone_lf = c == '\n' && (k == 0 || text[k - 1] != '\r');
        if (c == '\t' || c == 26 || lone_lf || (i % 3 == 0 && c >= 0x80) || c >= 0xC0) text[k] = 'q';
      }
      if (i % 2 == 0) text.insert(text.size() / 2, "\rx\r\n");
    }
    SCOPED_TRACE(i);
    ExpectBlockPathsAgree(text, 65536 + 13);
  }
}

// Lines far longer than what is kept of them, the first ones kept: past the
// kept bytes the scan goes the block way, and still counts everything in
// them, up to where they end, at any chunk size.
TEST(ReaderScan, LongKeptLinesAreCountedAsLinesThatAreNotKept) {
  std::mt19937 random(17);
  static const std::vector<std::string> odd = {"\t", "\n", "\xc3\xa9", "\xe2\x80\x94", "\x82", "\xc9\xcd", "\xe2\x82"};
  for (int i = 0; i < 12; ++i) {
    std::string text;
    for (int line = 0; line < 4; ++line) {
      std::string body(300 + random() % 5000, 'a');
      for (int k = 0; k < 6; ++k) body.insert(random() % body.size(), odd[random() % odd.size()]);
      text += body + (line % 2 == 0 ? "\r\n" : "\r");
    }
    if (i % 3 == 0) text.insert(text.size() / 2 + random() % 100, "\x1a");
    for (std::size_t chunk : {std::size_t{1}, std::size_t{63}, std::size_t{4096}}) {
      SCOPED_TRACE(testing::Message() << i << " chunk " << chunk);
      ReaderScan kept(2, 80);
      ScanInChunks(kept, text, chunk);
      ReaderScan plain(0, 80);
      ScanInChunks(plain, text, 100000);
      EXPECT_EQ(kept.lines, plain.lines);
      EXPECT_EQ(kept.lone_lfs.count, plain.lone_lfs.count);
      EXPECT_EQ(kept.tabs.count, plain.tabs.count);
      EXPECT_EQ(kept.utf8_sequences.count, plain.utf8_sequences.count);
      EXPECT_EQ(kept.invalid_utf8_bytes, plain.invalid_utf8_bytes);
      EXPECT_EQ(kept.ctrl_z_line, plain.ctrl_z_line);
      ASSERT_EQ(kept.kept.size(), std::min<std::size_t>(2, static_cast<std::size_t>(kept.lines)));
      for (const ReaderScan::KeptLine& line : kept.kept) EXPECT_EQ(line.head.size(), ReaderScan::kKeptBytes);
    }
  }
}

// Ordinary CR LF prose, where most blocks go the plainest way, with now and
// then something that does not: each kind of byte the scan looks at, at any
// place and at the ends of blocks, and lines of 80, 81 and more characters.
TEST(ReaderScan, PlainProseAgreesWithTheByteByBytePath) {
  std::mt19937 random(13);
  static const std::vector<std::string> odd = {"\t",   "\r",       "\n",      "\xc3\xa9", "\xe2\x80\x94", "\x82",
                                               "\xc9", "\xc9\xcd", "\x0c",     "\xe2\x82", "\r\n\r\n",      "\x1a"};
  for (int i = 0; i < 40; ++i) {
    std::string text;
    while (text.size() < 20000 + random() % 100000) {
      std::size_t length = random() % 8 == 0 ? 80 + random() % 3 : random() % 30 == 0 ? 200 : 40 + random() % 40;
      for (std::size_t k = 0; k < length; ++k) text += random() % 7 == 0 ? ' ' : static_cast<char>('a' + random() % 26);
      text += "\r\n";
    }
    if (i % 4 == 3) {  // plain to the end, where a CR alone ends the last block
      text.resize(text.size() / 64 * 64);
      text.replace(text.size() - 2, 2, "x\r");
      SCOPED_TRACE(i);
      ExpectBlockPathsAgree(text, 65536);
      continue;
    }
    // From the end back, so that a place at the end of a block stays there.
    for (std::size_t at = text.size() - random() % 3000; at > 64 * 64; at -= 64 * (1 + random() % 60)) {
      const std::string& piece = odd[random() % (i % 10 == 9 ? odd.size() : odd.size() - 1)];  // Ctrl-Z rarely
      std::size_t place = random() % 2 == 0 ? at : at / 64 * 64 - (random() % 2 == 0 ? piece.size() : 1);
      text.insert(place, piece);
    }
    SCOPED_TRACE(i);
    ExpectBlockPathsAgree(text, i % 2 == 0 ? 65536 : 64 * (1 + random() % 40) + random() % 64);
  }
}

TEST(ReaderScan, CountsWhatWillShowDifferently) {
  std::string text = "plain\r\n"                       // 1
                     "caf\xc3\xa9\tand \xe2\x80\x94\r\n"  // 2: two UTF-8 sequences and a tab
                     "lone\nfeed\r"                     // 3: a lone LF, a CR alone
                     + std::string(81, 'w') + "\r\n"    // 4: 81 characters
                     + std::string(80, 'v') + "\r\n"    // 5: exactly 80
                     "\x82\xc9\xcd\r\n"                 // 6: code page bytes, not UTF-8
                     "end\x1a after";
  ReaderScan scan(0, 80);
  ScanInChunks(scan, text, 64);
  EXPECT_EQ(scan.lines, 7);
  EXPECT_EQ(scan.crlf_ends.count, 5);
  EXPECT_EQ(scan.cr_ends.count, 1);
  EXPECT_EQ(scan.cr_ends.first_line, 3);
  EXPECT_EQ(scan.lone_lfs.first_line, 3);
  EXPECT_EQ(scan.tabs.count, 1);
  EXPECT_EQ(scan.tabs.first_line, 2);
  EXPECT_EQ(scan.long_lines.count, 1);
  EXPECT_EQ(scan.long_lines.first_line, 4);
  EXPECT_EQ(scan.utf8_sequences.count, 2);
  EXPECT_EQ(scan.utf8_sequences.first_line, 2);
  EXPECT_EQ(scan.first_utf8, "\xc3\xa9");
  // 0x82; 0xC9, which 0xCD cannot follow; 0xCD, a lead byte cut short by the CR.
  EXPECT_EQ(scan.invalid_utf8_bytes, 3);
  EXPECT_EQ(scan.ctrl_z_line, 7);
  EXPECT_TRUE(scan.text_after_ctrl_z);
}

TEST(ReaderScan, ACtrlZAtTheVeryEndHidesNothing) {
  for (std::string text : {"text\r\n\x1a", "text\r\n\x1a\x1a\x1a", "text\x1a"}) {
    ReaderScan scan(0, 80);
    ScanInChunks(scan, text, 3);
    EXPECT_GT(scan.ctrl_z_line, 0);
    EXPECT_FALSE(scan.text_after_ctrl_z) << testing::PrintToString(text);
    EXPECT_EQ(scan.lines, 1);
  }
}

}  // namespace
}  // namespace ph::booktools
