// The pop-up of the notes over a running program, shared by jexrun and
// jexres.  The pseudo-terminal host (platform/pc/pty_host.h) stands in for
// the four interrupt hooks: it takes the hot keys out of the program's
// input, waits for a safe point and saves and restores the program's real
// screen; pop_up() is what runs inside, on the emulated PC screen.
//
//     hook_interrupts();                 // the host calls pop_up() from now on
//     pc::host_program(path, args);      // the program runs, pop-ups any number of times
//     unhook_interrupts();
#pragma once

void hook_interrupts();
void unhook_interrupts();

// Maps the note pool's expanded-memory pages, saves the screen and cursor,
// shows the notes screen (the index first when the notes were left there),
// runs the browse loop until Quit, keeps the desk for the next pop-up and
// puts everything back.  jexrun switches the allocator to the pool for the
// pop-up and back to DOS memory afterwards (popup_switches_allocator).
void pop_up();
extern bool popup_switches_allocator;

// True while the notes are popped up.
bool notes_active();
