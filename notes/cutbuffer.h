// The cut buffer: one note record whose lines hold cut or copied text.
//
//     Note* cb = cut_buffer();        // null when it could not be allocated
//     cut_buffer_clear();             // empty it (before a new cut)
//     int n = line_count(cb);
#pragma once

#include "notes/note.h"

// Allocates the record (start-up); -1 and error 1 shown when there is no room.
int cut_buffer_create();
Note* cut_buffer();
void cut_buffer_clear();
