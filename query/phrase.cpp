// Phrase and proximity matching.  The word index knows only which files hold
// a word, so linked words (a phrase, or a proximity mark) are confirmed by
// reading each candidate file again in chunks and looking for the words in
// the required arrangement.  The same primitives find and mark the query's
// words in the viewer's text.
#include "query/phrase.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "index/db/keynames.h"
#include "platform/dos/cores.h"
#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/path.h"
#include "platform/pc/frontend.h"
#include "query/ixseek.h"
#include "recfile/recfile.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {

constexpr long scan_first_size = 32767;
constexpr long scan_min_size = 512;

long current_scan_size = scan_first_size;  // halved sizes persist for the run
// Scan size + scan_spare, per verification; each scanning thread has its own.
thread_local std::unique_ptr<char[]> scan_buffer;

bool progress_pending = false;  // the next scan shows its progress message
thread_local int phrase_mark = 0;     // scan_phrase, find_phrase or phrase_at runs
thread_local int proximity_mark = 0;  // near_word or scan_proximity runs

// What a scan on a worker thread would have done to the progress message,
// in order: the main thread plays it back when it takes the result, so the
// screen sees what a sequential run shows.
struct progress_event {
  bool pending = false;  // the next scan shows its message
  std::string text;      // else a message shown if one is pending
};
thread_local std::vector<progress_event>* progress_trace = nullptr;

void mark_progress() {
  if (progress_trace)
    progress_trace->push_back({true, {}});
  else
    progress_pending = true;
}

struct mark_guard {
  int& mark;
  int saved;
  explicit mark_guard(int& m) : mark(m), saved(m) { mark = 1; }
  ~mark_guard() { mark = saved; }
};

bool wc(char c) { return is_word_char(static_cast<unsigned char>(c)); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool plain_search = false;  // tests: the byte-by-byte search, no pre-filter

// How common a byte is in text, for choosing what to search for: letters by
// their frequency in English, then digits; anything else counts as rare.
struct commonness_table {
  unsigned char of[256] = {};
  commonness_table() {
    static const char by_frequency[] = "etaoinsrhldcumfpgwybvkxjqz";  // most common first
    for (int c = 0; c < 256; ++c) of[c] = 1;
    for (int c = '0'; c <= '9'; ++c) of[c] = 30;
    for (int i = 0; by_frequency[i]; ++i) {
      of[static_cast<unsigned char>(by_frequency[i])] = static_cast<unsigned char>(40 - i);
      of[static_cast<unsigned char>(by_frequency[i] - 'a' + 'A')] = static_cast<unsigned char>(40 - i);
    }
  }
};
const commonness_table commonness_of;
int commonness(char c) { return commonness_of.of[static_cast<unsigned char>(c)]; }

// The first place p + i, i a bit set in mask (lowest first), where
// equal_at holds; -1 when none does.
template <class Equal>
long first_equal(long p, unsigned mask, Equal& equal_at) {
  for (; mask; mask &= mask - 1)
    if (long q = p + __builtin_ctz(mask); equal_at(q)) return q;
  return -1;
}

#if defined(__x86_64__)
// The first place in [p, last] where the bytes at offsets r1 and r2 equal
// one and two with bit 5 set and equal_at holds, thirty-two places at a time;
// *from is left at the first place not yet tried.  For processors with AVX2.
template <class Equal>
__attribute__((target("avx2"))) long find_pair_avx2(const char* buf, long* from, long last, std::size_t r1,
                                                    std::size_t r2, char one, char two, Equal equal_at) {
  const __m256i fold = _mm256_set1_epi8(0x20);
  const __m256i a1 = _mm256_set1_epi8(one);
  const __m256i a2 = _mm256_set1_epi8(two);
  long p = *from;
  for (; p + 31 <= last; p += 32) {
    __m256i x = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(buf + p + r1)), fold);
    __m256i y = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(buf + p + r2)), fold);
    unsigned mask = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(x, a1), _mm256_cmpeq_epi8(y, a2))));
    if (long q = first_equal(p, mask, equal_at); q >= 0) {
      *from = p;
      return q;
    }
  }
  *from = p;
  return -1;
}

bool have_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif

