/*
 * Answers whether a name is absent from a directory without listing it. Notes are packed into a
 * table searched by device and inode, and an entry counts only while the directory's present stamp
 * equals the noted one. Absence is then read from the sorted hashes of its folded names.
 * Separately, spellings learned from listings, under a mutex, are joined with the table's to
 * suggest which names to try.
 */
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

}  // namespace

// The hashes go onto the end of one shared array: notes of 3 and 2 names get first 0, count 3 and
// first 3, count 2. Each note's hashes must already be sorted, since lacks_in searches them by
// halves.
void twin_free_table::add(const dir_note& note) {
  dir d;
  d.stamp = note.stamp;
  d.first = static_cast<std::uint32_t>(names.size());
  d.count = static_cast<std::uint32_t>(note.names.size());
  names.insert(names.end(), note.names.begin(), note.names.end());
  dirs.push_back(d);
}

// Must run after the last add() and before find(). Only dirs is reordered, so the offsets into
// names stay right.
void twin_free_table::sort() {
  std::sort(dirs.begin(), dirs.end(), [](const dir& a, const dir& b) {
    return a.stamp.device != b.stamp.device ? a.stamp.device < b.stamp.device : a.stamp.inode < b.stamp.inode;
  });
}

const twin_free_table::dir* twin_free_table::find(std::uint64_t device, std::uint64_t inode) const {
  auto it = std::lower_bound(dirs.begin(), dirs.end(), std::make_pair(device, inode), [](const dir& d, const auto& k) {
    return d.stamp.device != k.first ? d.stamp.device < k.first : d.stamp.inode < k.second;
  });
  return it != dirs.end() && it->stamp.device == device && it->stamp.inode == inode ? &*it : nullptr;
}

// held_ keeps pointers into the table and is not cleared here, which is why the table must be set
// before the first lookup.
void twin_free_dirs::trust(std::shared_ptr<const twin_free_table> table) { table_ = std::move(table); }

namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// -1, 0 or 1 comparing with A-Z folded.
int folded_compare(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned, bytes above 0x7F sort after ASCII whether or not char is signed.
    const unsigned char x = static_cast<unsigned char>(folded(a[i])), y = static_cast<unsigned char>(folded(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

bool folded_less(std::string_view a, std::string_view b) {
  const int c = folded_compare(a, b);
  // Names equal when folded fall back to byte order, so "README" comes before "Readme" and the two
  // stay neighbours.
  return c != 0 ? c < 0 : a < b;
}

void twin_free_dirs::trust(const std::vector<dir_note>& notes) {
  auto table = std::make_shared<twin_free_table>();
  for (const dir_note& n : notes) table->add(n);
  table->sort();
  trust(std::move(table));
}

namespace {

// "a" and "a/" become one key, while the root "/" is kept whole.
std::string without_slash(const std::string& dir) {
  std::string d = dir;
  if (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

}  // namespace

const twin_free_dirs::entry* twin_free_dirs::held_now(const std::string& dir) const {
  if (empty()) return nullptr;
  dir_stamp st;
  if (!directory_stamp(without_slash(dir), st)) return nullptr;
  const entry* e = table_->find(st.device, st.inode);
  // find() matches identity only; the whole stamp must match too, or the directory has changed
  // since it was noted.
  return e && e->stamp == st ? e : nullptr;
}

const twin_free_dirs::entry* twin_free_dirs::held(const std::string& dir) {
  if (empty()) return nullptr;
  // The first answer for a directory is kept, a null one too, so later changes go unseen here;
  // lacks_now() asks held_now() afresh instead.
  return held_.get(without_slash(dir), [&] { return held_now(dir); });
}

bool twin_free_dirs::holds(const std::string& dir) { return held(dir) != nullptr; }

// False means "may be there", also for an untrusted directory. Two names sharing a hash can only
// turn a true into a false, never report a present name as absent.
bool twin_free_dirs::lacks_in(const entry* e, std::string_view name) const {
  if (!e) return false;
  const auto first = table_->names.begin() + e->first;
  return !std::binary_search(first, first + e->count, folded_name_hash(name));
}

bool twin_free_dirs::lacks_now(const std::string& dir, std::string_view name) const {
  return lacks_in(held_now(dir), name);
}

namespace {
std::shared_ptr<twin_free_dirs> run_wide;
}  // namespace

void use_twin_free(std::shared_ptr<twin_free_dirs> dirs) { run_wide = std::move(dirs); }
// run_wide keeps ownership, so a later use_twin_free() may leave this pointer dangling.
twin_free_dirs* trusted_twin_free() { return run_wide.get(); }

bool trusted_lacks(const std::string& dir, std::string_view name) { return run_wide && run_wide->lacks_now(dir, name); }

void twin_free_dirs::learn_all(const dir_listing& listing) {
  std::vector<std::string_view> mixed;
  for (std::size_t i = 0; i < listing.size(); ++i)
    if (mixed_case(listing.name(i))) mixed.push_back(listing.name(i));
  if (mixed.empty()) return;
  // Taken only once there is something to note, so listings without mixed-case names never wait
  // for the lock.
  std::unique_lock<std::shared_mutex> hold(learned_mutex_);
  for (std::string_view name : mixed) note_spelling(name);
}

void twin_free_dirs::note_spelling(std::string_view name) {
  std::string up = upper_of(name);
  std::vector<std::string>& known = learned_[up];
  for (const std::string& k : known)
    if (k == name) return;
  // A fifth spelling of the same name is dropped.
  if (known.size() < learned_per_name) known.emplace_back(name);
}

// With "Readme" learned, "README" gives "Readme", "readme", "README", in that order. A name
// without letters, such as "123", has equal lower and upper forms and gets just one of them.
std::vector<std::string> twin_free_dirs::spellings(const std::string& upper) {
  // A name met in mixed case is most likely spelt so again; the others are
  // mostly in small letters.
  std::vector<std::string> out;
  {
    std::shared_lock<std::shared_mutex> hold(learned_mutex_);
    auto it = learned_.find(upper);
    if (it != learned_.end()) out = it->second;
  }
  // Those the builder met, found by their folded order.
  if (table_) {
    const std::vector<std::string>& known = table_->spellings;
    // Folded comparison alone finds the start of the run of equal names, which the table's
    // folded_less order keeps together.
    auto it = std::lower_bound(known.begin(), known.end(), upper,
                               [](const std::string& s, const std::string& u) { return folded_compare(s, u) < 0; });
    for (; it != known.end() && folded_compare(*it, upper) == 0; ++it)
      if (std::find(out.begin(), out.end(), *it) == out.end()) out.push_back(*it);
  }
  std::string lower = upper;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  out.push_back(lower);
  if (upper != lower) out.push_back(upper);
  return out;
}

}  // namespace dos
