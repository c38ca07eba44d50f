// jexcfg: the questions for the notes block, asked once and written into
// "jexres.exe", "jex.exe" and "jexrun.exe", or into the program named on
// the command line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/params.h"
#include "configure/configurators.h"
#include "configure/engine.h"
#include "configure/target.h"
#include "platform/dos/file.h"
#include "platform/pc/frontend.h"
#include "screen/keycodes.h"
#include "screen/screen.h"

namespace {

// Asks the notes programs' settings once and stores the same block in one or several executables.
// A command line argument names the target directly; otherwise a version screen picks it. The
// first target that can be read supplies the starting answers, which are edited in the shared work
// block that also colours the screens. That block is then copied over the block of each target as
// the loop reaches it, so targets are read and written one after another, not as a single step.
const cfg::ChoiceList versions = {
    {"JexRes", "Configure resident version of Corvel Notes."},
    {"Jex", "Configure command line version of Corvel Notes."},
    {"JexRun", "Configure load and run version of Corvel Notes."},
    {"All", "Configure all versions of Corvel Notes."},
};
// Must stay in the order of the first three entries of versions, because the chosen position is
// used as an index here. Position 3, version_all, has no file of its own.
const char* const version_files[] = {"jexres.exe", "jex.exe", "jexrun.exe"};
constexpr int version_all = 3;

// Built at first use, after the engine's lists exist.
const cfg::ChoiceList& notes_video() {
  // A namespace-scope copy could run before basic_video is constructed, since initialisation order
  // across source files is not fixed. The added entry follows the three basic ones, at position 3.
  static const cfg::ChoiceList list = [] {
    cfg::ChoiceList l = cfg::basic_video;
    l.push_back({"Passive", "Use the video mode in effect when Jex is run."});
    return l;
  }();
  return list;
}
const cfg::ChoiceList backup_choices = {
    {"No", "Do not create backup files when saving."},
    {"Yes", "Create a backup file (.bak) every time a pile is saved."},
};

constexpr const char* not_found = "JEX(RES) could not be found.  Press any key to continue.";
constexpr const char* no_memory = "Not enough memory to run JEXCFG.  Press any key to continue.";
constexpr const char* read_error = "Error reading JEX(RES).  Press any key to continue.";
constexpr const char* open_write_error = "Error writing JEX(RES).  Press any key to continue.";
constexpr const char* write_error = "Error writing JEX.  Press any key to continue.";

// One byte is kept back for the terminating zero.
constexpr std::size_t pile_name_max = sizeof(NotesParams::default_pile) - 1;

cfg::Question pile_name(NotesParams& p) {
  cfg::Question q;
  q.kind = cfg::Question::typed;
  q.text = "\1   \1 What do you want for a default pile name? \1   \1";
  q.label = "Default Pile Name";
  q.length = int(pile_name_max);
  // strnlen bounds the read in case the stored name fills the field without a zero. The lambda
  // holds p by reference, so p must outlive the question.
  q.shown = [&p] { return std::string(p.default_pile, strnlen(p.default_pile, pile_name_max)); };
  // Any text ended with Enter is the name, an empty one too.
  q.take = [&p](const cfg::Typed& t, std::string&) {
    if (t.key == key_esc) return cfg::Outcome::back;
    // The cut keeps the zero at index n inside the field. Bytes after that zero keep their old
    // contents.
    std::size_t n = std::min(t.text.size(), pile_name_max);
    std::memcpy(p.default_pile, t.text.data(), n);
    p.default_pile[n] = 0;
    return cfg::Outcome::accepted;
  };
  return q;
}

// Shown as the kilobytes less 9 (1-55); 0 goes back, more than 55 is 55.
cfg::Question pile_memory(NotesParams& p) {
  cfg::Question q;
  q.kind = cfg::Question::typed;
  q.text = "\1   \1 How much memory do you want JEXRES to use for piles? \1   \1";
  q.label = "JEXRES Memory Size (1-55K)";
  q.length = 2;
  q.shown = [&p] {
    char b[8];
    // A stored 29 shows as 20. A stored 5 would give -4 and shows as 01, and anything above 64
    // shows as 55.
    std::snprintf(b, sizeof b, "%02d", std::clamp(int(p.pile_memory_k) - 9, 1, 55));
    return std::string(b);
  };
  q.take = [&p](const cfg::Typed& t, std::string& again) {
    long v = cfg::read_decimal(t.text);
    // Text without digits reads as 0, so it goes back just like an empty answer or "00".
    if (t.text.empty() || v == 0) return cfg::Outcome::back;
    // A minus sign fits in the two characters, so "-5" can arrive here. The text is handed back
    // for another try and the field keeps its value.
    if (v < 0) {
      again = t.text;
      return cfg::Outcome::again;
    }
    // Typing 60 is cut to 55 and stored as 64; typing 1 stores 10. The limit also keeps the sum
    // well inside a byte.
    p.pile_memory_k = std::uint8_t(std::min(v, 55L) + 9);
    return cfg::Outcome::accepted;
  };
  return q;
}

cfg::Questions jexcfg_questions(NotesParams& p) {
  cfg::Questions qs;
  qs.push_back(cfg::video_question(notes_video(), &p.video_method));
  qs.push_back(cfg::entry_mode_question(&p.entry_mode));
  cfg::normal_and_inverse(qs, &p.normal_colour, &p.inverse_colour);
  cfg::colour_pair(qs, "\1   \1 Choose a FOREGROUND color for ACTIVE text. \1   \1",
                   "\1   \1 Choose a BACKGROUND color for ACTIVE text. \1   \1", &p.active_colour);
  qs.push_back(cfg::backups_question(backup_choices, &p.make_backups));
  qs.push_back(cfg::tab_stops(&p.tab_width));
  qs.push_back(cfg::three_digits("\1   \1 How wide do you want new notes to be? \1   \1",
                                 "New Note Width (8-80)", &p.note_width, 8, 80));
  qs.push_back(cfg::three_digits("\1   \1 How high do you want new notes to be? \1   \1",
                                 "New Note Height (3-22)", &p.note_height, 3, 22));
  qs.push_back(pile_name(p));
  qs.push_back(pile_memory(p));
  return qs;
}

}  // namespace

