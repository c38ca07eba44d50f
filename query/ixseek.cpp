// ixseek's frame: the command line, the start-up sequence, the FILES screen's
// main loop and the end.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "config/params.h"
#include "index/db/cli.h"
#include "index/db/database.h"
#include "platform/dos/cores.h"
#include "platform/dos/exec.h"
#include "platform/dos/options.h"
#include "platform/dos/path.h"
#include "platform/dos/twinfree.h"
#include "platform/pc/frontend.h"
#include "platform/pc/pc.h"
#include "query/commands.h"
#include "query/ixseek.h"
#include "query/query.h"
#include "query/watch.h"
#include "recfile/recfile.h"
#include "screen/keycodes.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {

void print_usage() {
  std::printf("\n%s %s\n", index_product, maker_notice);
  std::printf("\nUsage:   ixseek indexname [/Ld] [/W]\n\n");
  std::printf(
      "Options: /Ld     Specifies the format for the one LINE description of the\n"
      "                 files that were indexed.\n\n"
      "                 Where d=0 - Directory like with short description (default).\n"
      "                       d=1 - File name only and a longer description.\n"
      "                       d=2 - Long description only.\n");
  std::printf("\n         /W      Turn WORD-WRAP on when viewing files.  Default is no wrap.\n");
  std::printf(
      "\nExample: ixseek mysource /L2\n\n"
      " Means load the index called mysource.  When displaying the list of indexed\n"
      " files, use only the description for each file.  When viewing the files, no\n"
      " word-wrap will be performed on long lines.\n\n");
  std::fflush(stdout);
}

// The keyed index library ends the program on a read error: give the
// terminal back first so that its message can be read.
void fatal_hook(const char* message, long record_number) {
  pc::stop();
  index_fatal_default(message, record_number);
}

void show_banner() {
  std::string banner = std::string(" ") + index_product + " " + maker_notice + " ";
  put_text(ix.status_row, 0, banner.c_str(), inverse_colour());
}

void recolour_row(long list_pos, std::uint8_t attr) {
  long row = list_pos - ix.top;
  if (row < 0 || row >= ix.list_rows) return;
  set_attr_run(1 + static_cast<int>(row), 0, std::min(ix.columns, 80), attr);
}

// The screen's rows come from the text mode, which takes the terminal's
// rows (24 to 50); the list fills all but the query line, the status line
// and the two prompt lines.
int laid_out_for = 0;

void lay_out() {
  laid_out_for = pc::host_rows();
  ix.rows = std::max(6, pc::bda_u8(pc::bda_rows_minus_1) + 1);
  ix.columns = pc::bda_u16(pc::bda_columns);
  ix.list_rows = ix.rows - 4;
  ix.status_row = ix.rows - 3;
}

void bring_cursor_into_view() {
  if (ix.top < 0 || ix.selected <= ix.list_rows) ix.top = 0;
  else ix.top = std::min(ix.top, ix.selected - ix.list_rows);
  if (ix.cursor < ix.top) ix.top = ix.cursor;
  else if (ix.cursor >= ix.top + ix.list_rows) ix.top = ix.cursor - ix.list_rows + 1;
}

// The text mode set again for the terminal's rows and the screen drawn for
// them, the cursor on the same file.
void relayout() {
  enter_text_mode();
  set_cursor_shape(ix_cursor_hidden);
  lay_out();
  bring_cursor_into_view();
  show_query_line();
  redraw_all();
}

// The start reads the index it has just opened under the open's own check:
// from the open to the first drawing of the list it stays one reading.
bool start_reading = false;

void end_start_reading() {
  if (!start_reading) return;
  start_reading = false;
  reading_end();
}

// Keys that need no reading of the open index.
bool leaves_the_index(int key) {
  return key == 'x' || key == 'X' || key == key_f10 || key == key_alt_x || key == 'o' || key == 'O';
}

// Keys of the commands (as against moving in the list).
bool is_command_key(int key) {
  switch (key) {
    case 'q': case 'Q': case 'l': case 'L': case 'c': case 'C': case 's': case 'S': case key_enter:
      return true;
    default:
      return false;
  }
}

// Trusts for the run the directories the index's lock file notes.
void trust_noted_directories(const std::string& index) {
  std::shared_ptr<const dos::twin_free_table> noted = noted_directories_of(index);
  if (!noted) return;
  auto dirs = std::make_shared<dos::twin_free_dirs>();
  dirs->trust(std::move(noted));
  dos::use_twin_free(std::move(dirs));
}

void end_screen() {
  end_start_reading();
  release_file_list();
  release_query_state();
  dos::run_cls();
  restore_video_state();
}

}  // namespace

void install_fatal_hook() { index_fatal_hook = fatal_hook; }

bool relayout_if_resized() {
  if (pc::host_rows() == laid_out_for) return false;
  relayout();
  return true;
}

