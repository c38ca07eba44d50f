#include "index/db/keynames.h"

#include <cctype>
#include <string_view>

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

// The name list_key_names gives for a key's name (in upper case) from a
// listing: of the ordinary names, dot-files left out, that are the same but
// for letter case, the one spelt as the key spells it, else the first; ""
// when there is none.
std::string key_name_in(const dos::dir_listing* l, const std::string& name) {
  long first = -1;
  for (long i = l ? l->first_folded(name) : -1; i >= 0; i = l->next_folded(static_cast<std::size_t>(i))) {
    const std::size_t at = static_cast<std::size_t>(i);
    std::string_view n = l->name(at);
    if (!l->ordinary(at) || n.empty() || n[0] == '.') continue;
    if (n == name) return std::string(n);
    if (first < 0) first = i;
  }
  return first < 0 ? std::string() : std::string(l->name(static_cast<std::size_t>(first)));
}

// The last name of a directory path with its trailing "/" ("" for "").
std::string_view last_name(std::string_view dir) {
  if (!dir.empty() && dir.back() == '/') dir.remove_suffix(1);
  std::size_t slash = dir.rfind('/');
  return slash == std::string_view::npos ? dir : dir.substr(slash + 1);
}

bool has_small_letters(std::string_view s) {
  for (char c : s)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}

}  // namespace

std::string key_paths::find(const std::string& key, bool* looked) {
  if (looked) *looked = false;
  dos::path_parts parts = dos::split_path(file_key_path(key));
  const std::string name = key_spelling(parts.name + parts.ext);
  std::string places[2] = {parts.dir, {}};
  int count = 1;
  if (!index_dir_.empty() && (parts.dir.empty() || parts.dir[0] != '/')) places[count++] = index_dir_ + parts.dir;
  for (int i = 0; i < count; ++i) {
    const dir_state& st = resolved_.get(places[i], [&] {
      dir_state made;
      made.dir = resolver_.resolve(places[i]);
      made.with_slash = made.dir;
      if (!made.with_slash.empty() && made.with_slash.back() != '/') made.with_slash += '/';
      if (!twins_.empty() && !dirs_.made(made.dir)) {
        // A listing kept from before (an earlier query's) answers at the
        // cost of one status call of the directory.
        if (std::shared_ptr<const dos::dir_listing> kept = dos::kept_listing_of(made.dir))
          dirs_.get(made.dir, [&] { return kept; });
        else
          made.twin_free = twins_.holds(made.with_slash);
      }
      return made;
    });
    const std::string& dir = st.dir;
    const std::string& d = st.with_slash;
    const std::shared_ptr<const dos::dir_listing>* listing = dirs_.made(dir);
    if (!listing) {
      dos::file_info info;
      if (!name.empty() && name[0] != '.') {
        if (st.twin_free) {
          // No two names of one key spelling there: a file found under any
          // spelling is the one the listing would give.
          for (const std::string& s : twins_.spellings(name))
            if (dos::look_ordinary(d + s, info) == 0) {
              if (looked) *looked = true;
              return d + s;
            }
        } else if (!has_small_letters(last_name(d)) && dos::look_ordinary(d + name, info) == 0) {
          // Before the directory is listed: the name as the key spells it
          // wins when it is there, and then no listing is needed.  Only a
          // directory whose own name has no small letters is likely to hold
          // such names (a tree of DOS names); elsewhere the look nearly
          // always fails.
          if (looked) *looked = true;
          return d + name;
        }
      }
      listing = &dirs_.get(dir, [&] {
        std::shared_ptr<const dos::dir_listing> made = dos::list_directory(dir);
        if (made && !twins_.empty()) twins_.learn_all(*made);
        return made;
      });
    }
    std::string found = key_name_in(listing->get(), name);
    if (found.empty()) continue;
    return d + found;
  }
  return {};
}
