// wex: the command line, the start-up of the editor and its end.
#pragma once

int wex_main(int argc, char** argv);
// The screen and the workspaces as at start, without loading anything
// (start-up, and tests of the editor functions).
void start_editor_screen();
