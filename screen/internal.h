// Shared between the files of the screen library.
#pragma once

// Length of a text less its 0x01 highlight toggles.
int screen_visible_len(const char* s);
