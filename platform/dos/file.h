// DOS file handles over host file descriptors.
//
// Every call that fails returns -1 and leaves a DOS error number in
// dos::last_error() (see error.h).  Handles are small positive integers;
// 0, 1 and 2 are standard input, output and error as on DOS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos/stamp.h"

namespace dos {

enum class open_mode { read = 0, write = 1, read_write = 2 };
enum class seek_from { start = 0, current = 1, end = 2 };

// Opens an existing file.  A path that does not exist as written is looked
// up again without regard to case, one component at a time (path.h).
int open(const std::string& path, open_mode mode);

// What open_ordinary learnt of the file.
struct file_info {
  stamp modified;  // as file_stamp gives it
  long size = 0;   // as file_length gives it
};

// Opens a file for reading only when the path, exactly as written, names an
// ordinary file: a device, a pipe or a directory is never opened, a path
// with "\" in it is not taken, and no case fallback is tried.  Fills info
// from the look taken just before the open.  Returns the handle, or -1
// (last_error 2 when the path is not such a file): the caller then takes the
// general way.  Two host calls, where a check, open() and file_stamp() one
// after another take five or more.
int open_ordinary(const std::string& path, file_info& info);

// The look open_ordinary takes, without the open: 0 and info when the path,
// exactly as written, names an ordinary file; -1 (last_error 2) otherwise.
int look_ordinary(const std::string& path, file_info& info);
// open_ordinary for a path look_ordinary has just found an ordinary file:
// the open alone.  Should a pipe have taken the file's place meanwhile, the
// open does not wait for a writer (its reads then fail).
int open_looked(const std::string& path);

// True when the path as written could be opened for reading by this
// process (the permission test of an open, without the open).
bool readable(const std::string& path);

// True when the path as written could be opened for writing by this
// process (the permission test alone; nothing is opened).
bool writable(const std::string& path);

// Creates a file, or truncates an existing one, open for reading and writing.
int create(const std::string& path);

// Reads up to count bytes; returns the number read (0 at the end of the file).
long read(int handle, void* buffer, std::size_t count);

// Writes count bytes; returns the number written, which is short exactly when
// the host wrote fewer (a full disk).  Writing 0 bytes changes nothing.
long write(int handle, const void* buffer, std::size_t count);

// Moves the file position; returns the new position from the start.
long seek(int handle, long offset, seek_from from);

// Cuts the file at the current position (DOS: write of 0 bytes).
int truncate_here(int handle);

// Closes the handle, writing out anything buffered first.
int close(int handle);

int remove(const std::string& path);
// As on DOS, refuses (error 5) when `to` exists.
int rename(const std::string& from, const std::string& to);
// Puts `from` in place of `to` in one step, whether or not `to` exists, and
// gives it the permission bits `to` had (for writing a file safely through
// a temporary copy).
int replace(const std::string& from, const std::string& to);

// Makes standard input (handle 0) read from this handle's file.
int duplicate_to_stdin(int handle);

// Length of the open file, or -1.
long file_length(int handle);

// Asks the host to set aside the disk blocks of a file about to be written
// up to length bytes, which makes writing a large new file cheaper.  The
// file's length and bytes do not change.  Where the host cannot do it,
// nothing happens; a full disk shows when the writes come.
void reserve(int handle, long length);

// Buffered mode for sequential work.  Reads and writes return exactly the
// counts and bytes the unbuffered calls would; the host sees fewer, larger
// transfers.  A write failure the buffer hides is reported by the next call
// that has to flush (seek, read, close, set_buffered(false)).  With
// CORVEL_PLAIN_IO=1 in the environment this call does nothing and every
// handle stays unbuffered.
int set_buffered(int handle, bool on);

// True when CORVEL_PLAIN_IO=1 switched all buffering off.
bool plain_io();

// Reads count bytes at position pos without moving the file position
// (a single host call; cheap for large blocks).  Returns the number read.
long read_at(int handle, long pos, void* buffer, std::size_t count);

// Writes count bytes at position pos without moving the file position.
// Returns the number written (short on a full disk), or -1.
long write_at(int handle, long pos, const void* buffer, std::size_t count);

// Memory-held mode for a file that one program reads and rewrites at random
// positions (the builder's keyed index files): the whole file is read once,
// read_at, write_at and file_length work on the copy, and the changed pages
// are written back by held_release, close, or any other call on the handle.
// The bytes of the file end up exactly as with direct calls.  With
// CORVEL_PLAIN_IO=1 set_held does nothing.  0, or -1.
int set_held(int handle, bool on);
int held_release(int handle);
// Used by the calls above: true when the handle is held (result set).
bool held_read(int handle, long pos, void* buffer, std::size_t count, long& result);
bool held_write(int handle, long pos, const void* buffer, std::size_t count, long& result);
bool held_length(int handle, long& result);

// Reads a whole file into out.  Returns 0, or -1 with last_error set.
int read_whole_file(const std::string& path, std::string& out);

// True when path names an ordinary file (after the case fallback).
bool file_exists(const std::string& path);

}  // namespace dos
