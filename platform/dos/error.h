// DOS error numbers, as the failed DOS call of a program would report them.
#pragma once

namespace dos {

enum error_code : int {
  err_none = 0,
  err_disk_full = 1,          // ENOSPC (the shared texts call 1 "Disk Full.")
  err_file_not_found = 2,     // ENOENT
  err_path_not_found = 3,     // ENOTDIR
  err_too_many_open = 4,      // EMFILE, ENFILE
  err_access_denied = 5,      // EACCES, EPERM, EISDIR
  err_invalid_handle = 6,     // EBADF
  err_no_memory = 8,          // ENOMEM
  err_no_more_files = 18,     // find next ran out of names
  err_write_protect = 19,     // EROFS
  err_general_failure = 31,   // EIO
  err_file_exists = 80,       // EEXIST
  err_unlisted = 88,          // anything else
};

// The DOS error number for a host errno value.
int error_from_errno(int host_errno);

// The error number of the last failed DOS call of this process.
int last_error();
void set_last_error(int code);

// Sets last_error from errno and returns -1 (for "return fail();").
int fail_from_errno();

// The host's words for a DOS error number ("No space left on device"), for
// messages that tell the user why a file operation failed.
const char* error_reason(int code);

}  // namespace dos
