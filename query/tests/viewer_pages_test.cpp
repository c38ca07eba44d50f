// The viewer's page engine: line splitting, word wrap, the page table and
// moving across page borders, on real files opened through the DOS layer.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/file.h"
#include "query/viewer.h"

namespace {

namespace fs = std::filesystem;

bool g_word_chars[256];

const bool* word_chars() {
  for (int c = 0; c < 256; ++c)
    g_word_chars[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return g_word_chars;
}

std::string temp_path(const std::string& name) {
  fs::path dir = fs::path(CORVEL_TEST_TMP) / "viewer_pages";
  fs::create_directories(dir);
  return (dir / name).string();
}

std::string write_file(const std::string& name, const std::string& bytes) {
  std::string p = temp_path(name);
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

// A viewer opened on a file, as view_file sets it up.
struct viewer {
  view_text v;
  explicit viewer(const std::string& path, int rows = 21, int cols = 80, bool wrap = false) {
    v.handle = dos::open(path, dos::open_mode::read);
    EXPECT_GE(v.handle, 0);
    v.file_length = dos::file_length(v.handle);
    v.text_rows = rows;
    v.columns = cols;
    v.word_wrap = wrap;
    v.word_chars = word_chars();
    EXPECT_EQ(view_begin(v), 0);
    load_page(v);
  }
  ~viewer() {
    view_release(v);
    dos::close(v.handle);
  }
  // The text of screen row r (empty when the row shows no line).
  std::string row(int r) const {
    int start, len;
    if (!view_line(v, r + v.top_line - view_current(v).first_line, start, len)) return "";
    return std::string(v.text.get() + start, static_cast<std::size_t>(len));
  }
  // Every line of the current page.
  std::vector<std::string> page_lines() const {
    std::vector<std::string> out;
    for (int l = 0; l < v.lines; ++l) {
      int start, len;
      view_line(v, l, start, len);
      out.emplace_back(v.text.get() + start, static_cast<std::size_t>(len));
    }
    return out;
  }
};

std::string numbered_lines(int count, const char* eol) {
  std::string s;
  char buf[32];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(buf, sizeof buf, "line %05d%s", i, eol);
    s += buf;
  }
  return s;
}

std::string numbered(long i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "line %05ld", i);
  return buf;
}

TEST(ViewerPages, CrLfAndLfGiveTheSameLines) {
  viewer lf(write_file("lf.txt", "alpha\nbeta\n\ngamma"));
  viewer crlf(write_file("crlf.txt", "alpha\r\nbeta\r\n\r\ngamma\r\n\x1a"));
  std::vector<std::string> want = {"alpha", "beta", "", "gamma"};
  EXPECT_EQ(lf.page_lines(), want);
  // The final Ctrl+Z leaves an empty last line; it is never shown as a byte.
  std::vector<std::string> got = crlf.page_lines();
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 4), want);
  for (auto& line : got) EXPECT_EQ(line.find('\x1a'), std::string::npos);
  for (auto& line : got) EXPECT_EQ(line.find('\r'), std::string::npos);
}

TEST(ViewerPages, FinalCarriageReturnOrCtrlZIsHidden) {
  viewer cr(write_file("cr.txt", "one\ntwo\r"));
  viewer z(write_file("z.txt", "one\ntwo\x1a"));
  std::vector<std::string> want = {"one", "two"};
  EXPECT_EQ(cr.page_lines(), want);
  EXPECT_EQ(z.page_lines(), want);
}

TEST(ViewerPages, EmptyFileShowsNothingAndFullPercentage) {
  viewer e(write_file("empty.txt", ""));
  EXPECT_EQ(e.v.lines, 0);
  EXPECT_EQ(e.row(0), "");
  EXPECT_EQ(view_percent(e.v), 100);
  view_line_down(e.v);
  view_end(e.v);
  EXPECT_EQ(e.v.top_line, 1);
  EXPECT_FALSE(view_has_next(e.v));
}

