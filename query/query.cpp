// The query language: the tokenizer that rewrites the parse buffer in
// place, the right-grouping parser that emits a postfix program, the word
// sets read from the word index, the evaluation with the deferred chain
// verification, the ten-slot history and the Query command.
#include "query/query.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "index/maker/stopwords.h"
#include "index/db/database.h"
#include "platform/dos/path.h"
#include "query/ixseek.h"
#include "query/phrase.h"
#include "query/watch.h"
#include "recfile/recfile.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {

constexpr int link_slots = query_max_words + 2;

// Word texts as NUL-terminated copies (the parse buffer has no terminator
// between a word and an '&' that follows it inside a phrase).
char word_store[query_max_words][query_text_max + 2];

// Tokenizer state.
char* tok_pos = nullptr;      // where the next call continues
char* tok_failed = nullptr;   // start of the invalid word that made the last call give none

// Parser state.
char* parse_base = nullptr;   // start of the parse buffer
int parse_length = 0;         // length of the text parsed
int depth = 0;                // parenthesis depth (2 per '(', 1 per ')')
int program_pos[query_program_max];  // text offset of each program byte
int skipped_operator = -1;    // first binary operator met in an operand's place

// Set when a file set could not be read whole during the loading of a query.
bool set_damaged = false;

bool blank(char c) { return c == ' ' || c == '\t'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool texts_equal_ignoring_case(const char* a, const char* b) {
  std::size_t la = std::strlen(a), lb = std::strlen(b);
  return la == lb && same_ignoring_case(a, b, la);
}

bool wc(char c) { return is_word_char(static_cast<unsigned char>(c)); }

void set_link(int word, long n) {
  if (word < 0 || word >= link_slots) return;
  n = std::clamp(n, -32768L, 32767L);
  ix.links[word] = static_cast<std::int16_t>(n);
}

// Reads a decimal number the way atoi does: sign, then digits.
long read_decimal(const char* p) {
  bool neg = false;
  if (*p == '-' || *p == '+') { neg = *p == '-'; ++p; }
  long n = 0;
  while (*p >= '0' && *p <= '9') {
    if (n < 1000000) n = n * 10 + (*p - '0');
    ++p;
  }
  return neg ? -n : n;
}

int offset_of(const char* p) {
  if (!p) return parse_length;
  long off = p - parse_base;
  return static_cast<int>(std::clamp(off, 0L, static_cast<long>(parse_length)));
}

int fail(const char* message, const char* at) {
  ix.error_message = message;
  ix.error_position = offset_of(at);
  return -1;
}

// Where an error is reported when next_token gave none: at an invalid word
// (a '*' inside it), else at the end of the text.
const char* none_position() { return tok_failed ? tok_failed : parse_base + parse_length; }

int append(std::uint8_t byte, const char* at) {
  if (ix.program_length >= query_program_max) return fail("Not a valid expression.", at);
  program_pos[ix.program_length] = offset_of(at);
  ix.program[ix.program_length++] = byte;
  return 0;
}

int parse_expression();

// The operator step after an operand.
int operator_step() {
  char* t = next_token(nullptr);
  if (!t) return 0;
  switch (*t) {
    case '&':
    case '|': {
      char op = *t;
      if (parse_expression() < 0) return -1;
      return append(static_cast<std::uint8_t>(op), t);
    }
    case ')':
      depth -= 1;
      if (depth < 0) return fail("Unbalanced parenthesis.", t);
      tok_pos = t;  // read again by the caller
      return 0;
    default:
      return fail("Not a valid operator.", t);
  }
}

int parse_expression() {
  char* t = next_token(nullptr);
  if (!t) return fail("Not a valid expression.", none_position());
  switch (*t) {
    case '(': {
      depth += 2;
      if (parse_expression() < 0) return fail("Not a valid expression.", t);
      char* close = next_token(nullptr);
      if (!close || *close != ')')
        return fail("Unbalanced parenthesis.", close ? close : none_position());
      break;
    }
    case '!':
      if (parse_expression() < 0) return fail("Not a valid expression.", t);
      if (append('!', t) < 0) return -1;
      break;
    case '&':
    case '|':
      if (skipped_operator < 0) skipped_operator = offset_of(t);
      break;
    default: {
      int n = ix.query_words;
      bool star_ok = *t == '*' && ((n < link_slots && ix.links[n] == -1) ||
                                   (n + 1 < link_slots && ix.links[n + 1] == -1));
      if (!wc(*t) && !star_ok) return fail("Not a valid word.", t);
      if (n >= query_max_words) return fail("Too many words in expression.", t);
      if (append(static_cast<std::uint8_t>(n), t) < 0) return -1;
      std::size_t len = 0;
      while ((wc(t[len]) || t[len] == '*') && len < query_text_max) ++len;
      std::memcpy(word_store[n], t, len);
      word_store[n][len] = 0;
      ix.words[n] = word_store[n];
      ix.query_words = n + 1;
      break;
    }
  }
  return operator_step();
}

// A postfix program must find two sets on the stack for every '&' and '|',
// one for every '!', and leave exactly one.  The parser passes over a binary
// operator that stands where an operand belongs ("and", "a or and"), which
// can leave a program that fails this test.
int check_program() {
  int sp = 0;
  for (int i = 0; i < ix.program_length; ++i) {
    std::uint8_t b = ix.program[i];
    if (b < ix.query_words) {
      ++sp;
    } else if (b == '!') {
      if (sp < 1) goto bad;
    } else if (b == '&' || b == '|') {
      if (sp < 2) goto bad;
      --sp;
    } else {
      goto bad;
    }
    continue;
  bad:
    ix.error_message = "Not a valid expression.";
    ix.error_position = program_pos[i];
    return -1;
  }
  if (sp != 1) {
    ix.error_message = "Not a valid expression.";
    ix.error_position = skipped_operator >= 0 ? skipped_operator
                        : ix.program_length > 0 ? program_pos[ix.program_length - 1]
                                                : 0;
    return -1;
  }
  return 0;
}

void read_set(long position, std::uint8_t* out) {
  if (read_file_set(ix.db, position, out) < 0) {
    std::memset(out, 0, ix.set_size);
    set_damaged = true;
  }
}

}  // namespace

