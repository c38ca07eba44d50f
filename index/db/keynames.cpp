#include "index/db/keynames.h"

#include <cctype>

#include "index/db/database.h"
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

const key_names& key_paths::names_in(const std::string& dir) {
  auto it = dirs_.find(dir);
  if (it == dirs_.end()) it = dirs_.emplace(dir, list_key_names(dir)).first;
  return it->second;
}

const std::string& key_paths::resolved(const std::string& dir) {
  auto it = resolved_.find(dir);
  if (it == resolved_.end()) it = resolved_.emplace(dir, resolver_.resolve(dir)).first;
  return it->second;
}

std::string key_paths::find(const std::string& key) {
  dos::path_parts parts = dos::split_path(file_key_path(key));
  const std::string name = key_spelling(parts.name + parts.ext);
  std::string places[2] = {parts.dir, {}};
  int count = 1;
  if (!index_dir_.empty() && (parts.dir.empty() || parts.dir[0] != '/')) places[count++] = index_dir_ + parts.dir;
  for (int i = 0; i < count; ++i) {
    const std::string dir = resolved(places[i]);
    const key_names& names = names_in(dir);
    auto k = names.find(name);
    if (k == names.end()) continue;
    std::string d = dir;
    if (!d.empty() && d.back() != '/') d += '/';
    return d + k->second.name;
  }
  return {};
}
