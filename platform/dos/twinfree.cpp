#include "platform/dos/twinfree.h"

#include <algorithm>

namespace dos {

namespace {

std::string upper_of(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Spellings kept per name: enough for the few ways one name is written
// across a tree (README, Readme, readme).
constexpr std::size_t learned_per_name = 4;

// Names in one case are tried in any case.
bool mixed_case(std::string_view name) {
  bool small = false, capital = false;
  for (char c : name) {
    small = small || (c >= 'a' && c <= 'z');
    capital = capital || (c >= 'A' && c <= 'Z');
  }
  return small && capital;
}

}  // namespace

void twin_free_dirs::trust(std::vector<dir_note> notes) {
  trusted_.reserve(trusted_.size() + notes.size());
  for (dir_note& n : notes) trusted_[{n.stamp.device, n.stamp.inode}] = std::move(n);
}

namespace {

std::string without_slash(const std::string& dir) {
  std::string d = dir;
  if (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

}  // namespace

const dir_note* twin_free_dirs::held_now(const std::string& dir) const {
  if (trusted_.empty()) return nullptr;
  dir_stamp st;
  if (!directory_stamp(without_slash(dir), st)) return nullptr;
  auto it = trusted_.find({st.device, st.inode});
  return it != trusted_.end() && it->second.stamp == st ? &it->second : nullptr;
}

const dir_note* twin_free_dirs::held(const std::string& dir) {
  if (trusted_.empty()) return nullptr;
  return held_.get(without_slash(dir), [&] { return held_now(dir); });
}

bool twin_free_dirs::holds(const std::string& dir) { return held(dir) != nullptr; }

bool twin_free_dirs::lacks(const std::string& dir, std::string_view name) {
  const dir_note* n = held(dir);
  return n && !std::binary_search(n->names.begin(), n->names.end(), folded_name_hash(name));
}

bool twin_free_dirs::lacks_now(const std::string& dir, std::string_view name) const {
  const dir_note* n = held_now(dir);
  return n && !std::binary_search(n->names.begin(), n->names.end(), folded_name_hash(name));
}

namespace {
std::shared_ptr<twin_free_dirs> run_wide;
}  // namespace

void use_twin_free(std::shared_ptr<twin_free_dirs> dirs) { run_wide = std::move(dirs); }
twin_free_dirs* trusted_twin_free() { return run_wide.get(); }

void twin_free_dirs::learn_all(const dir_listing& listing) {
  std::vector<std::string_view> mixed;
  for (std::size_t i = 0; i < listing.size(); ++i)
    if (mixed_case(listing.name(i))) mixed.push_back(listing.name(i));
  if (mixed.empty()) return;
  std::unique_lock<std::shared_mutex> hold(learned_mutex_);
  for (std::string_view name : mixed) note_spelling(name);
}

void twin_free_dirs::note_spelling(std::string_view name) {
  std::string up = upper_of(name);
  std::vector<std::string>& known = learned_[up];
  for (const std::string& k : known)
    if (k == name) return;
  if (known.size() < learned_per_name) known.emplace_back(name);
}

std::vector<std::string> twin_free_dirs::spellings(const std::string& upper) {
  // A name met in mixed case is most likely spelt so again; the others are
  // mostly in small letters.
  std::vector<std::string> out;
  {
    std::shared_lock<std::shared_mutex> hold(learned_mutex_);
    auto it = learned_.find(upper);
    if (it != learned_.end()) out = it->second;
  }
  std::string lower = upper;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  out.push_back(lower);
  if (upper != lower) out.push_back(upper);
  return out;
}

}  // namespace dos