// The first p in [from, to - m] where buf[p, p + m) equals the lowered
// pattern as the matchers compare (only A-Z fold), or -1.  Many places at a
// time are tried on the pattern's two least common bytes, compared with
// bit 5 set, which folds A-Z onto a-z and never separates two bytes that
// compare equal; the places that pass are then compared exactly.
long find_folded(const char* pat, std::size_t m, const char* buf, long from, long to) {
  const long last = to - static_cast<long>(m);
  auto equal_at = [&](long p) {
    for (std::size_t i = 0; i < m; ++i)
      if (lower(buf[p + static_cast<long>(i)]) != pat[i]) return false;
    return true;
  };
  long p = from;
#if defined(__SSE2__)
  if (!plain_search && m > 0) {
    std::size_t r1 = 0;
    for (std::size_t i = 1; i < m; ++i)
      if (commonness(pat[i]) < commonness(pat[r1])) r1 = i;
    std::size_t r2 = r1 == 0 && m > 1 ? 1 : 0;
    for (std::size_t i = 0; i < m; ++i)
      if (i != r1 && commonness(pat[i]) < commonness(pat[r2])) r2 = i;
    const char one = static_cast<char>(pat[r1] | 0x20), two = static_cast<char>(pat[r2] | 0x20);
#if defined(__x86_64__)
    if (have_avx2()) {
      long q = find_pair_avx2(buf, &p, last, r1, r2, one, two, equal_at);
      if (q >= 0) return q;
    }
#endif
    const __m128i fold = _mm_set1_epi8(0x20);
    const __m128i a1 = _mm_set1_epi8(one);
    const __m128i a2 = _mm_set1_epi8(two);
    for (; p + 15 <= last; p += 16) {
      __m128i x = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + p + r1)), fold);
      __m128i y = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + p + r2)), fold);
      unsigned mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, a1), _mm_cmpeq_epi8(y, a2))));
      if (long q = first_equal(p, mask, equal_at); q >= 0) return q;
    }
  }
#endif
  for (; p <= last; ++p)
    if (equal_at(p)) return p;
  return -1;
}

int link_of(int j) {
  if (j < 0 || j >= static_cast<int>(std::size(ix.links))) return 0;
  return ix.links[j];
}

const char* word_text(int w) {
  return (w >= 0 && w < ix.query_words && ix.words[w]) ? ix.words[w] : "";
}

// True when query word w belongs to a phrase.
bool in_phrase(int w) { return link_of(w) == -1 || link_of(w + 1) == -1; }

void show_progress(const std::string& text) {
  if (progress_trace) {
    progress_trace->push_back({false, text});
    return;
  }
  if (!progress_pending) return;
  progress_pending = false;
  show_prompt_line("Query:", inverse_colour(), text.c_str());
  pc::present();
}

// Takes the scan buffer: the scan size, halved while memory is short; a
// size of 512 or less counts as no memory.
bool obtain_scan_buffer() {
  for (;;) {
    scan_buffer.reset(new (std::nothrow) char[static_cast<std::size_t>(current_scan_size) + scan_spare]);
    if (scan_buffer || current_scan_size <= scan_min_size) break;
    current_scan_size /= 2;
  }
  if (!scan_buffer || current_scan_size <= scan_min_size) {
    scan_buffer.reset();
    return false;
  }
  return true;
}

// The start of the count-th word from the end of the chunk (stops at 0).
long overlap_start(const char* buf, long n, int count) {
  long p = n;
  for (int i = 0; i < count && p > 0; ++i) p = prev_word_start(buf, p, 0);
  return p;
}

// Reads the next chunk of a pass.  Returns the bytes read (0 at the end,
// -1 on a failed read); *more tells whether further chunks follow and
// *limit is the end of the text the matchers may use in this chunk.
long read_chunk(int handle, char* buf, int overlap, bool* more, long* limit) {
  long n = dos::read(handle, buf, static_cast<std::size_t>(current_scan_size));
  *more = false;
  if (n <= 0) return n;
  buf[n] = 0;
  *limit = n;
  if (n == current_scan_size) {
    *more = true;
    long back = overlap_start(buf, n, overlap);
    if (back > 0) {
      if (dos::seek(handle, -(n - back), dos::seek_from::current) < 0) return -1;
      // A word cut by the chunk's end is seen whole in the next chunk, which
      // starts with the last words of this one again.
      if (wc(buf[n - 1])) *limit = prev_word_start(buf, n, 0);
    }
  }
  return n;
}

