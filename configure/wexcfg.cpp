// wexcfg: the questions for the editor's block, asked over "wex.exe", with a
// copy of the block kept in "wex.cfg"; the options S and R save the block
// to that file and restore it from there without any screen.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/params.h"
#include "configure/configurators.h"
#include "configure/engine.h"
#include "configure/target.h"
#include "platform/pc/frontend.h"
#include "screen/screen.h"

namespace {

// Built at first use, after the engine's lists exist.
const cfg::ChoiceList& wex_video() {
  static const cfg::ChoiceList list = [] {
    cfg::ChoiceList l = cfg::basic_video;
    l.push_back({"EGA 43/CGA 25", "Start up in 43 line mode (for EGA monitors)."});
    l.push_back({"VGA 50/CGA 25", "Start up in 50 line mode (for VGA monitors)."});
    l.push_back({"CGA 25/EGA 43", "Start up in 25 line CGA mode, and allow 43 line EGA."});
    l.push_back({"CGA 25/VGA 50", "Start up in 25 line CGA mode, and allow 50 line VGA."});
    l.push_back({"VGA 28/VGA 50", "Start up in 28 line VGA mode, and allow 50 line VGA."});
    l.push_back({"Passive", "Use the video mode in effect when Wex is run."});
    return l;
  }();
  return list;
}
const cfg::ChoiceList cut_styles = {
    {"Range", "Cut range of text from selected start and end points."},
    {"Line", "Cut whole lines of text only."},
    {"Block", "Cut rectangular blocks of text."},
};
const cfg::ChoiceList backup_choices = {
    {"No", "Do not create backup files when saving."},
    {"Yes", "Create a backup file (.bak) every time a file is saved."},
};

constexpr const char* press_key = "  Press any key to continue.";
constexpr const char* not_here = "Wex not in current directory.";
constexpr const char* read_error = "Error reading Wex.";
constexpr const char* write_error = "Error writing Wex.";
constexpr const char* settings_file = "wex.cfg";
constexpr std::size_t block_size = sizeof(ParamBlock<WexParams>);

std::string on_screen(const char* message) { return std::string(message) + press_key; }

cfg::Questions wexcfg_questions(WexParams& p) {
  cfg::Questions qs;
  qs.push_back(cfg::video_question(wex_video(), &p.video_method));
  qs.push_back(cfg::entry_mode_question(&p.entry_mode));
  qs.push_back(cfg::choice("\1   \1 What initial Cut style do you want? \1   \1", cut_styles, &p.cut_style));
  cfg::normal_and_inverse(qs, &p.normal_colour, &p.inverse_colour);
  qs.push_back(cfg::backups_question(backup_choices, &p.make_backups));
  qs.push_back(cfg::tab_stops(&p.tab_width));
  qs.push_back(cfg::three_digits("\1   \1 What column do you initially want words to wrap at? \1   \1",
                                 "Right Margin Column (20-250)", &p.right_margin, 20, 250));
  qs.push_back(cfg::choice("\1   \1 Do you want Wex to start up in word wrap mode? \1   \1", cfg::word_wrap_choices,
                           &p.word_wrap));
  return qs;
}

// The first argument as the option S or R ("/s", "-R", ...), or 0.
char option_of(int argc, char** argv) {
  if (argc < 2 || (argv[1][0] != '/' && argv[1][0] != '-')) return 0;
  char c = char(std::toupper(static_cast<unsigned char>(argv[1][1])));
  return c == 'S' || c == 'R' ? c : 0;
}

// S and R show no screen: a failure is one line on standard output.
int say(const char* message) {
  std::printf("%s\n", message);
  return 1;
}

int save_or_restore(char option) {
  cfg::TargetImage wex;
  switch (cfg::read_target(cfg::find_target("wex.exe"), sizeof(WexParams), wex)) {
    case cfg::ReadStatus::ok: break;
    case cfg::ReadStatus::cannot_open: return say(not_here);
    default: return say(read_error);
  }
  if (option == 'S') {
    std::string block(reinterpret_cast<const char*>(wex.block()), block_size);
    if (cfg::write_whole(settings_file, block) != cfg::WriteStatus::ok) return say("Could not write wex.cfg.");
    return 0;
  }
  // Only a whole settings file goes into the editor: anything else would
  // put foreign bytes over its block.
  cfg::TargetImage saved;
  switch (cfg::read_target(settings_file, sizeof(WexParams), saved)) {
    case cfg::ReadStatus::ok: break;
    case cfg::ReadStatus::cannot_open: return say("Could not open wex.cfg.");
    default: return say("wex.cfg is not a Wex settings file.");
  }
  if (saved.block_at != 0 || saved.bytes.size() != block_size) return say("wex.cfg is not a Wex settings file.");
  std::memcpy(wex.block(), saved.block(), block_size);
  if (cfg::write_whole(wex.path, wex.bytes) != cfg::WriteStatus::ok) return say(write_error);
  return 0;
}

}  // namespace

int wexcfg_main(int argc, char** argv) {
  if (char option = option_of(argc, argv)) return save_or_restore(option);

  pc::set_ctrl_z_stops(true);  // Ctrl-Z means nothing here: it stops the program
  pc::Session session;
  ParamBlock<WexParams>& work = wexcfg_block();
  screen_init_wex(work.p, nullptr, true);
  cfg::begin(cfg::title_line(" Corvel Editor Configuration v1.9d"));

  cfg::TargetImage image;
  switch (cfg::read_target(cfg::find_target("wex.exe"), sizeof(WexParams), image)) {
    case cfg::ReadStatus::ok: break;
    case cfg::ReadStatus::cannot_open: return cfg::fail(on_screen(not_here).c_str());
    default: return cfg::fail(on_screen(read_error).c_str());
  }
  std::memcpy(&work, image.block(), block_size);

  if (!cfg::ask(wexcfg_questions(work.p))) {
    cfg::end();
    return 0;
  }
  std::memcpy(image.block(), &work, block_size);
  if (cfg::write_whole(image.path, image.bytes) != cfg::WriteStatus::ok)
    return cfg::fail(on_screen(write_error).c_str());
  // The copy in wex.cfg is a convenience: failing to write it is not reported.
  cfg::write_whole(settings_file, std::string(reinterpret_cast<const char*>(&work), block_size));
  cfg::end();
  return 0;
}
