/*
 * Plain string work: both functions accept a "." only from where the last path component starts.
 */
#include "platform/dos/names.h"

namespace dos {

namespace {
std::size_t last_component(const std::string& name) {
  std::size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}
}  // namespace

std::string with_default_extension(const std::string& name, const std::string& ext) {
  if (name.find('.', last_component(name)) != std::string::npos) return name;
  return name + ext;
}

std::string backup_file_name(const std::string& name) {
  std::size_t start = last_component(name);
  // A last component under four characters is searched whole, never further left: "x.y/ab" gives
  // from = 4, so the "." at 1 is refused.
  std::size_t from = name.size() >= start + 4 ? name.size() - 4 : start;
  std::size_t dot = name.rfind('.');
  std::string base = dot != std::string::npos && dot >= from ? name.substr(0, dot) : name;
  return base + ".bak";
}

}  // namespace dos
