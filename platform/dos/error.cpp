/*
 * Translates host errno values into DOS error numbers and keeps the latest one for each thread. A
 * failing call records its number through set_last_error or fail_from_errno, and nothing here
 * clears it on success, so last_error is meaningful only right after a failure.
 */
#include "platform/dos/error.h"

#include <cerrno>

namespace dos {

namespace {
// Per thread: files may be read on several threads at once.
thread_local int g_last_error = 0;
}

int error_from_errno(int e) {
  switch (e) {
    case 0: return err_none;
    case ENOSPC: return err_disk_full;
    case ENOENT: return err_file_not_found;
    case ENOTDIR: return err_path_not_found;
    case EMFILE:
    case ENFILE: return err_too_many_open;
    case EACCES:
    case EPERM:
    case EISDIR: return err_access_denied;
    case EEXIST: return err_file_exists;
    case EROFS: return err_write_protect;
    case EIO: return err_general_failure;
    default: return err_unlisted;
  }
}

// The texts are string literals, so the pointer stays valid and must not be freed; err_none also
// gets "Unknown error".
const char* error_reason(int code) {
  switch (code) {
    case err_disk_full: return "No space left on device";
    case err_file_not_found: return "No such file or directory";
    case err_path_not_found: return "Not a directory";
    case err_too_many_open: return "Too many open files";
    case err_access_denied: return "Permission denied";
    case err_invalid_handle: return "Bad file descriptor";
    case err_no_memory: return "Cannot allocate memory";
    case err_write_protect: return "Read-only file system";
    case err_general_failure: return "Input/output error";
    case err_file_exists: return "File exists";
    default: return "Unknown error";
  }
}

int last_error() { return g_last_error; }
void set_last_error(int code) { g_last_error = code; }

int fail_from_errno() {
  // errno must still be that of the failed call, since a cleanup call in between may overwrite it.
  g_last_error = error_from_errno(errno);
  return -1;
}

}  // namespace dos
