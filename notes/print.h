// Printing the current note on the first printer.
#pragma once

void print_note();
