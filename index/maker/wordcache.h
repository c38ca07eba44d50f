// Word -> file-set position for the words a run has already met, and the
// stop words among them: one open-addressing table, so that a repeated word
// costs one hash and one compare.  Positions only change when the word
// files are rebuilt, and the table is emptied then.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class word_cache {
 public:
  // The n < 8 bytes at w as the low bytes of a number (a memcpy of a
  // variable length would be a library call).
  static std::uint64_t tail_of(const char* w, int n) {
    std::uint64_t x = 0;
    for (int k = n - 1; k >= 0; --k) x = (x << 8) | static_cast<unsigned char>(w[k]);
    return x;
  }

  static constexpr std::int32_t stop = -2;  // the word is a stop word

  static std::uint64_t hash(const char* w, int len) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(len);
    int i = 0;
    for (; i + 8 <= len; i += 8) {
      std::uint64_t x;
      std::memcpy(&x, w + i, 8);
      h = (h ^ x) * 0xFF51AFD7ED558CCDull;
      h ^= h >> 32;
    }
    std::uint64_t x = tail_of(w + i, len - i);
    h = (h ^ x) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
  }

  // The stored value and the mark of the last scan that met the word.
  struct entry {
    std::int32_t value;
    std::uint32_t seen;
  };

  // The word's entry, or nullptr.
  entry* find_entry(const char* w, int len, std::uint64_t h) {
    if (slots_.empty()) return nullptr;
    std::size_t mask = slots_.size() - 1;
    std::uint32_t tag = static_cast<std::uint32_t>(h >> 32);
    const std::uint64_t head = head_of(w, len);
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
      slot& s = slots_[i];
      if (s.len == 0) return nullptr;
      if (s.tag == tag && s.len == len && s.head == head &&
          (len <= 8 || std::memcmp(text_of(s) + 8, w + 8, static_cast<std::size_t>(len - 8)) == 0))
        return &s.e;
    }
  }

  // The stored value, or nullptr.
  const std::int32_t* find(const char* w, int len, std::uint64_t h) const {
    if (slots_.empty()) return nullptr;
    std::size_t mask = slots_.size() - 1;
    std::uint32_t tag = static_cast<std::uint32_t>(h >> 32);
    const std::uint64_t head = head_of(w, len);
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
      const slot& s = slots_[i];
      if (s.len == 0) return nullptr;
      if (s.tag == tag && s.len == len && s.head == head &&
          (len <= 8 || std::memcmp(text_of(s) + 8, w + 8, static_cast<std::size_t>(len - 8)) == 0))
        return &s.e.value;
    }
  }

  void add(const char* w, int len, std::uint64_t h, std::int32_t value, std::uint32_t seen = 0) {
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    place(w, len, h, value, seen);
  }

  void clear() {
    slots_.clear();
    text_.clear();
    count_ = 0;
  }

 private:
  // The first 8 characters, kept in the slot so that most compares need
  // no second memory access.
  static std::uint64_t head_of(const char* w, int len) {
    if (len >= 8) {
      std::uint64_t x;
      std::memcpy(&x, w, 8);
      return x;
    }
    return tail_of(w, len);
  }

  struct slot {
    std::uint64_t head = 0;
    std::uint32_t tag = 0;
    std::uint32_t offset = 0;  // into text_
    entry e = {0, 0};
    std::int32_t len = 0;      // 0: empty
  };

  const char* text_of(const slot& s) const { return text_.data() + s.offset; }

  void place(const char* w, int len, std::uint64_t h, std::int32_t value, std::uint32_t seen) {
    std::uint32_t offset = static_cast<std::uint32_t>(text_.size());
    text_.insert(text_.end(), w, w + len);
    insert_slot(slot{head_of(w, len), static_cast<std::uint32_t>(h >> 32), offset, entry{value, seen}, len}, h);
    ++count_;
  }

  void insert_slot(const slot& n, std::uint64_t h) {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(h) & mask;
    while (slots_[i].len != 0) i = (i + 1) & mask;
    slots_[i] = n;
  }

  void grow() {
    std::vector<slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 4096 : old.size() * 2, slot{});
    for (const slot& s : old)
      if (s.len != 0) insert_slot(s, hash(text_of(s), s.len));
  }

  std::vector<slot> slots_;
  std::vector<char> text_;
  std::size_t count_ = 0;
};
