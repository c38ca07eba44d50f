// Start-up of the notes in either program, before the pile is loaded:
// screen rows read, the cut buffer record, the desk buffer and the
// saved-screen buffer allocated in the note pool (error 1 shown for each
// that fails), the 100 % mark of "Free", the menus and the status hook.
//
//     screen_init_notes(notes_params(), jex_error_text);   // see screen.h
//     save_video_state(); enter_text_mode();
//     notes_start();
//     load_pile(name, false);
//     rebuild_desk();
#pragma once

void notes_start();
// The desk and saved-screen buffers again, for a new row count.  -1 (and
// error 1) when there is no room; the old buffers are kept then.
int notes_resize_buffers();