// Both forward and backward partner search of one proximity pair.
bool pair_near(char* buf, long end, long a, int d, const char* partner) {
  long q = a;
  for (int t = 0; t < d && q > 0; ++t) {
    q = prev_word_start(buf, q, 0);
    if (word_at(partner, buf, q, end)) return true;
  }
  q = a;
  for (int t = 0; t < d && q < end; ++t) {
    long before = q;
    q = next_word_start(buf, q, end);
    if (q == before) break;
    if (word_at(partner, buf, q, end)) return true;
  }
  return false;
}

// Matches the phrase run k..e with its anchor at a; lo is how far back the
// backward match may go.  True when the run and the proximity links at its
// two ends hold.
bool phrase_run_at(const text_region& r, long lo, int k, int e, int anchor, long a) {
  char* buf = r.buf;
  long q = a;
  for (int i = anchor - 1; i >= k; --i) {
    if (q <= lo) return false;
    q = prev_word_start(buf, q, lo);
    if (!word_at(word_text(i), buf, q, r.end)) return false;
  }
  if (k > 0 && link_of(k) > 0) {
    text_region back{buf, lo, r.end};
    if (!near_word(back, q, link_of(k), k - 1)) return false;
  }
  q = a;
  for (int i = anchor + 1; i <= e; ++i) {
    q = next_word_start(buf, q, r.end);
    if (q >= r.end || !word_at(word_text(i), buf, q, r.end)) return false;
  }
  if (link_of(e + 1) > 0) {
    text_region fwd{buf, lo, r.end};
    if (!near_word(fwd, q, link_of(e + 1), e + 1)) return false;
  }
  return true;
}

// The last word of the phrase run starting at k.
int phrase_run_end(int k) {
  int e = k;
  while (link_of(e + 1) == -1) ++e;
  return std::max(e, k + 1);
}

// The anchor of a phrase run: its longest word but the last.
int phrase_anchor(int k, int e) {
  int anchor = k;
  std::size_t best = std::strlen(word_text(k));
  for (int i = k + 1; i < e; ++i) {
    std::size_t len = std::strlen(word_text(i));
    if (len > best) {
      best = len;
      anchor = i;
    }
  }
  return anchor;
}

// The word a scan looks for first to find the phrase run k..e: the one with
// the least common byte (the longer of equals), which has the fewest places
// to try.  Any word of the run finds the same occurrences, each checked word
// by word before and after it.  -1 when every word is a lone '*'.
int rare_anchor(int k, int e) {
  int anchor = -1, best = 0;
  std::size_t best_len = 0;
  for (int i = k; i <= e; ++i) {
    std::string t = word_text(i);
    if (!t.empty() && t.back() == '*') t.pop_back();
    if (t.empty()) continue;
    int rare = commonness(t[0]);
    for (char c : t) rare = std::min(rare, commonness(c));
    if (anchor < 0 || rare < best || (rare == best && t.size() > best_len)) {
      anchor = i;
      best = rare;
      best_len = t.size();
    }
  }
  return anchor;
}

// Whether the phrase run k..e lies in r: each place of its anchor from
// r.start on is tried.
bool phrase_run_in(const text_region& r, int k, int e, int anchor) {
  long p = r.start;
  while (p < r.end) {
    text_region from{r.buf, p, r.end};
    long a = find_word(word_text(anchor), from);
    if (a < 0) break;
    if (phrase_run_at(r, 0, k, e, anchor, a)) return true;
    p = a + 1;
  }
  return false;
}

// One pass over an open file, chunk by chunk, each starting overlap words
// back into the one before: 1 as soon as found(buf, limit) holds for a
// chunk, 0 at the end of the file, on a failed read or without a buffer.
// The words of a pass must all lie whole within one chunk's limit, so a
// chunk that lacks the text of one of them (as a substring, letters folded
// as the matchers fold them) cannot hold a match: must is that text, lowered
// ("" when every word is a lone '*').
template <class Found>
int scan_chunks(int handle, int overlap, const std::string& must, Found found) {
  if (!scan_buffer && !obtain_scan_buffer()) return 0;
  char* buf = scan_buffer.get();
  for (;;) {
    bool more = false;
    long limit = 0;
    long n = read_chunk(handle, buf, overlap, &more, &limit);
    if (n <= 0) return 0;
    bool possible = plain_search || must.empty() || find_folded(must.data(), must.size(), buf, 0, limit) >= 0;
    if (possible && found(buf, limit)) return 1;
    if (!more) return 0;
  }
}

