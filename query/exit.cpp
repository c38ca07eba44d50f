// The Exit command.
#include "query/commands.h"
#include "screen/prompt.h"

// The \x01 bytes switch highlighting on and off around the Y.
bool exit_command() { return confirm_yes("Exit:", "", "Press \x01Y\x01 if you really want to quit."); }
