// The Workspace screen (F2): the ten workspaces on the second prompt line,
// used, altered and current marked; digits and arrows select.
#pragma once

void workspace_screen(int count);
// Draws the markers again when the screen is open (select_workspace).
void workspace_screen_markers();