// The pre-filter text for the words first..last: the longest of their
// literal parts (a trailing '*' left off), lowered; the longest is taken as
// the one least likely to occur by chance.
std::string must_text(int first, int last) {
  std::string best;
  for (int i = first; i <= last; ++i) {
    std::string t = word_text(i);
    if (!t.empty() && t.back() == '*') t.pop_back();
    if (t.size() > best.size()) best = t;
  }
  for (char& c : best) c = lower(c);
  return best;
}

}  // namespace

long scan_size() { return current_scan_size; }
void set_scan_size(long size) { current_scan_size = size; }
void set_plain_scan(bool plain) { plain_search = plain; }

long prev_word_start(const char* text, long p, long lo) {
  while (p > lo && !wc(text[p - 1])) --p;
  while (p > lo && wc(text[p - 1])) --p;
  return p;
}

long next_word_start(const char* text, long p, long hi) {
  while (p < hi && wc(text[p])) ++p;
  while (p < hi && !wc(text[p])) ++p;
  return p;
}

int word_at(const char* w, const char* text, long p, long end) {
  if (p >= end) return 0;
  std::size_t len = std::strlen(w);
  if (len == 1 && w[0] == '*') return wc(text[p]) ? 1 : 0;
  bool prefix = len > 0 && w[len - 1] == '*';
  if (prefix) --len;
  if (p + static_cast<long>(len) > end) return 0;
  for (std::size_t i = 0; i < len; ++i)
    if (lower(text[p + static_cast<long>(i)]) != lower(w[i])) return 0;
  if (prefix) return 1;
  return wc(text[p + static_cast<long>(len)]) ? 0 : 1;
}

long find_word(const char* word, const text_region& r) {
  char pat[query_text_max + 2];
  std::size_t m = 0;
  for (const char* s = word; *s && m < sizeof pat - 1; ++s) pat[m++] = lower(*s);
  pat[m] = 0;
  bool prefix = m > 0 && pat[m - 1] == '*';
  if (prefix) pat[--m] = 0;
  char* buf = r.buf;

  if (m == 0) {
    // A lone '*' stands for any word: the next word start in the region.
    for (long p = r.start; p < r.end; ++p)
      if (wc(buf[p]) && (p == r.start || !wc(buf[p - 1]))) return p;
    return -1;
  }

  long p = r.start;
  for (;;) {
    p = find_folded(pat, m, buf, p, r.end);
    if (p < 0) return -1;
    long after = p + static_cast<long>(m);
    if ((p == r.start || !wc(buf[p - 1])) && (prefix || !wc(buf[after]))) return p;
    ++p;
  }
}

int near_word(const text_region& r, long p, int d, int w) {
  mark_guard guard(proximity_mark);
  const char* word = word_text(w);
  auto accept = [&](long q) {
    if (!word_at(word, r.buf, q, r.end)) return false;
    if (in_phrase(w) && !phrase_mark) return phrase_at(r, q, w) != 0;
    return true;
  };
  // A step that no longer moves (at a bound of the region) would test the
  // same place again: the walk in that direction ends there.
  long q = p;
  for (int i = 0; i < d; ++i) {
    long before = q;
    q = prev_word_start(r.buf, q, r.start);
    if (accept(q)) return 1;
    if (q == before) break;
  }
  q = p;
  for (int i = 0; i < d; ++i) {
    long before = q;
    q = next_word_start(r.buf, q, r.end);
    if (q == before) break;
    if (accept(q)) return 1;
  }
  return 0;
}

