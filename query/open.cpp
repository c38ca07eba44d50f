// The Open command: switches to another index.
#include <algorithm>
#include <cstring>
#include <string>

#include "query/commands.h"
#include "query/ixseek.h"
#include "query/query.h"
#include "query/watch.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {

// A fresh working state for the index now open: sets, history and file
// list allocated for its size, no query, no limits, every file listed.
int rebuild_working_state() {
  release_file_list();
  release_query_state();
  if (allocate_query_state() < 0) {
    error_box(ix_err_memory);
    return -1;
  }
  ix.query_text[0] = 0;
  ix.parse_buffer[0] = 0;
  ix.query_words = 0;
  ix.program_length = 0;
  std::fill(std::begin(ix.links), std::end(ix.links), std::int16_t{0});
  std::fill(ix.limit_mask.begin(), ix.limit_mask.end(), std::uint8_t{0xFF});
  std::fill(ix.result_set.begin(), ix.result_set.end(), std::uint8_t{0xFF});
  clear_history();
  reset_dates();
  std::strcpy(ix.filespec, "*.*");
  if (setup_file_list() < 0) return -1;
  return 0;
}

}  // namespace

int open_command() {
  constexpr int name_room = 65;
  char name[name_room + 2] = {};  // the field uses room + 2 bytes
  input_field("Open:", "Enter the name of the index you want to switch to.", "Indexname", name_room, name, 0,
              inverse_colour());
  if (name[0] == 0) {
    show_query_line();
    redraw_all();
    return 0;
  }
  std::string previous = index_name();
  close_index();
  // The name as typed, else with its PC letters in UTF-8, as names on this
  // host are written.
  int opened = open_index(name);
  if (opened < 0 && index_refusal().empty() && typed_utf8(name) != name) opened = open_index(typed_utf8(name).c_str());
  if (opened < 0) {
    if (!index_refusal().empty())
      ix_message_box(refusal_box_text());
    else
      error_box(ix_err_no_index);
  } else if (rebuild_working_state() == 0) {
    show_query_line();
    redraw_all();
    return 0;
  } else {
    close_index();  // opened, but its file list cannot be set up
  }
  // Back to the index we came from, by its kept name.
  if (open_index(previous.c_str()) < 0) {
    // Not even that one can be read again.
    error_box(ix_err_no_index);
    return -1;
  }
  if (rebuild_working_state() < 0) return -1;
  show_query_line();
  redraw_all();
  return 0;
}
