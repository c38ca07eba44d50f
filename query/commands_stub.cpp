// Placeholders for the FILES screen commands until their real files land.
#include "query/commands.h"

int view_file() { return -1; }
void print_file(const char*) {}
void limit_command() {}
void limit_dates() {}
void limit_filespec() {}
bool valid_date(int month, int day) { return month >= 1 && month <= 12 && day >= 1 && day <= 31; }
void clear_command() {}
void reset_dates() {}
void setup_command() {}
int open_command() { return 0; }
bool exit_command() { return false; }
