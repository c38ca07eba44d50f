// File-name rules of the programs that add a default extension or keep a
// backup.  Both look only at the last path component, so a "." in a
// directory name ("./work", "~/.notes/work", "a.b/notes") never counts.
#pragma once

#include <string>

namespace dos {

// The name with ext (".jex") appended when its last component holds no ".".
std::string with_default_extension(const std::string& name, const std::string& ext);

// The backup name: the last component is cut at a "." among its last four
// characters (the rightmost such), then ".bak" is appended: "notes.jex" ->
// "notes.bak", "a.b.c" -> "a.b.bak", "readme" -> "readme.bak".
std::string backup_file_name(const std::string& name);

}  // namespace dos