int phrase_at(const text_region& r, long p, int w) {
  mark_guard guard(phrase_mark);
  int f = w;
  while (f > 0 && link_of(f) == -1) --f;
  int l = w;
  while (l + 1 < ix.query_words && link_of(l + 1) == -1) ++l;

  long q = p;
  for (int i = w - 1; i >= f; --i) {
    if (q <= r.start) return 0;
    q = prev_word_start(r.buf, q, r.start);
    if (!word_at(word_text(i), r.buf, q, r.end)) return 0;
  }
  if (f > 0 && link_of(f) > 0 && !proximity_mark) {
    if (!near_word(r, q, link_of(f), f - 1)) return 0;
  }
  q = p;
  for (int i = w + 1; i <= l; ++i) {
    q = next_word_start(r.buf, q, r.end);
    if (!word_at(word_text(i), r.buf, q, r.end)) return 0;
  }
  if (link_of(l + 1) > 0 && !proximity_mark) {
    if (!near_word(r, q, link_of(l + 1), l + 1)) return 0;
  }
  return l - w + 2;
}

int find_phrase(int k, const text_region& r) {
  mark_guard guard(phrase_mark);
  int e = phrase_run_end(k);
  return phrase_run_in(r, k, e, phrase_anchor(k, e)) ? 0 : -1;
}

int scan_phrase(int handle, int k) {
  mark_guard guard(phrase_mark);
  int e = phrase_run_end(k);
  std::string msg = "Processing phrase:";
  for (int i = k; i <= e; ++i) msg += std::string(" ") + word_text(i);
  show_progress(msg);

  // The search for the rare anchor passes over a chunk without it as the
  // pre-filter would.
  int anchor = plain_search ? -1 : rare_anchor(k, e);
  const std::string must = anchor < 0 ? must_text(k, e) : std::string();
  if (anchor < 0) anchor = phrase_anchor(k, e);
  int overlap = 2 + std::max({e - k, k > 0 ? link_of(k) : 0, link_of(e + 1)});
  return scan_chunks(handle, overlap, must,
                     [&](char* buf, long limit) { return phrase_run_in({buf, 0, limit}, k, e, anchor); });
}

int scan_proximity(int handle, int k) {
  mark_guard guard(proximity_mark);
  int e = k;
  while (link_of(e + 1) > 0) ++e;
  if (e == k) return 1;
  std::string msg = std::string("Processing proximity: ") + word_text(k);
  int largest = 0;
  for (int j = k + 1; j <= e; ++j) {
    msg += '.' + std::to_string(link_of(j)) + "." + word_text(j);
    largest = std::max(largest, link_of(j));
  }
  show_progress(msg);

  int overlap = 2 + largest;
  return scan_chunks(handle, overlap, must_text(k, e), [&](char* buf, long limit) {
    bool all = true;
    for (int i = k; i < e && all; ++i) {
      int d = link_of(i + 1);
      const char* a_word = word_text(i);
      const char* b_word = word_text(i + 1);
      bool second = std::strlen(b_word) >= std::strlen(a_word);
      const char* searched = second ? b_word : a_word;
      const char* partner = second ? a_word : b_word;
      bool found = false;
      long p = 0;
      while (p < limit) {
        text_region from{buf, p, limit};
        long a = find_word(searched, from);
        if (a < 0) break;
        if (pair_near(buf, limit, a, d, partner)) {
          found = true;
          break;
        }
        p = a + 1;
      }
      all = found;
    }
    return all;
  });
}

namespace {

// scan_file_chain; at_start tells that the handle is just opened, so the
// first pass needs no seek to the start.
int scan_chain(int handle, int k, bool at_start) {
  int found = 1;
  for (;; at_start = false) {
    if (!at_start && dos::seek(handle, 0, dos::seek_from::start) < 0) {
      found = 0;
      break;
    }
    if (link_of(k + 1) == -1) {
      found = scan_phrase(handle, k);
      if (found)
        while (link_of(k + 1) == -1) ++k;
    } else if (link_of(k + 1) > 0) {
      found = scan_proximity(handle, k);
      if (found)
        while (link_of(k + 1) > 0) ++k;
    }
    if (found && link_of(k + 1) != 0) {
      mark_progress();
      continue;
    }
    break;
  }
  dos::close(handle);
  return found;
}

}  // namespace

int scan_file_chain(int handle, int k) { return scan_chain(handle, k, false); }

