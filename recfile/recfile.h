// Keyed index files: B-trees of string keys, each with a 32-bit value, on
// 1024-byte nodes.  The root lives in the 1030-byte header and stays in
// memory while the file is open; every other node passes through one cache
// of 32 node buffers shared by all open keyed index files.  The cache is the
// main thread's: a file held whole (index_hold_nodes) takes no part in it
// and may be used on another thread, by one thread at a time, for as long
// as its handle is (opening, holding and closing are the main thread's).
//
// File-system failures are not returned: the library prints
// "\n  %s - Record Number %ld\n" and ends the program with status 1, through
// index_fatal_hook (tests may replace it; when the hook returns, the library
// still exits).
#pragma once

#include <cstdint>

constexpr int index_node_size = 1024;
constexpr int index_header_size = 1030;
constexpr int index_entries_size = 1014;
constexpr int index_max_key = 99;     // characters, without the NUL
constexpr int index_max_levels = 8;

// Where a node keeps its parts (the header, which holds the root, too):
// own position, used bytes, first child, the entries; in the header also
// the free-list head and the level count.
constexpr int index_off_own = 0;
constexpr int index_off_used = 4;
constexpr int index_off_first = 6;
constexpr int index_off_entries = 10;
constexpr int index_off_free_head = 1024;
constexpr int index_off_levels = 1028;

// One entry; also the caller's 108-byte argument buffer.
struct index_entry {
  std::int32_t child = -1;
  std::int32_t record_position = -1;
  char key[index_max_key + 1] = {};
};
static_assert(sizeof(index_entry) == 108);

struct index_path_element {
  std::int32_t position = 0;  // node on the cursor's path at this level
  std::int16_t offset = -1;   // entry offset, -1 before the first, used_bytes after the last
  // The node and offset last known to fit each other, and the state of the
  // node cache then: a walk checks each offset once, not at every step.
  std::int32_t fits_position = -1;
  std::int16_t fits_offset = -2;
  unsigned long fits_epoch = 0;
};

// Where each entry of a node starts, for searches that halve their way
// through a node's entries instead of walking them (kept by the library).
struct index_node_table {
  bool valid = false;
  std::int16_t count = 0;
  std::int16_t at[index_entries_size / 9 + 1] = {};
};

// One per open file, owned by the caller.
struct index_handle {
  int file = 0;
  bool header_dirty = false;
  // Opened for writing (or created): the builder walks every file it opens
  // in key order before it searches it, and its own insertions keep the
  // order, so a search may halve its way through a node.  Read-only files
  // are searched entry by entry, whatever order a damaged node has.
  bool ordered = false;
  index_node_table root_table;
  int level = 0;
  index_path_element path[index_max_levels] = {};
  std::uint8_t header[index_header_size] = {};  // root node, free_head, level_count
};

enum class index_access { read_only, read_write };

// The three failure texts.
extern const char* const index_msg_open;   // "ERROR - CANNOT OPEN/CLOSE FILE"
extern const char* const index_msg_read;   // "ERROR WHILE READING FILE"
extern const char* const index_msg_write;  // "ERROR WHILE WRITING FILE"

using index_fatal_fn = void (*)(const char* message, long record_number);
extern index_fatal_fn index_fatal_hook;
void index_fatal_default(const char* message, long record_number);

int index_create(const char* name, index_handle& h);
int index_open(const char* name, index_handle& h,
               index_access access = index_access::read_only);
int index_close(index_handle& h);

// 1 inserted; 0 the key is already present (nothing changes); -1 the key is
// longer than 99 characters, or the tree is 8 levels deep and its root
// nearly full (refused, nothing written).
int index_insert(index_entry& entry, index_handle& h);

// index_insert for a key that sorts after every key of the file (a rebuild
// inserting keys in ascending order): the insertion search would end on the
// rightmost path, so the path is taken from the cursor left by the previous
// append, or walked down the last entries, without comparing keys.  Files,
// results and the cursor come out exactly as with index_insert, which it
// falls back to when the key is not greater than the last one.
int index_append(index_entry& entry, index_handle& h);

// 1 found (entry filled, current); 0 not found.
int index_find(index_entry& entry, index_handle& h);
// 1 found; 0 not found, the next greater entry copied out; -2 none greater.
int index_seek(index_entry& entry, index_handle& h);
// 1 and an entry; -2 when there is none.
int index_first(index_entry& entry, index_handle& h);
int index_last(index_entry& entry, index_handle& h);
int index_next(index_entry& entry, index_handle& h);
int index_prev(index_entry& entry, index_handle& h);

// Keeps every node of the file in memory, out of the node cache, until
// index_close writes them all: for a file the builder makes whole (a
// rebuild's new word index), whose insertions would otherwise pass every
// node through the 32 slots.  The bytes written are those of the cache.
// 1, or 0 (nothing changed) for a file with a free list or a torn length,
// or when 8 files are held already.
int index_hold_nodes(index_handle& h);

// Closes the file without writing anything and forgets its cached nodes
// (for recovering after a fatal-hook exception in tests and fuzzing).
void index_discard(index_handle& h);

// True when 1030 header bytes describe a sound root: own position 0, used
// bytes up to 1014 with whole entries, 1 to 8 levels.  index_open makes the
// same check (and ends the program when it fails).
bool index_header_sound(const std::uint8_t header[index_header_size]);
// True when a node read at position describes itself soundly: its own
// position, its used bytes, and entries that end exactly at the used bytes
// with keys of at most 99 characters (the check made on every node read).
bool index_node_sound(const std::uint8_t* node, std::int32_t position);

// Header fields of an open file.
int index_level_count(const index_handle& h);