// Walks a 3000-line file down and back up one line at a time: every screen
// shows exactly the lines top .. top + rows - 1 with no jump at the borders.
TEST(ViewerPages, CrossesPageBordersLineByLineBothWays) {
  for (const char* eol : {"\n", "\r\n"}) {
    const int count = 3000, rows = 21;
    viewer w(write_file("lines.txt", numbered_lines(count, eol)), rows);
    long last_top = count - rows + 1;
    int pages_seen = 0, last_page = -1;
    for (long top = 1; top <= last_top; ++top) {
      ASSERT_EQ(w.v.top_line, top);
      for (int r = 0; r < rows; ++r) ASSERT_EQ(w.row(r), numbered(top + r)) << "top " << top << " row " << r;
      if (w.v.page != last_page) ++pages_seen, last_page = w.v.page;
      view_line_down(w.v);
    }
    EXPECT_GT(pages_seen, 3);
    EXPECT_EQ(w.v.top_line, last_top);  // Down at the end stays
    EXPECT_EQ(view_percent(w.v), 100);
    for (long top = last_top; top >= 1; --top) {
      ASSERT_EQ(w.v.top_line, top);
      for (int r = 0; r < rows; ++r) ASSERT_EQ(w.row(r), numbered(top + r)) << "up, top " << top;
      view_line_up(w.v);
    }
    EXPECT_EQ(w.v.top_line, 1);
    EXPECT_EQ(w.v.page, 0);
  }
}

TEST(ViewerPages, ScreensPercentageAndEnds) {
  const int count = 3000, rows = 21;
  viewer w(write_file("pct.txt", numbered_lines(count, "\n")), rows);
  EXPECT_LT(view_percent(w.v), 5);
  // PgDn moves rows - 1 lines and reports the end only there.
  int steps = 0, last_pct = 0;
  while (!view_screen_down(w.v)) {
    ++steps;
    ASSERT_EQ(w.row(0), numbered(w.v.top_line));
    int pct = view_percent(w.v);
    ASSERT_GE(pct, last_pct);
    last_pct = pct;
  }
  EXPECT_EQ(steps, (count - rows) / (rows - 1));
  EXPECT_EQ(w.v.top_line, count - rows + 1);
  EXPECT_EQ(w.row(rows - 1), numbered(count));
  EXPECT_EQ(view_percent(w.v), 100);
  EXPECT_TRUE(view_screen_down(w.v));  // again at the end: stays, reported
  EXPECT_EQ(w.v.top_line, count - rows + 1);

  view_home(w.v);
  EXPECT_EQ(w.v.top_line, 1);
  EXPECT_EQ(w.row(0), numbered(1));
  EXPECT_TRUE(view_screen_up(w.v));  // the first screen stays, reported
  EXPECT_EQ(w.v.top_line, 1);

  // End (Ctrl+End) from the start reaches the last screen at 100 %.
  view_end(w.v);
  EXPECT_EQ(w.v.top_line, count - rows + 1);
  EXPECT_EQ(w.row(rows - 1), numbered(count));
  EXPECT_EQ(view_percent(w.v), 100);
  // And PgUp walks back to the start with every screen in order.
  long prev = w.v.top_line;
  while (!view_screen_up(w.v)) {
    ASSERT_EQ(w.v.top_line, prev - (rows - 1));
    ASSERT_EQ(w.row(0), numbered(w.v.top_line));
    prev = w.v.top_line;
  }
  EXPECT_EQ(w.v.top_line, 1);
}