int jexcfg_main(int argc, char** argv) {
  pc::set_ctrl_z_stops(true);  // Ctrl-Z means nothing here: it stops the program
  pc::Session session;
  ParamBlock<NotesParams>& work = jexcfg_block();
  // No target has been read yet, so the version screen and early failure messages use the colours
  // of the configurator's own block.
  screen_init_notes(work.p, nullptr, true);
  cfg::begin(cfg::title_line(" Corvel Notes Configuration v1.4"));

  std::vector<std::string> targets;
  if (argc > 1) {
    targets.push_back(cfg::exe_name_for(argv[1]));
  } else {
    int v = cfg::choice_screen("\1   \1 What version of Corvel Notes do you want to configure? \1   \1",
                               versions, 0);
    if (v == cfg::answer_back) {
      cfg::end();
      return 0;
    }
    // With All chosen, this order also decides whose settings become the starting answers:
    // jexres.exe if it exists, then jex.exe, then jexrun.exe.
    for (int i = 0; i < version_all; ++i)
      if (v == i || v == version_all) targets.push_back(version_files[i]);
  }
  // Configuring several versions passes over one that is not there (jex is
  // not always installed); one asked for by itself must be there.
  const bool several = targets.size() > 1;

  bool asked = false;
  for (const std::string& name : targets) {
    std::string path = cfg::find_target(name);
    // Absence alone is passed over. A file that exists but cannot be read or has no block ends the
    // run, and targets written earlier in the loop keep their new settings.
    if (several && !dos::file_exists(path)) continue;
    cfg::TargetImage image;
    switch (cfg::read_target(path, sizeof(NotesParams), image)) {
      case cfg::ReadStatus::ok: break;
      case cfg::ReadStatus::cannot_open: return cfg::fail(not_found);
      case cfg::ReadStatus::no_memory: return cfg::fail(no_memory);
      default: return cfg::fail(read_error);
    }
    // The first target's settings are the starting answers; the answers go
    // into every target, all 70 bytes of them.
    if (!asked) {
      std::memcpy(&work, image.block(), sizeof work);
      // Nothing has been written at this point, so going back from the first question leaves all
      // targets unchanged.
      if (!cfg::ask(jexcfg_questions(work.p))) {
        cfg::end();
        return 0;
      }
      asked = true;
    }
    std::memcpy(image.block(), &work, sizeof work);
    switch (cfg::write_whole(image.path, image.bytes)) {
      case cfg::WriteStatus::ok: break;
      case cfg::WriteStatus::cannot_open: return cfg::fail(open_write_error);
      case cfg::WriteStatus::write_failed: return cfg::fail(write_error);
    }
  }
  // Reached when several versions were wanted and none of them exists; a single missing target has
  // already failed in the switch above.
  if (!asked) return cfg::fail(not_found);
  cfg::end();
  return 0;
}