namespace {

bool sequential_verify = false;  // tests: one candidate after another on this thread

// One candidate file of a verification and what its scan gave.
struct candidate {
  long file = 0;
  std::string key;
  enum { waiting, unreadable, matched, unmatched } outcome = waiting;
  std::string shown;                    // the name an unreadable one is shown by
  std::vector<progress_event> progress;  // the scan's messages, to play back
};

// Opens and scans one candidate; the outcome stays waiting only on a
// thread without a scan buffer.
void scan_candidate(candidate& c, key_paths& paths, int k) {
  bool looked = false;
  const std::string path = paths.find(c.key, &looked);
  dos::file_info info;
  int h = path.empty() ? -1 : looked ? dos::open_looked(path) : dos::open_ordinary(path, info);
  if (h < 0) {
    c.outcome = candidate::unreadable;
    c.shown = path.empty() ? shown_key_path(c.key.c_str()) : path;
    return;
  }
  c.outcome = scan_chain(h, k, true) ? candidate::matched : candidate::unmatched;
}

// Candidates of one directory, taken by one thread: the directory is found
// by the thread that takes its first group, which the others that take
// its later ones seldom wait for.
struct candidate_group {
  std::vector<candidate*> members;
};

// Candidates in a group at the most: a directory of many candidates (a
// tree of release notes, a section of the manual) would otherwise keep one
// thread busy long after the others are done.
constexpr std::size_t group_most = 8;

// The candidates grouped by the directory of their keys, in groups of at
// most group_most, those with the most first (the long ones started early
// keep the threads even).
std::vector<candidate_group> group_by_directory(std::vector<candidate>& all) {
  std::unordered_map<std::string_view, std::size_t> at;
  std::vector<candidate_group> groups;
  for (candidate& c : all) {
    std::string_view key = c.key;
    const std::size_t semi = key.find(';');
    const std::string_view dir = semi == std::string_view::npos ? std::string_view() : key.substr(semi + 1);
    auto it = at.try_emplace(dir, groups.size()).first;
    if (it->second == groups.size() || groups[it->second].members.size() == group_most) {
      it->second = groups.size();
      groups.emplace_back();
    }
    groups[it->second].members.push_back(&c);
  }
  std::stable_sort(groups.begin(), groups.end(), [](const candidate_group& a, const candidate_group& b) {
    return a.members.size() > b.members.size();
  });
  return groups;
}

// Scans the groups not yet taken, one at a time, each candidate with its
// scan's progress recorded instead of shown (the thread needs its scan
// buffer).
void scan_taken(std::vector<candidate_group>& groups, std::atomic<std::size_t>& next, key_paths& paths, int k) {
  for (std::size_t i; (i = next.fetch_add(1)) < groups.size();)
    for (candidate* c : groups[i].members) {
      progress_trace = &c->progress;
      scan_candidate(*c, paths, k);
    }
  progress_trace = nullptr;
}

// A worker thread: scan_taken with a scan buffer of its own.  A thread that
// cannot have one takes no candidate.
void scan_worker(std::vector<candidate_group>& groups, std::atomic<std::size_t>& next, key_paths& paths, int k) {
  scan_buffer.reset(new (std::nothrow) char[static_cast<std::size_t>(current_scan_size) + scan_spare]);
  if (!scan_buffer) return;
  scan_taken(groups, next, paths, k);
  scan_buffer.reset();
}

// Candidates per thread at the least: starting a thread costs about as
// much as reading a few files.
constexpr std::size_t candidates_per_thread = 8;

// The threads that scan candidates beside the main one.  They are started
// before the candidates are known, and wait for go(); the first one starts
// the others, so the main thread starts one.  finish() (or the end of the
// crew) waits for them all; one that was never given work ends at once.
class scan_crew {
 public:
  ~scan_crew() { finish(); }
  void start(std::size_t count, int k) {
    k_ = k;
    // Each thread starts on a processor of its own, this one's excepted.
    const int here = dos::current_processor();
    threads_.resize(count);
    threads_[0] = dos::spread_thread(
        [this, count, here] {
          for (std::size_t t = 1; t < count; ++t)
            threads_[t] = dos::spread_thread([this] { work(); }, dos::processor_after(here, static_cast<unsigned>(t + 1)));
          work();
        },
        dos::processor_after(here, 1));
    if (!threads_[0].joinable()) threads_.clear();  // no thread to be had: this one scans them all
  }
  bool started() const { return !threads_.empty(); }
  void go(std::vector<candidate_group>& groups, std::atomic<std::size_t>& next, key_paths& paths) {
    groups_ = &groups;
    next_ = &next;
    paths_ = &paths;
    state_.store(1, std::memory_order_release);
    state_.notify_all();
  }
  void finish() {
    if (threads_.empty()) return;
    if (state_.load(std::memory_order_relaxed) == 0) {
      state_.store(2, std::memory_order_release);
      state_.notify_all();
    }
    // (The first thread has started the others before it ends.)
    for (dos::spread_thread& t : threads_) t.join();
    threads_.clear();
  }