TEST(ViewerPages, WordWrapBreaksAtABlankBeforeTheEdge) {
  // 70 characters, a blank, then a word that would cross column 80.
  std::string first(70, 'a');
  std::string line = first + " " + "bbbbbbbbbbbbbbbbbbbb" + " tail";
  viewer w(write_file("wrap.txt", line + "\n"), 21, 80, true);
  std::vector<std::string> want = {first, "bbbbbbbbbbbbbbbbbbbb tail"};
  EXPECT_EQ(w.page_lines(), want);

  // A word ending exactly at the screen edge moves to the next row.
  std::string edge = std::string(74, 'c') + " " + "ddddd" + " more";  // ddddd ends in column 80
  viewer e(write_file("edge.txt", edge + "\n"), 21, 80, true);
  std::vector<std::string> want_edge = {std::string(74, 'c'), "ddddd more"};
  EXPECT_EQ(e.page_lines(), want_edge);

  // A line of exactly the screen width is not wrapped.
  std::string exact = std::string(40, 'e') + " " + std::string(39, 'f');
  viewer x(write_file("exact.txt", exact + "\n"), 21, 80, true);
  EXPECT_EQ(x.page_lines(), std::vector<std::string>{exact});

  // A long paragraph wraps into several rows, none wider than the screen.
  std::string para;
  for (int i = 0; i < 60; ++i) para += "word" + std::to_string(i) + " ";
  viewer p(write_file("para.txt", para + "\n"), 21, 80, true);
  EXPECT_GT(p.v.lines, 4);
  std::string joined;
  for (auto& l : p.page_lines()) {
    EXPECT_LE(l.size(), 80u);
    joined += l + " ";
  }
  EXPECT_EQ(joined.substr(0, para.size()), para);
}

TEST(ViewerPages, NoBlankInTheLastSixtyColumnsIsNotWrapped) {
  std::string line = std::string(19, 'a') + " " + std::string(100, 'b');
  viewer w(write_file("nowrap.txt", line + "\n"), 21, 80, true);
  ASSERT_EQ(w.v.lines, 1);
  EXPECT_EQ(w.page_lines()[0], line);  // shown cut at the edge; Right shows the rest

  // With the blank at column 21 it wraps there.
  std::string line2 = std::string(20, 'a') + " " + std::string(100, 'b');
  viewer w2(write_file("wrap21.txt", line2 + "\n"), 21, 80, true);
  ASSERT_EQ(w2.v.lines, 2);
  EXPECT_EQ(w2.page_lines()[0], std::string(20, 'a'));
}

TEST(ViewerPages, PunctuationAtTheBreakStaysVisible) {
  std::string line = std::string(78, 'a') + "." + "bbbbbbbbbb";
  viewer w(write_file("punct.txt", line + "\n"), 21, 80, true);
  std::vector<std::string> want = {std::string(78, 'a') + ".", "bbbbbbbbbb"};
  EXPECT_EQ(w.page_lines(), want);
}

TEST(ViewerPages, WithoutWrapLongLinesStayWhole) {
  std::string line = std::string(30, 'a') + " " + std::string(100, 'b');
  viewer w(write_file("long.txt", line + "\n"), 21, 80, false);
  EXPECT_EQ(w.page_lines(), std::vector<std::string>{line});
}

// A line longer than a whole page must not make the viewer read the same
// page for ever: the pages go on after it.
TEST(ViewerPages, LineLongerThanAPageStillReachesTheEnd) {
  std::string s(20000, 'x');
  s += "\nafter\n";
  viewer w(write_file("huge_line.txt", s));
  view_end(w.v);
  EXPECT_FALSE(view_has_next(w.v));
  EXPECT_EQ(view_percent(w.v), 100);
  bool seen_after = false;
  for (int r = 0; r < w.v.text_rows; ++r) seen_after |= w.row(r) == "after";
  EXPECT_TRUE(seen_after);
  EXPECT_LT(w.v.made, 10);
}

