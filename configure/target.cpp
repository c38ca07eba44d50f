// Finding, reading and rewriting a target's parameter block.
#include "configure/target.h"

#include <new>

#include "config/params.h"
#include "platform/dos/commit.h"
#include "platform/dos/file.h"
#include "platform/dos/path.h"

namespace cfg {

std::string find_target(const std::string& name) {
  std::string here = dos::executable_name(name);
  if (dos::file_exists(here)) return here;
  if (!dos::split_path(name).dir.empty()) return here;
  std::string there = dos::executable_name(dos::program_dir() + name);
  if (dos::file_exists(there)) return there;
  return here;
}

std::string exe_name_for(const std::string& argument) {
  dos::path_parts p = dos::split_path(argument);
  std::string file = p.name + p.ext;
  std::size_t dot = file.find('.');
  if (dot != std::string::npos) file.erase(dot);
  return p.dir + file + ".exe";
}

long locate_block(const std::uint8_t* data, std::size_t size, std::size_t block_len) {
  long at = find_param_block(data, size);
  // A marker too near the end to hold its block is no block: reading or
  // patching it would run past the file.  No later marker can have room.
  if (at < 0 || std::size_t(at) + param_marker_len + block_len > size) return -1;
  return at;
}

ReadStatus read_target(const std::string& path, std::size_t block_len, TargetImage& out) {
  out.path = path;
  out.bytes.clear();
  out.block_at = -1;
  // Only an ordinary file is a program: opening a pipe would wait for a
  // writer, a device or a directory holds no block.
  if (!dos::file_exists(path)) return ReadStatus::cannot_open;
  int h = dos::open(path, dos::open_mode::read);
  if (h < 0) return ReadStatus::cannot_open;
  ReadStatus status = ReadStatus::ok;
  try {
    long length = dos::file_length(h);
    if (length > 0) out.bytes.reserve(std::size_t(length));
    char chunk[65536];
    for (;;) {
      long n = dos::read(h, chunk, sizeof chunk);
      if (n < 0) {
        status = ReadStatus::read_failed;
        break;
      }
      if (n == 0) break;
      out.bytes.append(chunk, std::size_t(n));
    }
  } catch (const std::bad_alloc&) {
    status = ReadStatus::no_memory;
  }
  dos::close(h);
  if (status != ReadStatus::ok) {
    out.bytes.clear();
    return status;
  }
  out.block_at = locate_block(reinterpret_cast<const std::uint8_t*>(out.bytes.data()), out.bytes.size(),
                              block_len);
  return out.block_at < 0 ? ReadStatus::no_marker : ReadStatus::ok;
}

WriteStatus write_whole(const std::string& path, const std::string& bytes) {
  // Symbolic links are followed, so the link stays and the file it names
  // gets the new contents.
  std::string target = dos::real_path(path);
  if (dos::file_exists(target) && !dos::writable(target)) return WriteStatus::cannot_open;
  dos::path_parts p = dos::split_path(target);
  std::string temp = p.dir + "." + p.name + p.ext + ".cfgnew";
  int h = dos::create(temp);
  if (h < 0) return WriteStatus::cannot_open;
  bool ok = dos::write(h, bytes.data(), bytes.size()) == long(bytes.size());
  ok = ok && dos::commit(h) == 0;
  ok = dos::close(h) == 0 && ok;
  ok = ok && dos::replace(temp, target) == 0;
  if (!ok) {
    dos::remove(temp);
    return WriteStatus::write_failed;
  }
  dos::commit_directory(p.dir.empty() ? "." : p.dir);
  return WriteStatus::ok;
}

}  // namespace cfg
