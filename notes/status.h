// The status line (row R - 3): the template with "Free", "Line" and "Col",
// the pile name, and the fields that are redrawn only when they change.
// Nothing is drawn while pile.quiet is set.
//
//     status_line();      // the whole line, then the pile name
//     show_pile_name();   // after the name changed
//     update_status();    // after each key: Free, Line, Col when changed
#pragma once

void status_line();
void show_pile_name();
void update_status();
// Forgets the fields shown, so the next update_status draws them all.
void status_forget();