 private:
  void work() {
    state_.wait(0, std::memory_order_acquire);
    if (state_.load(std::memory_order_acquire) == 1) scan_worker(*groups_, *next_, *paths_, k_);
  }
  std::vector<dos::spread_thread> threads_;
  std::atomic<int> state_{0};  // 0 waiting, 1 go, 2 no work
  std::vector<candidate_group>* groups_ = nullptr;
  std::atomic<std::size_t>* next_ = nullptr;
  key_paths* paths_ = nullptr;
  int k_ = 0;
};

}  // namespace

void set_sequential_verify(bool sequential) { sequential_verify = sequential; }

int verify_chain(int k, std::uint8_t* set) {
  if (!obtain_scan_buffer()) {
    ix_error_box(ix_err_memory);
    return -1;
  }
  progress_pending = true;

  // The threads that scan with this one are started first (the first of
  // them starts the others), to be ready when the candidates are: one per
  // further core, and none for only a few candidates, as starting a thread
  // costs about as much as reading a few files.
  long marked = 0;
  for (long i = 0; i < ix.set_size; ++i) marked += std::popcount(static_cast<unsigned>(set[i]));
  std::size_t threads = sequential_verify ? 1 : dos::usable_cores();
  threads = std::min(threads, (static_cast<std::size_t>(marked) + candidates_per_thread - 1) / candidates_per_thread);
  scan_crew crew;
  if (threads > 1) crew.start(threads - 1, k);

  // The file index is walked once, then the candidates are scanned.
  std::vector<candidate> all;
  long files = static_cast<long>(ix.set_size) * 8;
  walk_file_index([&](const char* key, std::int32_t record_position) {
    long n = file_number_of(record_position);
    if (record_position < file_header_size || n < 0 || n >= files || !set_has(set, n)) return true;
    candidate c;
    c.file = n;
    c.key = key;
    all.push_back(std::move(c));
    return true;
  });

  // The main thread and up to one worker per further core take the
  // candidates a directory at a time (the directories with most first) as
  // each is done with the last, so that a few large files do not hold up
  // the rest.  Every directory is resolved and listed once for all of them.
  key_paths paths(index_directory());
  // The directories the builder noted with no case twins need no listing
  // while they stay as it saw them.
  if (std::shared_ptr<const dos::twin_free_table> noted = noted_directories_of(index_name()))
    paths.trust_twin_free(std::move(noted));
  if (crew.started()) {
    std::vector<candidate_group> groups = group_by_directory(all);
    std::atomic<std::size_t> next{0};
    crew.go(groups, next, paths);
    scan_taken(groups, next, paths, k);
    crew.finish();
  }

  // Results are taken in the order of the file index, as a sequential run
  // takes them; a candidate no thread scanned is scanned here.  A candidate
  // that cannot be read is no match: it leaves the set, and one box for the
  // whole verification names the first and counts them.
  long unreadable = 0;
  std::string first_unreadable;
  for (candidate& c : all) {
    if (c.outcome == candidate::waiting) scan_candidate(c, paths, k);
    for (const progress_event& p : c.progress) {
      if (p.pending)
        progress_pending = true;
      else
        show_progress(p.text);
    }
    if (c.outcome == candidate::unreadable && unreadable++ == 0) first_unreadable = c.shown;
    if (c.outcome != candidate::matched) set_remove(set, c.file);
  }
  scan_buffer.reset();
  if (unreadable > 0) {
    std::string count = " (" + std::to_string(unreadable) + (unreadable == 1 ? " file" : " files") + " left out)";
    // The box has one prompt line: a long path shows by its end.
    std::string name = first_unreadable;
    const std::size_t room = 76 - std::strlen("Cannot read ") - count.size();
    if (name.size() > room) name = "..." + name.substr(name.size() - (room - 3));
    ix_message_box("Cannot read " + name + count + ".");
  }
  return 0;
}
