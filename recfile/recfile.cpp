#include "recfile/recfile.h"

#include <cstdio>
#include <cstdlib>

const char* const index_msg_open = "ERROR - CANNOT OPEN/CLOSE FILE";
const char* const index_msg_read = "ERROR WHILE READING FILE";
const char* const index_msg_write = "ERROR WHILE WRITING FILE";

void index_fatal_default(const char* message, long record_number) {
  std::printf("\n  %s - Record Number %ld\n", message, record_number);
  std::fflush(stdout);
  std::exit(1);
}
index_fatal_fn index_fatal_hook = index_fatal_default;

// Placeholder bodies while the tree code is written.
int index_create(const char*, index_handle&) { return 1; }
int index_open(const char*, index_handle&, index_access) { return 1; }
int index_close(index_handle&) { return 1; }
int index_insert(index_entry&, index_handle&) { return 0; }
int index_find(index_entry&, index_handle&) { return 0; }
int index_seek(index_entry&, index_handle&) { return -2; }
int index_first(index_entry&, index_handle&) { return -2; }
int index_last(index_entry&, index_handle&) { return -2; }
int index_next(index_entry&, index_handle&) { return -2; }
int index_prev(index_entry&, index_handle&) { return -2; }
int index_level_count(const index_handle& h) { return h.header[1028] | (h.header[1029] << 8); }
