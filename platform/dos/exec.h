// Running the command interpreter and other programs.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dos {

// COMSPEC, else $SHELL, else /bin/sh.
std::string command_interpreter();

// Runs "interpreter -c command" and waits; returns its exit status, or -1
// when it could not be started.
int run_command(const std::string& command);

// Runs the interpreter itself (a DOS shell) and waits.
int run_shell();

// Looks for a program: a name with a directory is taken as it is; otherwise
// every PATH entry is tried (an empty entry is the current directory), each
// with the name as given, then with ".com" and ".exe" appended.  Returns the
// path found, or "" (last_error 2).
std::string find_program(const std::string& name);

// Starts a program (looked up by find_program) with arguments and waits;
// returns its exit status, or -1 when it could not be started.
int run_program(const std::string& name, const std::vector<std::string>& args);

// Runs the command "cls" that programs run at their end to clear the
// screen.  A front end that owns the screen may take it over with
// set_cls_handler; by default the terminal is cleared through "clear".
int run_cls();
void set_cls_handler(std::function<int()> handler);

}  // namespace dos
