// The ten workspaces and the editor-wide selection of one of them.
//
// Workspace 0 is the Copy/Delete buffer (Cut writes it, Paste reads it);
// 1-9 hold files.  A record is created on first use by workspace_get and
// lives until the editor ends.  The current workspace is cur_ws (number
// current_ws); commands work on it:
//
//     Workspace* w = cur_ws;
//     w->cur_line, w->cur_col        cursor (change it with move_cursor)
//     w->top_line, w->left_col       view   (change it with set_view)
//     w->altered                     set by every line-store change
//
// The other window (split screen, Flip) shows workspace other_ws; when that
// is the current workspace too, its view is kept in other_view.
#pragma once

#include <cstdint>

constexpr int workspace_count = 10;
constexpr int file_name_max = 64;      // characters of a file name

constexpr std::uint16_t ws_read_only = 1;   // ws_flags bit 0

struct View {
  std::uint16_t cur_line = 0, cur_col = 0, top_line = 0, left_col = 0;
};

struct Workspace {
  char** lines = nullptr;        // the line table (line_store.h); null when empty
  std::uint16_t cur_line = 0;    // 0 .. 15998
  std::uint16_t cur_col = 0;     // 0 .. 998, may lie beyond the line's end
  std::uint16_t top_line = 0;    // first line shown
  std::uint16_t left_col = 0;    // first column shown, 0 .. 919
  std::uint16_t altered = 0;     // text changed since load, save or clear
  char file_name[file_name_max + 1] = {};
  std::uint16_t ws_flags = 0;    // ws_read_only
  // Line end written by Save: CR LF when the file's first line end was
  // CR LF, LF otherwise (also for new, named and piped text).
  bool crlf = false;
  // The text is UTF-8 and is edited as characters (editor/chars.h): set
  // when a load brings valid UTF-8 holding a character beyond ASCII, or
  // UTF-8 text is pasted into text of ASCII only.  A new or cleared
  // workspace holds PC characters, one byte each.
  bool utf8 = false;
};

extern Workspace* workspaces[workspace_count];   // null until first used
extern int current_ws;
extern Workspace* cur_ws;
extern int other_ws;          // shown in the other window, initially 1
extern View other_view;       // its view when other_ws == current_ws

// The record of workspace k, created on first use; null after error 1.
Workspace* workspace_get(int k);
// Makes k current (see the comment in workspace.cpp); with show set the
// marker of the Workspace screen follows.
void select_workspace(int k, bool show);
// 1 when any existing workspace has `altered` set.
int any_altered();
// Ctrl-N, Ctrl-B: the next / previous of all ten workspaces.
void next_workspace();
void previous_workspace();
// The view of a workspace as a record (for Flip and the other window).
View view_of(const Workspace* w);
void set_view_of(Workspace* w, const View& v);

// Back to the state at start (tests): every workspace freed, 0 and 1
// created, 1 current.
void reset_workspaces();