int main_loop() {
  show_query_line();
  draw_file_list();
  end_start_reading();
  show_files_prompt();
  if (ix.show_banner) {
    wait_ticks(54);
    show_status_line();
    ix.show_banner = false;
  }
  bool from_viewer = false;
  for (;;) {
    long old_cursor = ix.cursor;
    long old_top = ix.top;
    int key = key_get();
    relayout_if_resized();
    // An update by ixmake since the last command: the index is opened again,
    // or, while it cannot be read, only Open and Exit are taken.
    std::string why;
    bool told = false;
    int state = index_check(&why, &told);
    if (state == -2) {
      ix_error_box(ix_err_database);
      return 1;
    }
    if (state == 1) {
      show_query_line();
      redraw_all();
    }
    if (state == -1 && !leaves_the_index(key)) {
      if (told && !is_command_key(key))
        error_beep();
      else
        ix_message_box(why);
      show_files_prompt();
      continue;
    }
    old_cursor = ix.cursor;
    old_top = ix.top;
    switch (key) {
      case 'x':
      case 'X':
      case key_f10:
        if (exit_command()) return 0;
        show_files_prompt();
        break;
      case key_alt_x:
        return 0;
      case 'o':
      case 'O':
        if (open_command() < 0) return 1;
        show_query_line();
        redraw_all();
        break;
      case 'l':
      case 'L':
        limit_command();
        redraw_all();
        break;
      case 's':
      case 'S':
        setup_command();
        redraw_all();
        break;
      case 'c':
      case 'C':
        clear_command();
        redraw_all();
        break;
      case 'q':
      case 'Q':
        run_query();
        redraw_all();
        break;
      case key_enter: {
        if (seek_cursor_entry() < 0) break;
        int r = view_file();
        if (r == key_ctrl_pgdn || r == key_ctrl_pgup) {
          ix.cursor += r == key_ctrl_pgdn ? 1 : -1;
          from_viewer = true;
          key_push(key_enter);
        } else {
          show_query_line();
          redraw_all();
        }
        break;
      }
      case key_up:
      case key_left:
        --ix.cursor;
        break;
      case key_down:
      case key_right:
        ++ix.cursor;
        break;
      case key_pgup:
        ix.cursor -= ix.list_rows;
        ix.top -= ix.list_rows;
        break;
      case key_pgdn:
        ix.cursor += ix.list_rows;
        ix.top += ix.list_rows;
        break;
      case key_end:
      case key_ctrl_end:
        ix.cursor = ix.selected - 1;
        break;
      case key_home:
      case key_ctrl_home:
        ix.cursor = 0;
        break;
      default:
        error_beep();
        break;
    }

    // Clamp the cursor to the list and bring it into view.
    bool clamped = false;
    if (ix.cursor >= ix.selected) {
      ix.cursor = ix.selected - 1;
      clamped = true;
    }
    if (ix.cursor < 0) {
      ix.cursor = 0;
      clamped = true;
    }
    if (clamped && from_viewer) error_beep();
    bring_cursor_into_view();

    if (from_viewer) {
      // The viewer is opened again at once on the new file.
      from_viewer = false;
      continue;
    }
    if (ix.top != old_top) {
      draw_file_list();
    } else if (ix.cursor != old_cursor) {
      recolour_row(old_cursor, normal_colour());
      recolour_row(ix.cursor, active_colour());
    }
  }
}

int ixseek_main(int argc, char** argv) {
  dos::command_line cl = dos::parse_command_line(argc, argv);
  IxseekParams& params = ixseek_params();
  const dos::option* bad_number = nullptr;
  for (const dos::option& o : cl.options) {
    long value = 0;
    if (o.letter != 'L' && o.letter != 'W')
      unknown_option("ixseek", o);
    else if (!option_number(o, value) && !bad_number)
      bad_number = &o;
    if (o.letter == 'L') params.description_style = static_cast<std::uint8_t>(o.number);
    else if (o.letter == 'W') params.word_wrap = static_cast<std::uint8_t>(o.number);
  }
  if (cl.args.empty()) {
    print_usage();
    return 0;
  }
  if (bad_number) {
    std::printf("Invalid option /%c%s: give a number.\n", bad_number->letter, bad_number->text.c_str());
    return 1;
  }

  install_fatal_hook();
  // ixseek changes no directory: the listings the case fallback and the
  // rescans of candidate files make are kept for the whole session, each
  // given again while its directory shows no change.
  dos::keep_listings(true);
  const std::string& given = cl.args[0];
  // The directories ixmake noted without case twins (with the names in
  // them) answer for the whole run that a name is not there, with one
  // status call where the case fallback would list the directory.
  trust_noted_directories(index_base_name(given));
  // The current directory is listed unless that note answers for it (the
  // stop words are looked for there without regard to case, and candidate
  // files are found from it): on a thread of its own while the index is
  // opened.
  dos::spread_thread list_here;
  if (!dos::trusted_twin_free() || !dos::trusted_twin_free()->holds(""))
    list_here = dos::spread_thread([] { dos::list_directory(""); });
  const int opened = open_index(given.c_str(), true);
  start_reading = opened == 0;
  list_here.join();
  if (opened < 0) {
    if (!index_refusal().empty())
      std::printf("%s\n", index_refusal().c_str());
    else
      std::printf("Could not open index [%s].\n", index_base_name(given).c_str());
    return 1;
  }
  int stops = load_query_stop_words();
  if (stops == -1 || stops == -2) {
    std::printf(stops == -1 ? "Not enough memory.\n" : "Could not find file [notindex.wds].\n");
    end_start_reading();
    release_stop_words();
    close_index();
    return 1;
  }

  // Take over the screen.  Ctrl-Z means nothing here: it stops ixseek.
  pc::set_ctrl_z_stops(true);
  pc::Session session;
  screen_init_ixseek(params, ixseek_own_error_text);
  save_video_state();
  enter_text_mode();
  screen_state.direct_video = params.video_method == 2 ? 0 : 1;
  set_cursor_shape(ix_cursor_hidden);
  lay_out();

  reset_dates();
  show_banner();
  ix.show_banner = true;

  if (allocate_query_state() < 0) {
    end_start_reading();
    ix_error_box(ix_err_memory);
    end_screen();
    release_stop_words();
    close_index();
    return 1;
  }
  if (setup_file_list() < 0) {
    ix_error_box(ix_err_database);
    end_screen();
    release_stop_words();
    close_index();
    return 1;
  }

  int status = main_loop();
  end_screen();
  release_stop_words();
  close_index();
  return status;
}
