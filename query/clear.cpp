// The Clear command: removes the limits in force and the query.
#include <algorithm>
#include <string>

#include "platform/dos/stamp.h"
#include "query/commands.h"
#include "query/ixseek.h"
#include "query/limit.h"
#include "query/query.h"
#include "screen/keycodes.h"
#include "screen/prompt.h"
#include "screen/screen.h"

void reset_dates() {
  ix.earliest.time = 0;
  ix.earliest.date = make_date(0, 1, 1);
  dos::stamp now = dos::current_stamp();
  ix.latest.time = now.time;
  ix.latest.date = now.date;
  ix.dates_set = false;
}

namespace {

void all_ones(std::vector<std::uint8_t>& set) { std::fill(set.begin(), set.end(), std::uint8_t{0xFF}); }

void clear_filespec() { std::snprintf(ix.filespec, sizeof ix.filespec, "*.*"); }

// Every file selected again.
void clear_selection() {
  all_ones(ix.limit_mask);
  all_ones(ix.result_set);
}

}  // namespace

// The Clear prompt's items for the limits in force, joined by five blanks,
// with All when there is more than one; "" when nothing is in force.
std::string clear_choices() {
  std::string items;
  int count = 0;
  auto add = [&](const std::string& item) {
    if (count++ > 0) items += "     ";
    items += item;
  };
  if (ix.dates_set)
    add("\x01" "D\x01" "ates [" + prompt_date_text(ix.earliest.date) + " to " + prompt_date_text(ix.latest.date) + "]");
  if (std::string(ix.filespec) != "*.*") add(std::string("\x01" "F\x01" "ilespec [") + ix.filespec + "]");
  if (query_active()) add("\x01" "Q\x01" "uery");
  if (!limit_mask_all_ones()) add("\x01" "S\x01" "elected [Yes]");
  if (count > 1) items += "     \x01" "A\x01" "ll";
  return items;
}

void clear_command() {
  std::string text = clear_choices();
  if (text.empty()) return;
  show_prompt("Clear:", inverse_colour(), "", text.c_str(), place_centred);
  for (;;) {
    switch (key_get()) {
      case 'd':
      case 'D': reset_dates(); break;
      case 'f':
      case 'F': clear_filespec(); break;
      case 'q':
      case 'Q': clear_query(); break;
      case 's':
      case 'S': clear_selection(); break;
      case 'a':
      case 'A':
        clear_query();
        clear_selection();
        clear_filespec();
        reset_dates();
        break;
      case key_esc: return;
      default: error_beep(); continue;
    }
    refresh_file_list(ix.result_set.data());
    return;
  }
}