char* next_token(char* text) {
  char* p = text ? text : tok_pos;
  tok_failed = nullptr;
  if (!p) return nullptr;
  while (blank(*p)) *p++ = 0;
  tok_pos = p;
  if (*p == 0) return nullptr;

  if (wc(*p)) {
    char* start = p;
    while (wc(*p) || *p == '*') {
      if (*p == '*' && wc(p[1])) {
        tok_failed = start;
        tok_pos = p + 1;
        return nullptr;
      }
      ++p;
    }
    tok_pos = p;
    std::size_t len = static_cast<std::size_t>(p - start);
    if (len == 3 && same_ignoring_case(start, "not", 3)) *start = '!';
    else if (len == 3 && same_ignoring_case(start, "and", 3)) *start = '&';
    else if (len == 2 && same_ignoring_case(start, "or", 2)) *start = '|';
    return start;
  }

  if (*p == '.') {
    if (ix.query_words == 0) {
      tok_pos = p + 1;
      return p;
    }
    long n = read_decimal(p + 1);
    set_link(ix.query_words, n);
    if (n > 0) {
      char* close = std::strchr(p + 1, '.');
      if (!close) {
        tok_pos = p + 1;
        return p;
      }
      *close = '&';
      tok_pos = close + 1;
      return close;
    }
    tok_pos = p + 1;
    return p + 1;
  }

  if (*p == '"') {
    char* close = std::strchr(p + 1, '"');
    if (!close) {
      // No token: an error here stands at the end of the text, where the
      // closing quote is missing.
      tok_pos = p + std::strlen(p);
      return nullptr;
    }
    *p = '(';
    int runs = 0;
    for (char* q = p + 1; q < close;) {
      if (blank(*q) && q > p + 1 && !blank(q[-1])) {
        *q++ = '&';
        set_link(ix.query_words + 1 + runs, -1);
        ++runs;
        while (q < close && blank(*q)) ++q;
      } else {
        ++q;
      }
    }
    *close = ')';
    tok_pos = p + 1;
    return p;
  }

  tok_pos = p + 1;
  return p;
}

