// Phrase and proximity matching: the rescan of candidate files that
// confirms the links between query words, and the matching primitives the
// viewer uses to find and mark the query's words in its text.
#pragma once

#include <cstdint>

// Bytes a text buffer keeps beyond a region's end: the matchers read the
// byte at the end (the one after a word that ends there).
constexpr int scan_spare = 116;

// A region of text: positions are offsets into buf, end is exclusive.  The
// buffer must have scan_spare bytes after end (the matchers read the byte
// at end).
struct text_region {
  char* buf = nullptr;
  long start = 0;
  long end = 0;
};

// Removes from set the files in which the chain of linked words starting at
// word k does not occur.  0, or -1 when no scan buffer could be had (error
// box shown, set unchanged).
int verify_chain(int k, std::uint8_t* set);
// 1 when every run of the chain from k occurs in the open file (closes it).
int scan_file_chain(int handle, int k);
int scan_phrase(int handle, int k);
int scan_proximity(int handle, int k);

// Offset of the first whole-word occurrence of word (lowered, a trailing
// '*' making it a prefix) at or after the region's start, or -1.
long find_word(const char* word, const text_region& r);
long prev_word_start(const char* text, long p, long lo);
long next_word_start(const char* text, long p, long hi);
// 1 when word w stands at offset p (end is the region's end: none stands
// there).  Defined in phrase.cpp with the other word-position helpers; the
// viewer calls it too.
int word_at(const char* w, const char* text, long p, long end);
// 1 when query word w stands within d words before or after offset p.
int near_word(const text_region& r, long p, int d, int w);
// For the phrase that holds query word w, matched with w at p: the number of
// phrase words from w to the phrase's last word, plus one; 0 when no match.
int phrase_at(const text_region& r, long p, int w);
// 0 when the phrase run starting at query word k occurs in the region (the
// backward match may go back to offset 0 of the buffer), else -1.
int find_phrase(int k, const text_region& r);

// The scan size in use (32767, halved while memory is short).
long scan_size();
void set_scan_size(long size);  // tests
// Tests: true makes the scans search byte by byte without the chunk
// pre-filter (the plain path the fast one must agree with).
void set_plain_scan(bool plain);
// Tests: true verifies the candidates one after another on the calling
// thread (the order and results the parallel verification must give).
void set_sequential_verify(bool sequential);
