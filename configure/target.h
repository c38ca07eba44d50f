// Finding, reading and rewriting the parameter block inside a configured
// program's executable.
//
// A target is read whole into memory, the first marker with room for the
// whole block behind it is the block, and the file is written back whole
// with only the block's bytes changed: through a temporary file beside it,
// flushed to the disk and renamed over the target with the target's mode.
// A failure leaves the target as it was; a running copy of the program is
// never written into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cfg {

// Where a configurator looks for a target named like "ixseek.exe": in the
// current directory, then in the configurator's own directory (installed
// programs live together); each place also without ".exe".  A name with a
// directory part is taken as it is.  Gives the name that exists, or the
// name in the current directory when there is none.
std::string find_target(const std::string& name);

// jexcfg's argument rule: everything from the first "." of the file name
// replaced by ".exe" ("jex.com" -> "jex.exe"); a directory part is kept.
std::string exe_name_for(const std::string& argument);

// Offset of the first marker with block_len bytes behind it inside
// data[0..size), or -1.
long locate_block(const std::uint8_t* data, std::size_t size, std::size_t block_len);

enum class ReadStatus { ok, cannot_open, read_failed, no_marker, no_memory };

// A target's bytes and where its block (marker first) starts.
struct TargetImage {
  std::string path;
  std::string bytes;
  long block_at = -1;
  std::uint8_t* block() { return reinterpret_cast<std::uint8_t*>(bytes.data()) + block_at; }
};

// Reads the whole file and finds its block (block_len bytes after the marker).
ReadStatus read_target(const std::string& path, std::size_t block_len, TargetImage& out);

enum class WriteStatus { ok, cannot_open, write_failed };

// Writes bytes as the new contents of path, safely (see above).  cannot_open:
// the file may not be written, or no temporary file can be made beside it;
// write_failed: writing, flushing or renaming failed.
WriteStatus write_whole(const std::string& path, const std::string& bytes);

}  // namespace cfg
