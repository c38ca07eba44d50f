// The Order menu: Clean, Position, and sorting the pile by description,
// number or creation time.
#pragma once

void order_menu();
// The Position layout: the windows side by side in bands of 5 rows.
void position_notes();
