// The notes screen in-process: NotesTest's machine with the notes commands
// installed, notes built directly in the pile, and the edit or browse loop
// run over a key script.
#pragma once

#include <string>
#include <vector>

#include "notes/browse.h"
#include "notes/cutbuffer.h"
#include "notes/edit.h"
#include "notes/search.h"
#include "notes/tests/notes_fixture.h"
#include "platform/pc/testing/headless_run.h"

class ScreenTest : public NotesTest {
 protected:
  void TearDown() override {
    edit_marking = false;
    cancel_redraw();
    set_search_pattern("");
    notes_params().entry_mode = 1;
    NotesTest::TearDown();
  }
  // A fresh machine over this script, the commands installed.
  void start(const std::string& script, int rows = 25) {
    machine(script, rows);
    notes_commands_install();
    cancel_redraw();
    edit_marking = false;
  }
  // A note at the end of the pile; it becomes current.
  Note* add_note(const std::vector<std::string>& lines, int width = 20, int height = 8,
                 const std::string& description = "", int number = 0) {
    Note* n = new_note_record();
    EXPECT_NE(n, nullptr);
    n->width = std::int16_t(width);
    n->height = std::int16_t(height);
    n->top = 2;
    n->left = 5;
    n->number = std::int16_t(number ? number : new_note_number());
    for (int i = 0; i < int(lines.size()); ++i) {
      if (i >= line_count(n)) insert_lines(n, i, 1);
      if (!lines[i].empty()) insert_bytes(n, i, 0, lines[i].data(), int(lines[i].size()));
    }
    if (!description.empty()) set_description(n, description.c_str());
    n->flags = 0;
    pile_insert(pile_count(), n);
    pile.changed = false;
    pile_set_current(pile_count() - 1);
    return n;
  }
  static std::vector<std::string> text(const Note* n) {
    std::vector<std::string> out;
    for (int i = 0; i < line_count(n); ++i) {
      const char* t = line_text(n, i);
      out.push_back(t ? std::string(t, std::size_t(line_length(n, i))) : "");
    }
    return out;
  }
  // Runs the edit loop on the current note until the script's Esc.
  void edit() {
    try {
      edit_note();
    } catch (const pc::ScriptEnded&) {
      ADD_FAILURE() << "the key script ended inside edit mode";
    }
  }
  // Shows the notes screen and runs the browse loop until Quit.
  void browse() {
    try {
      show_notes_screen(true);
      notes_loop();
    } catch (const pc::ScriptEnded&) {
      ADD_FAILURE() << "the key script ended inside the browse loop";
    }
  }
  static void typeover() { notes_params().entry_mode = 0; }
  // The text rows of the note's window in the dump show its lines as they
  // stand (what the redraw after each key has to keep true).
  void expect_window_shows(const Note* n, const std::string& label, const std::string& what) {
    pc::HeadlessResult r = pc::parse_dump_stream(h->output());
    const pc::ScreenDump* d = r.dump(label);
    ASSERT_NE(d, nullptr) << what;
    WindowRect w = window_rect(n);
    for (int row = 0; row < w.height - 2; ++row) {
      int l = n->first_line + row;
      std::string want(std::size_t(w.width - 2), ' ');
      const char* t = line_text(n, l);
      for (int c = 0; t && c < w.width - 2 && n->first_col + c < line_length(n, l); ++c)
        want[std::size_t(c)] = t[n->first_col + c];
      EXPECT_EQ(d->text(w.top + 1 + row).substr(std::size_t(w.left + 1), want.size()), want)
          << what << ", text row " << row;
    }
  }
  int beeps(unsigned hz = 100) {
    int n = 0;
    for (const pc::Beep& b : pc::parse_dump_stream(h->output()).beeps) n += b.hz == hz;
    return n;
  }
};