int parse_query(char* buffer) {
  ix.query_words = 0;
  ix.program_length = 0;
  depth = 0;
  skipped_operator = -1;
  std::fill(std::begin(ix.links), std::end(ix.links), 0);
  parse_base = buffer;
  parse_length = static_cast<int>(std::strlen(buffer));
  tok_pos = buffer;
  tok_failed = nullptr;
  ix.error_message.clear();
  ix.error_position = 0;

  if (parse_expression() < 0 || check_program() < 0) {
    return -1;
  }
  // Links past the last word mean nothing (a mark that ended the text).
  for (int j = ix.query_words; j < link_slots; ++j) ix.links[j] = 0;
  return 0;
}

void load_word_set(int w) {
  if (w < 0 || w >= ix.query_words) return;
  std::uint8_t* set = word_set(w);
  char word[query_text_max + 2];
  std::snprintf(word, sizeof word, "%s", ix.words[w]);
  std::size_t len = std::strlen(word);
  bool prefix = len > 0 && word[len - 1] == '*';
  if (prefix) word[--len] = 0;
  for (std::size_t i = 0; i < len; ++i) word[i] = lower(word[i]);

  index_entry e;
  if (prefix) {
    int r;
    if (len == 0) {
      r = index_first(e, ix.db.words);
    } else {
      std::memcpy(e.key, word, len + 1);
      r = index_seek(e, ix.db.words);
    }
    if (r < 0 || std::strncmp(e.key, word, len) != 0) {
      std::memset(set, 0, ix.set_size);
      return;
    }
    read_set(e.record_position, set);
    std::uint8_t* scratch = ix.scratch_set.data();
    while (index_next(e, ix.db.words) == 1 && std::strncmp(e.key, word, len) == 0) {
      read_set(e.record_position, scratch);
      for (std::size_t i = 0; i < ix.set_size; ++i) set[i] |= scratch[i];
    }
    return;
  }

  std::memcpy(e.key, word, len + 1);
  if (index_find(e, ix.db.words) == 1) {
    read_set(e.record_position, set);
  } else if (is_stop_word(word)) {
    std::memset(set, 0xFF, ix.set_size);
  } else {
    std::memset(set, 0, ix.set_size);
  }
}

int evaluate_query() {
  // L[i] is the link of word i + 1: word i is linked to the word after it.
  std::int16_t L[link_slots];
  for (int i = 0; i + 1 < link_slots; ++i) L[i] = ix.links[i + 1];
  L[link_slots - 1] = 0;

  int stack[query_program_max];
  int sp = 0;
  const std::size_t n = ix.set_size;
  for (int i = 0; i < ix.program_length; ++i) {
    std::uint8_t b = ix.program[i];
    if (b < ix.query_words) {
      stack[sp++] = b;
    } else if (b == '!') {
      if (sp < 1) return -1;
      std::uint8_t* s = word_set(stack[sp - 1]);
      for (std::size_t j = 0; j < n; ++j) s[j] = static_cast<std::uint8_t>(~s[j]);
    } else if (b == '&') {
      if (sp < 2) return -1;
      int r = stack[sp - 1], l = stack[sp - 2];
      std::uint8_t* sl = word_set(l);
      const std::uint8_t* sr = word_set(r);
      for (std::size_t j = 0; j < n; ++j) sl[j] &= sr[j];
      if (L[l] != 0 && (sp < 3 || L[stack[sp - 3]] == 0)) {
        verify_chain(l, sl);
        L[l] = 0;
      }
      --sp;
    } else if (b == '|') {
      if (sp < 2) return -1;
      int r = stack[sp - 1], l = stack[sp - 2];
      std::uint8_t* sl = word_set(l);
      const std::uint8_t* sr = word_set(r);
      for (std::size_t j = 0; j < n; ++j) sl[j] |= sr[j];
      --sp;
    } else {
      return -1;
    }
  }
  if (sp < 1) return -1;
  const std::uint8_t* top = word_set(stack[sp - 1]);
  for (std::size_t j = 0; j < n; ++j) ix.result_set[j] = top[j] & ix.limit_mask[j];
  return 0;
}

