#include "index/db/keynames.h"

#include <cctype>

#include "index/db/database.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"
#include "platform/dos/path.h"

std::string key_spelling(const std::string& name) {
  std::string up = name;
  for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return up;
}

key_names list_key_names(const std::string& dir) {
  std::string d = dir;
  if (!d.empty() && d.back() != '/' && d.back() != '\\') d += '/';
  return key_names_of(dos::ordinary_names(d));
}

key_names key_names_of(const std::vector<std::string>& names) {
  key_names out;
  for (const std::string& name : names) {
    std::string up = key_spelling(name);
    key_name& k = out[up];
    // A name spelt as the key spells it wins; otherwise the first one met.
    if (k.count == 0 || name == up) k.name = name;
    ++k.count;
  }
  return out;
}

namespace {

// list_key_names from a listing.
key_names key_names_in(const std::string& dir) {
  std::vector<std::string> names;
  if (std::shared_ptr<const dos::dir_listing> l = dos::list_directory(dir))
    for (const dos::dir_listing::entry& e : l->entries)
      if (e.ordinary && !e.name.empty() && e.name[0] != '.') names.push_back(e.name);
  return key_names_of(names);
}

}  // namespace

std::string key_paths::find(const std::string& key) {
  dos::path_parts parts = dos::split_path(file_key_path(key));
  const std::string name = key_spelling(parts.name + parts.ext);
  std::string places[2] = {parts.dir, {}};
  int count = 1;
  if (!index_dir_.empty() && (parts.dir.empty() || parts.dir[0] != '/')) places[count++] = index_dir_ + parts.dir;
  for (int i = 0; i < count; ++i) {
    const std::string& dir = resolved_.get(places[i], [&] { return resolver_.resolve(places[i]); });
    std::string d = dir;
    if (!d.empty() && d.back() != '/') d += '/';
    const key_names* names = dirs_.made(dir);
    if (!names) {
      // Before the directory is listed: the name as the key spells it wins
      // when it is there, and then no listing is needed.
      dos::file_info info;
      if (!name.empty() && name[0] != '.' && dos::look_ordinary(d + name, info) == 0) return d + name;
      names = &dirs_.get(dir, [&] { return key_names_in(dir); });
    }
    auto k = names->find(name);
    if (k == names->end()) continue;
    return d + k->second.name;
  }
  return {};
}
