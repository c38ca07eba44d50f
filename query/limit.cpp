// The Limit command: the date range, the filespec and the current selection
// as limits of the file list.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/params.h"
#include "query/commands.h"
#include "query/ixseek.h"
#include "query/limit.h"
#include "screen/keycodes.h"
#include "screen/prompt.h"
#include "screen/screen.h"

// ---- the dialogs --------------------------------------------------------------

void limit_dates() {
  // The dialog steps from the earliest to the latest date and rebuilds the list only once both
  // have been read.
  IxseekParams& params = ixseek_params();
  std::uint8_t saved_mode = params.entry_mode;
  params.entry_mode = 0;  // typeover: the date is typed over the one shown
  const dos_date_time saved_earliest = ix.earliest;
  const dos_date_time saved_latest = ix.latest;
  bool refused_list = false;  // the list shows dates that were refused

  bool latest_step = false;
  const char* error = nullptr;
  int cursor = 0;
  for (;;) {
    // d refers into ix itself, so whatever parse_field_date accepts is stored at once, even if a
    // later part is refused. The next round fills the field from it: 05-99-90 typed over 01-01-80
    // comes back as 05-01-80.
    dos_date_time& d = latest_step ? ix.latest : ix.earliest;
    char buf[date_field_room + 2] = {};
    std::snprintf(buf, sizeof buf, "%s", field_date_text(d.date).c_str());
    const char* help = latest_step ? "Enter the LATEST date for files (MM-DD-YY)."
                                   : "Enter the EARLIEST date for files (MM-DD-YY).";
    const char* title = "Limit:";
    if (error != nullptr) {
      title = "ERROR:";
      help = error;
      attention_beep();
    } else {
      cursor = 0;
    }
    input_field(title, help, latest_step ? "Latest Date" : "Earliest Date", date_field_room, buf, cursor,
                inverse_colour());
    error = nullptr;
    if (buf[0] == 0) {
      // An empty latest date steps back to the earliest date, and the earliest date just typed
      // stays.
      if (latest_step) {
        ix.latest = saved_latest;
        latest_step = false;
        continue;
      }
      // Here ix.latest is either untouched or already put back by the branch above, so this
      // restores the whole old range.
      ix.earliest = saved_earliest;
      break;
    }
    error = parse_field_date(buf, d.date, cursor);
    if (error != nullptr) continue;
    if (!latest_step) {
      latest_step = true;
      continue;
    }
    refresh_file_list(ix.result_set.data());
    if (ix.selected == 0) {
      // The refused range stays in ix, so the latest date is asked for again with that date shown;
      // the flag lasts until a range finds files.
      refused_list = true;
      error = "No files found within dates specified.";
      cursor = 0;
      continue;
    }
    refused_list = false;
    break;
  }
  // Leaving with empty fields after a refusal puts the dates back; the list
  // must follow them.
  if (refused_list) refresh_file_list(ix.result_set.data());
  ix.dates_set = true;
  params.entry_mode = saved_mode;
}

void limit_filespec() {
  char buf[16] = {};
  const char* error = nullptr;
  for (;;) {
    // The key for the previous filespec is offered only while it would change the field.
    const char* help = std::strcmp(buf, ix.filespec) != 0 ? "\x01\x18\x01 Previous Filespec" : "";
    const char* title = "Limit:";
    if (error != nullptr) {
      title = "ERROR:";
      help = error;
    }
    int key = input_field(title, help, "Filespec", 12, buf, static_cast<int>(std::strlen(buf)), inverse_colour());
    error = nullptr;
    if (key == key_up || key == key_down) {
      std::snprintf(buf, sizeof buf, "%s", ix.filespec);
      continue;
    }
    // An empty field lifts the limit here, whereas in limit_dates it takes the typed dates back.
    if (buf[0] == 0) {
      std::snprintf(ix.filespec, sizeof ix.filespec, "*.*");
      refresh_file_list(ix.result_set.data());
      return;
    }
    // The new filespec is tried in ix.filespec itself, so the old one is kept to return to. When
    // no file matches, the list is built a second time from the old one, while buf keeps the
    // refused text for correction.
    char previous[sizeof ix.filespec];
    std::memcpy(previous, ix.filespec, sizeof previous);
    std::snprintf(ix.filespec, sizeof ix.filespec, "%s", buf);
    refresh_file_list(ix.result_set.data());
    if (ix.selected != 0) return;
    std::memcpy(ix.filespec, previous, sizeof previous);
    refresh_file_list(ix.result_set.data());
    attention_beep();
    error = "No files found matching filespec.";
  }
}

void limit_command() {
  // The literals are split because a hex escape takes in every hex digit after it: "\x01" joined
  // to "D" would be read as the single character \x1D.
  std::string text = "\x01" "D\x01" "ates [" + prompt_date_text(ix.earliest.date) + " to " +
                     prompt_date_text(ix.latest.date) + "]     \x01" "F\x01" "ilespec [" + ix.filespec +
                     "]     \x01" "S\x01" "elected [" + (limit_mask_all_ones() ? "No]" : "Yes]");
  show_prompt("Limit:", inverse_colour(), "", text.c_str(), place_centred);
  for (;;) {
    int key = key_get();
    switch (key) {
      case 'd':
      case 'D':
        limit_dates();
        return;
      case 'f':
      case 'F':
        limit_filespec();
        return;
      case 's':
      case 'S':
        // The current result becomes the limit, and the prompt shows Yes from then on unless every
        // bit of it is set.
        ix.limit_mask = ix.result_set;
        return;
      case key_esc:
        return;
      default:
        error_beep();
    }
  }
}