// More lines than 16 bits can count, and more pages than the table holds:
// the text ends at the last page the table allows, and the percentage there
// is the true position, not 100.
TEST(ViewerPages, PageTableFullEndsTheTextThere) {
  std::string s(4200000, '\n');
  viewer w(write_file("many_lines.txt", s));
  view_end(w.v);
  EXPECT_EQ(w.v.made, view_max_pages);
  EXPECT_FALSE(view_has_next(w.v));
  EXPECT_GT(w.v.top_line, 65536);
  int pct = view_percent(w.v);
  EXPECT_LT(pct, 100);
  EXPECT_GT(pct, 90);
  long top = w.v.top_line;
  view_line_down(w.v);
  EXPECT_EQ(w.v.top_line, top);
  view_line_up(w.v);
  EXPECT_EQ(w.v.top_line, top - 1);
}

}  // namespace

namespace {

// Random bytes (line ends, NULs, Ctrl+Z, long runs without blanks) with
// random moves, with and without word wrap: the top line stays valid, the
// rows shown are always lines of the page, and walking down line by line and
// back up shows the same rows in reverse.
TEST(ViewerPages, RandomFilesAndMovesKeepTheViewConsistent) {
  std::uint32_t seed = 12345;
  auto rnd = [&](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const char alphabet[] = "abc xyz\r\n\n\n\t.,\x1a";
  for (int round = 0; round < 24; ++round) {
    std::string s;
    std::size_t len = rnd(40000);
    for (std::size_t i = 0; i < len; ++i) {
      std::uint32_t k = rnd(100);
      s += k < 2 ? static_cast<char>(rnd(256)) : alphabet[rnd(sizeof alphabet - 1)];
      if (k == 99) s += std::string(rnd(300), 'w');
    }
    bool wrap = round % 2 == 1;
    viewer w(write_file("random.txt", s), 10 + static_cast<int>(rnd(20)), 40 + static_cast<int>(rnd(41)), wrap);
    for (int step = 0; step < 300; ++step) {
      switch (rnd(8)) {
        case 0: view_line_up(w.v); break;
        case 1: view_line_down(w.v); break;
        case 2: view_screen_up(w.v); break;
        case 3: view_screen_down(w.v); break;
        case 4: view_home(w.v); break;
        case 5: view_end(w.v); break;
        default: view_line_down(w.v); break;
      }
      ASSERT_GE(w.v.top_line, 1);
      ASSERT_GE(w.v.top_line, view_current(w.v).first_line);
      int pct = view_percent(w.v);
      ASSERT_GE(pct, 0);
      ASSERT_LE(pct, 100);
      for (int l = 0; l < w.v.lines; ++l) {
        int start, n;
        ASSERT_TRUE(view_line(w.v, l, start, n));
        ASSERT_GE(n, 0);
        ASSERT_LE(start + n, w.v.bytes);
        if (wrap) {
          // Wrapped rows are at most the width unless no break was possible.
          std::string row(w.v.text.get() + start, static_cast<std::size_t>(n));
          if (static_cast<int>(row.size()) > w.v.columns) {
            for (int c = 21; c <= w.v.columns; ++c) ASSERT_TRUE(word_chars()[static_cast<unsigned char>(row[c - 1])]);
          }
        }
      }
    }
    // Down to the end line by line, then back: the same screens.
    view_home(w.v);
    std::vector<std::string> seen;
    for (int i = 0; i < 3000; ++i) {
      seen.push_back(w.row(0) + "|" + w.row(w.v.text_rows - 1) + "@" + std::to_string(w.v.top_line) + "/p" +
                     std::to_string(w.v.page) + "/f" + std::to_string(view_current(w.v).first_line) + "/n" +
                     std::to_string(w.v.lines));
      long before = w.v.top_line;
      if (i == 2999) break;
      view_line_down(w.v);
      if (w.v.top_line == before) break;
    }
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
      ASSERT_EQ(w.row(0) + "|" + w.row(w.v.text_rows - 1) + "@" + std::to_string(w.v.top_line) + "/p" +
                    std::to_string(w.v.page) + "/f" + std::to_string(view_current(w.v).first_line) + "/n" +
                    std::to_string(w.v.lines),
                *it)
          << "round " << round;
      view_line_up(w.v);
    }
  }
}

}  // namespace
