// The file viewer: a text file read a page of at most 8192 bytes at a time,
// split into lines (optionally word-wrapped), scrolled by lines, screens and
// columns, with the words of the query marked.
#pragma once

#include <cstdint>
#include <memory>

#include "query/phrase.h"

constexpr int view_page_bytes = 8192;  // text of one page
constexpr int view_max_lines = 2048;   // lines of one page
constexpr int view_max_pages = 2048;   // entries of the page table
constexpr long view_end_marker = -1;   // page table offset: no such page

// One page table entry.  Line numbers count from 1 and are kept 32 bits
// wide so that files with more than 65535 lines still page correctly.
struct view_page {
  long offset = view_end_marker;  // byte offset of the page in the file
  long first_line = 1;            // file line number of its first line
  long end_line = 1;              // first_line + number of lines
};

// Everything the viewer keeps for the file being viewed.
struct view_text {
  int handle = -1;               // the open file (read-only)
  long file_length = 0;
  bool out_of_date = false;
  char path[128] = {};           // as shown in the header

  // Geometry and settings read when the file is opened.
  int text_rows = 21;
  int columns = 80;
  bool word_wrap = false;
  const bool* word_chars = nullptr;  // 256 flags

  // Page table: `made` entries hold an offset (or the end marker); pages
  // below `loaded` have been loaded once and have their end line.
  std::unique_ptr<view_page[]> pages;
  int made = 0;
  int loaded = 0;
  int page = 0;                  // the page in the text buffer

  // Text buffer (a page plus room for the search sentinel) and line table.
  std::unique_ptr<char[]> text;
  int bytes = 0;                 // bytes read into the buffer
  std::unique_ptr<std::uint16_t[]> line_start;
  std::unique_ptr<std::uint16_t[]> line_end;   // offset of each line's end
  int lines = 0;

  long top_line = 1;             // file line shown on the first text row
  int left_column = 1;           // first character column shown
  bool utf8 = false;             // the page is UTF-8 text: a cell per character (set by load_page)
};

// Allocates the buffers and sets up page 0 (offset 0, line 1) with no page
// loaded yet.  0, or -1 when memory is short.
int view_begin(view_text& v);
// Releases the buffers (the file handle is left to the caller).
void view_release(view_text& v);

// Reads the current page into the text buffer and fills the line table;
// the first load of a page also makes the entry after it.  0, or -1 at the
// end marker or on a read error (the buffer is then left as it was).
int load_page(view_text& v);
// Loads page p; on failure the previous page stays current.  0 or -1.
int view_goto_page(view_text& v, int p);

// True when the current page is followed by a real page.
bool view_has_next(const view_text& v);
const view_page& view_current(const view_text& v);

// Movement; each keeps the top line within the pages that exist.  The
// screen moves return true when they stopped at the start or the end.
void view_line_up(view_text& v);
void view_line_down(view_text& v);
bool view_screen_up(view_text& v);
bool view_screen_down(view_text& v);
void view_home(view_text& v);
void view_end(view_text& v);

// The percentage shown in the header.
int view_percent(const view_text& v);

// Offset and length in the text buffer of page line l (0-based), or false
// when the page has no such line.
bool view_line(const view_text& v, long l, int& start, int& length);

// Drawing (on the screen's text rows 1 .. text_rows).
void draw_view(view_text& v);
void show_view_header(view_text& v, bool ctrl_held);
void highlight_row(view_text& v, int row, int line_start, int line_length);
// 0 when the current screen holds one of the query's words, else -1.
int screen_has_keyword(view_text& v);
// When none of the screen's marked words lies in the columns shown (a long
// line without word wrap), moves the view sideways to the first of them.
void view_show_a_mark(view_text& v);
