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

  // The first 8 characters of a word, zero past its end.  A word has no NUL,
  // so for up to 8 characters the head is the whole word.
  static std::uint64_t head_of(const char* w, int len) {
    if (len >= 8) {
      std::uint64_t x;
      std::memcpy(&x, w, 8);
      return x;
    }
    return tail_of(w, len);
  }

  static constexpr std::int32_t stop = -2;  // the word is a stop word

  // The hash of a word whose head is known.  padded: the bytes after the
  // word may be read (the scan buffer's slack), so its last piece is one
  // 8-byte load; otherwise it is taken byte by byte.  Both give the same.
  template <bool padded>
  static std::uint64_t hash_from(const char* w, int len, std::uint64_t head) {
    std::uint64_t h = mix(0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(len), head);
    for (int i = 8; i < len; i += 8) {
      std::uint64_t x;
      const int rest = len - i;
      if (rest >= 8) {
        std::memcpy(&x, w + i, 8);
      } else if (padded) {
        std::memcpy(&x, w + i, 8);
        x &= (std::uint64_t{1} << (8 * rest)) - 1;
      } else {
        x = tail_of(w + i, rest);
      }
      h = mix(h, x);
    }
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
  }

  static std::uint64_t hash(const char* w, int len) { return hash_from<false>(w, len, head_of(w, len)); }

  // The stored value and the mark of the last scan that met the word.
  struct entry {
    std::int32_t value;
    std::uint32_t seen;
  };

  // Asks the processor for the slot a lookup of hash h starts at.
  void prefetch(std::uint64_t h) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[static_cast<std::size_t>(h) & (slots_.size() - 1)]);
  }

  // The word's entry, or nullptr.  A word from the scan buffer (padded: its
  // bytes may be read 8 past its end) with head = head_of(w, len).
  entry* find_scanned(const char* w, int len, std::uint64_t h, std::uint64_t head) {
    return find_in(w, len, h, head, true);
  }
  // The same for any word.
  entry* find_entry(const char* w, int len, std::uint64_t h) { return find_in(w, len, h, head_of(w, len), false); }

  // The stored value, or nullptr.
  const std::int32_t* find(const char* w, int len, std::uint64_t h) {
    const entry* e = find_entry(w, len, h);
    return e ? &e->value : nullptr;
  }

  void add(const char* w, int len, std::uint64_t h, std::int32_t value, std::uint32_t seen = 0) {
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    place(w, len, h, value, seen);
  }

  // Forgets every word and gives the memory back.
  void clear() {
    std::vector<slot>().swap(slots_);
    std::vector<char>().swap(text_);
    count_ = 0;
  }

 private:
  static std::uint64_t mix(std::uint64_t h, std::uint64_t x) {
    h = (h ^ x) * 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 32);
  }

  struct slot {
    std::uint64_t head = 0;
    std::uint32_t tag = 0;
    std::uint32_t offset = 0;  // into text_
    entry e = {0, 0};
    std::int32_t len = 0;      // 0: empty
  };

  // The text of every word, back to back, then 8 zero bytes: a stored word
  // can be read 8 bytes at a time.
  const char* text_of(const slot& s) const { return text_.data() + s.offset; }

  // Bytes 8 to len - 1 of two words equal.  padded: both may be read in
  // 8-byte pieces past their end.
  static bool same_tail(const char* a, const char* b, int len, bool padded) {
    if (!padded) return std::memcmp(a + 8, b + 8, static_cast<std::size_t>(len - 8)) == 0;
    for (int i = 8; i < len; i += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      std::uint64_t diff = x ^ y;
      if (len - i < 8) diff &= (std::uint64_t{1} << (8 * (len - i))) - 1;
      if (diff) return false;
    }
    return true;
  }

  entry* find_in(const char* w, int len, std::uint64_t h, std::uint64_t head, bool padded) {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = static_cast<std::uint32_t>(h >> 32);
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
      slot& s = slots_[i];
      if (s.len == 0) return nullptr;
      // Up to 8 characters the head is the whole word.
      if (s.head == head && s.len == len && (len <= 8 || (s.tag == tag && same_tail(text_of(s), w, len, padded))))
        return &s.e;
    }
  }

  void place(const char* w, int len, std::uint64_t h, std::int32_t value, std::uint32_t seen) {
    if (text_.empty()) text_.assign(8, 0);
    const std::size_t offset = text_.size() - 8;
    text_.resize(offset + static_cast<std::size_t>(len) + 8, 0);
    std::memcpy(text_.data() + offset, w, static_cast<std::size_t>(len));
    insert_slot(slot{head_of(w, len), static_cast<std::uint32_t>(h >> 32), static_cast<std::uint32_t>(offset),
                     entry{value, seen}, len},
                h);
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
