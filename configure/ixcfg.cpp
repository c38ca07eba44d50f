// ixcfg: the questions for ixseek's block, asked over "ixseek.exe".
#include <cstring>

#include "config/params.h"
#include "configure/configurators.h"
#include "configure/engine.h"
#include "configure/target.h"
#include "platform/pc/frontend.h"
#include "screen/screen.h"

namespace {

// Lets the user edit ixseek's settings block in memory and then patches it back into the
// executable. The target is read whole, its block is copied over the shared work block, and the
// questions write their answers straight into that block through field pointers. The screens are
// drawn from the same block, so an answer changes what follows. The file is rewritten after the
// last question is answered; going back from the first one leaves it untouched.
const cfg::ChoiceList description_choices = {
    {"Fileinfo", "Directory like with short description (default)."},
    {"Name", "File name only and a longer description."},
    {"Subject", "Long description only."},
};

constexpr const char* not_found = "IXSEEK could not be found.  Press any key to continue.";
constexpr const char* invalid = "IXSEEK invalid.  Press any key to continue.";

// The questions keep pointers into p, so p must outlive the returned list.
cfg::Questions ixcfg_questions(IxseekParams& p) {
  cfg::Questions qs;
  qs.push_back(cfg::video_question(cfg::basic_video, &p.video_method));
  qs.push_back(cfg::entry_mode_question(&p.entry_mode));
  cfg::normal_and_inverse(qs, &p.normal_colour, &p.inverse_colour);
  cfg::colour_pair(qs, "\1   \1 Choose a FOREGROUND color for \1ACTIVE\1 text. \1   \1",
                   "\1   \1 Choose a BACKGROUND color for \1ACTIVE\1 text. \1   \1", &p.active_colour);
  qs.push_back(cfg::choice("\1   \1 Do you want Ixseek to start up in word wrap mode? \1   \1",
                           cfg::word_wrap_choices, &p.word_wrap));
  qs.push_back(cfg::choice("\1   \1 What one line description do you want for indexed files? \1   \1",
                           description_choices, &p.description_style));
  return qs;
}

}  // namespace

int ixcfg_main(int, char**) {
  pc::set_ctrl_z_stops(true);  // Ctrl-Z means nothing here: it stops the program
  pc::Session session;
  ParamBlock<IxseekParams>& work = ixseek_block();
  screen_init_ixseek(work.p, nullptr, true);
  cfg::begin(cfg::title_line(" Corvel Index Configuration v1.0"));

  cfg::TargetImage image;
  switch (cfg::read_target(cfg::find_target("ixseek.exe"), sizeof(IxseekParams), image)) {
    case cfg::ReadStatus::ok: break;
    case cfg::ReadStatus::cannot_open: return cfg::fail(not_found);
    default: return cfg::fail(invalid);
  }
  // block() points at the marker, so marker and settings are copied together. read_target has
  // already checked that the settings fit behind it.
  std::memcpy(&work, image.block(), sizeof work);

  if (!cfg::ask(ixcfg_questions(work.p))) {
    cfg::end();
    return 0;
  }
  std::memcpy(image.block(), &work, sizeof work);
  // A failed write is reported with the same message as a target that was not found.
  if (cfg::write_whole(image.path, image.bytes) != cfg::WriteStatus::ok) return cfg::fail(not_found);
  cfg::end();
  return 0;
}
