// The Search prompt (F3) with its commands, and the repeats of the search
// outside it (Ctrl-PgUp, Ctrl-PgDn).
#include <cstdio>
#include <string>

#include "editor/dispatch.h"
#include "editor/display.h"
#include "editor/key_codes.h"
#include "editor/search.h"
#include "editor/status.h"
#include "editor/workspace.h"
#include "screen/prompt.h"

namespace {

void show_search_prompt() {
  // The title gives way to long strings: lengths 10 and 11 (21) keep it, 11 and 11 (22) drop it.
  const char* title = search.pattern_len + search.replacement_len < 22 ? "Search:" : "";
  std::string first;
  if (search.pattern_len)
    first = std::string("Pattern=\"") + search.pattern + "\"   Replacement=\"" + search.replacement + "\"";
  show_prompt(title, 0, first.c_str(),
              "\1C\1ount    \1F\1ix    \1G\1lobal    \1P\1attern    \1R\1eplacement    "
              "\1PgUp\1/\1PgDn\1 Search",
              place_centred);
}

// A message on the second prompt line under a title; a key ends it.
void tell(const char* title, const std::string& text) {
  // The key that ends the message is used up here, so the Search prompt does not act on it as a
  // command.
  show_prompt(title, 0, "", text.c_str(), place_centred);
  prompt_hold();
  key_get();
  prompt_release();
}

void ask_pattern() {
  input_field("Search:", "Pattern", pattern_max, search.pattern);
  // The field edits search.pattern in place; set_pattern must still run to renew the length, the
  // case rule and the needles that the comparison reads.
  set_pattern(search.pattern);
}

void ask_replacement() {
  // With no pattern yet, that is asked for first; the replacement is asked for even if the pattern
  // stays empty.
  if (search.pattern_len == 0) ask_pattern();
  input_field("Search:", "Replacement", pattern_max, search.replacement);
  set_replacement(search.replacement);
}

void count_command() {
  if (search.pattern_len == 0) return;
  prompt_message("Counting...");
  bool interrupted = false;
  long n = count_occurrences(&interrupted);
  // The count is partial after a key stopped it, so nothing is reported.
  if (interrupted) return;
  std::string text = std::string("The pattern \"") + search.pattern + "\" was ";
  if (n > 0) {
    char num[24];
    std::snprintf(num, sizeof num, "%5ld", n);
    text += std::string("found \1") + num + "\1 times.";
  } else {
    text += "not found.";
  }
  tell("Count:", text);
}

const char* too_long_text = "line would pass 998 characters.";

// Needs search.found from the prompt loop's match_at_cursor; without a match fix() changes nothing
// and no message appears.
void fix_command() {
  switch (fix()) {
    case fix_no_memory: error_box(wex_err_memory); break;
    case fix_too_long: tell("Fix:", std::string("Not replaced: ") + too_long_text); break;
    default: break;
  }
  request_redraw(redraw_leave, cur_ws->cur_line);
}

void global_command() {
  if (search.pattern_len == 0) return;
  prompt_message("Global...");
  GlobalResult r = global_replace();
  // Shows the replaced text before a message box waits for a key.
  redraw_pending();
  if (r.out_of_memory) error_box(wex_err_memory);
  if (r.skipped > 0 && !r.interrupted) {
    char num[24];
    std::snprintf(num, sizeof num, "%ld", r.skipped);
    tell("Global:", std::string("\1") + num + "\1 not replaced: " + too_long_text);
  }
}

}  // namespace

void search_command(int) {
  // Each handled key continues to the top, where pending redraws are done and the match at the
  // cursor is tested anew; unhandled keys fall through to the beep.
  while (true) {
    redraw_pending();
    draw_position();
    show_search_prompt();
    // Held before the cursor line is drawn: drawing polls the keyboard,
    // which would put the main menu back.
    prompt_hold();
    match_at_cursor();
    int code = key_get();
    // Letters work in either case: 'g' (103) becomes 'G' (71).
    if (current_key_class == kc_text && code >= 'a' && code <= 'z') code -= 32;
    if (current_key_class != kc_text && code == ek_esc) break;
    if (current_key_class == kc_text) {
      switch (code) {
        case 'C': count_command(); continue;
        case 'F': fix_command(); continue;
        case 'G': global_command(); continue;
        case 'P': ask_pattern(); continue;
        case 'R': ask_replacement(); continue;
        default: break;
      }
    } else if (code == ek_pgup) {
      prompt_message("Searching backward...");
      // Only moves the cursor; match_at_cursor in the next pass sets found and the highlight.
      search_backward();
      continue;
    } else if (code == ek_pgdn) {
      prompt_message("Searching forward...");
      search_forward();
      continue;
    }
    error_beep();
  }
  prompt_release();
  // The highlight and found end with the prompt, and the cursor line is drawn again without the
  // mark.
  collapse_mark();
  search.found = 0;
  draw_text_line(cur_ws->cur_line);
}

void search_repeat(bool forward) {
  if (forward) search_forward();
  else search_backward();
  // Unlike leaving the prompt, this keeps the match highlighted; with no pattern the cursor stays
  // put and found becomes 0.
  match_at_cursor();
}

WEX_COMMAND(ek_search, search_command)