int execute_query() {
  index_reading reading;
  if (!reading.ok) return -2;  // the index changed under the query
  for (int s = 0; s < ix.history_count; ++s) {
    if (texts_equal_ignoring_case(ix.history[s].text, ix.query_text)) {
      std::copy(ix.history[s].set.begin(), ix.history[s].set.end(), ix.result_set.begin());
      ix.history_current = s;
      refresh_file_list(ix.result_set.data());
      return 0;
    }
  }

  std::fill(ix.result_set.begin(), ix.result_set.end(), 0);
  set_damaged = false;
  for (int w = 0; w < ix.query_words; ++w) load_word_set(w);
  if (set_damaged) ix_error_box(ix_err_database);
  if (evaluate_query() < 0) return -1;
  if (std::all_of(ix.result_set.begin(), ix.result_set.end(), [](std::uint8_t b) { return b == 0; }))
    return -1;

  int slot = ix.history_next;
  if (ix.history_count < history_slots) ++ix.history_count;
  history_slot& h = ix.history[slot];
  std::memcpy(h.text, ix.query_text, sizeof h.text);
  h.set = ix.result_set;
  ix.history_current = slot;
  ix.history_next = (slot + 1) % history_slots;

  refresh_file_list(ix.result_set.data());
  return 0;
}

void clear_history() {
  for (auto& h : ix.history) {
    h.text[0] = 0;
    h.set.clear();
  }
  ix.history_count = 0;
  ix.history_next = 0;
  ix.history_current = 0;
}

void show_query_line() {
  char line[96];
  std::snprintf(line, sizeof line, "QUERY: %s", query_active() ? ix.query_text : "(none)");
  put_row_attr(0, line, inverse_colour());
}

void clear_query() {
  ix.query_text[0] = 0;
  ix.query_words = 0;
  show_query_line();
  ix.result_set = ix.limit_mask;
  refresh_file_list(ix.result_set.data());
}

void run_query() {
  static const char history_help[] = "\x01\x18\x01/\x01\x19\x01 Previous/Next Query";
  // The field needs room for its text, the cursor place after it and a
  // terminator.
  char field[query_text_max + 2] = {};
  ix.query_text[0] = 0;
  bool error = false;
  for (;;) {
    const int len = static_cast<int>(std::strlen(field));
    const char* help = error ? ix.error_message.c_str() : ix.history_count > 0 ? history_help : "";
    int cursor = error ? std::min(ix.error_position, len) : len;
    int key = input_field(error ? "ERROR:" : "Query:", help, "Query", query_text_max, field, cursor,
                          inverse_colour());
    if (key == key_up || key == key_down) {
      if (ix.history_count == 0) continue;
      int last = ix.history_count - 1;
      std::snprintf(field, sizeof field, "%s", ix.history[ix.history_current].text);
      if (key == key_up)
        ix.history_current = ix.history_current == 0 ? last : ix.history_current - 1;
      else
        ix.history_current = ix.history_current >= last ? 0 : ix.history_current + 1;
      error = false;
      continue;
    }
    if (field[0] == 0) {
      clear_query();
      return;
    }
    // The field holds at most query_text_max characters.
    std::memcpy(ix.query_text, field, query_text_max);
    ix.query_text[query_text_max] = 0;
    std::memcpy(ix.parse_buffer, field, sizeof ix.parse_buffer);
    static_assert(sizeof ix.parse_buffer == sizeof field);
    show_query_line();
    if (parse_query(ix.parse_buffer) < 0) {
      attention_beep();
      error = true;
      continue;
    }
    if (int r = execute_query(); r < 0) {
      // The main loop tells why an index that changed cannot be read.
      if (r == -2) return;
      ix.error_message = "No files found matching query.";
      ix.error_position = static_cast<int>(std::strlen(field));
      attention_beep();
      error = true;
      continue;
    }
    return;
  }
}

// ---- stop words -------------------------------------------------------------

namespace {
stop_words query_stop_words;
}

bool is_stop_word(const char* word) { return stop_words_contains(query_stop_words, word); }

int load_query_stop_words() {
  scan_buffer b;
  if (scan_buffer_alloc(b) < 0) return -1;
  scan_counter counter;
  int r = load_stop_words(query_stop_words, dos::program_dir(), b, ix.db.word_table, counter);
  scan_buffer_free(b);
  return r;
}

void release_stop_words() { stop_words_free(query_stop_words); }
