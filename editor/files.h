// Files: loading into a workspace, saving, clearing and naming the current
// one, and the File menu (F1) that offers them.
#pragma once

#include <cstddef>
#include <string>

#include "editor/workspace.h"

struct Workspace;

// A file is read this many bytes at a time (a line end split between two
// reads is still one).
constexpr std::size_t load_read_size = 16384;

// The name ".stdin." reads standard input (the workspace is named "PIPED").
// Loading into a workspace that holds text inserts at its cursor.  Returns
// 0, or -1 when nothing could be read.
int load_file(Workspace* w, const char* name);
void save_current();
void clear_current();
void name_current();
// File menu L: asks for a name (a pattern goes to the file selector).
void load_command();
// F1.
void file_menu(int count);

// The name buffer shared by the fields of Load, Save and Name (room for
// 64 characters, the field's filler cell and the NUL).
extern char file_name_buffer[file_name_max + 2];

// The file selector (Load with an empty name or a pattern); gives a path
// or "".  Until one is set a pattern loads nothing.
using FileSelector = std::string (*)(const std::string& pattern);
void set_file_selector(FileSelector fn);

// The backup name of a file: its extension, when one of its last four
// characters is ".", replaced by ".bak"; else ".bak" appended.
std::string backup_name(const std::string& name);
