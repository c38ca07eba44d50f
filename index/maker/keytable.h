// A table from keys to numbers for the builder's per-file lookups (the
// file index's keys, the keys claimed in a run): the keys are kept in one
// block of text and found through one open-addressed array of their
// hashes, so a lookup touches one slot and one key, and an insert
// allocates nothing of its own.
#pragma once

#ifndef XXH_INLINE_ALL
#define XXH_INLINE_ALL
#endif
#include <xxhash.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class key_table {
 public:
  // Room for n keys without growing.
  void reserve(std::size_t n) {
    std::size_t want = 16;
    while (want < n + n / 2) want *= 2;
    if (want > slots_.size()) rehash(want);
  }

  // The hash the table files a key under (for a key looked up in several
  // tables).
  static std::uint64_t hash(std::string_view key) { return XXH3_64bits(key.data(), key.size()); }

  // The number kept for key, or nullptr.
  const std::uint32_t* find(std::string_view key) const { return find(key, hash(key)); }
  const std::uint32_t* find(std::string_view key, std::uint64_t h) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      const slot& s = slots_[i];
      if (s.len == empty) return nullptr;
      if (s.hash == h && s.len == key.size() && text_.compare(s.at, s.len, key) == 0) return &s.value;
    }
  }

  // Keeps value for key unless the key is there: then the number kept
  // before and false.
  std::pair<std::uint32_t, bool> try_emplace(std::string_view key, std::uint32_t value) {
    return try_emplace(key, hash(key), value);
  }
  std::pair<std::uint32_t, bool> try_emplace(std::string_view key, std::uint64_t h, std::uint32_t value) {
    if ((count_ + 1) * 3 > slots_.size() * 2) rehash(slots_.empty() ? 16 : slots_.size() * 2);
    std::size_t i = h & mask_;
    for (;; i = (i + 1) & mask_) {
      const slot& s = slots_[i];
      if (s.len == empty) break;
      if (s.hash == h && s.len == key.size() && text_.compare(s.at, s.len, key) == 0) return {s.value, false};
    }
    slots_[i] = {h, static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(key.size()), value};
    text_.append(key);
    ++count_;
    return {value, true};
  }

  std::size_t size() const { return count_; }

 private:
  static constexpr std::uint32_t empty = 0xFFFFFFFFu;
  struct slot {
    std::uint64_t hash = 0;
    std::uint32_t at = 0, len = empty;
    std::uint32_t value = 0;
  };
  void rehash(std::size_t size) {
    std::vector<slot> old;
    old.swap(slots_);
    slots_.assign(size, slot{});
    mask_ = size - 1;
    for (const slot& s : old) {
      if (s.len == empty) continue;
      std::size_t i = s.hash & mask_;
      while (slots_[i].len != empty) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  std::vector<slot> slots_;
  std::size_t mask_ = 0, count_ = 0;
  std::string text_;
};
