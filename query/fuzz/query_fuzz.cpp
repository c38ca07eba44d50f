// Fuzz target: arbitrary query texts through the tokenizer and the parser,
// and the parsed words through the matchers over arbitrary text.
// Input: one length byte, that many query bytes (at most 60), then the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "index/db/database.h"
#include "query/ixseek.h"
#include "query/phrase.h"
#include "query/query.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool table_made = false;
  if (!table_made) {
    build_word_table(default_word_chars, ix.db.word_table);
    table_made = true;
  }
  if (size == 0) return 0;
  std::size_t qlen = data[0] % (query_text_max + 1);
  if (qlen > size - 1) qlen = size - 1;
  char buf[query_text_max + 2] = {};
  std::memcpy(buf, data + 1, qlen);
  if (parse_query(buf) < 0) return 0;

  std::size_t tlen = size - 1 - qlen;
  std::vector<char> text(tlen + scan_spare + 1, 0);
  std::memcpy(text.data(), data + 1 + qlen, tlen);
  text_region r{text.data(), 0, static_cast<long>(tlen)};
  for (int w = 0; w < ix.query_words; ++w) {
    long at = find_word(ix.words[w], r);
    if (at >= 0) {
      word_at(ix.words[w], text.data(), at, r.end);
      phrase_at(r, at, w);
      near_word(r, at, 3, w);
    }
    if (ix.links[w + 1] == -1 && (w == 0 || ix.links[w] != -1)) find_phrase(w, r);
  }
  // The sentinel must leave the text as it was.
  if (std::memcmp(text.data(), data + 1 + qlen, tlen) != 0) __builtin_trap();
  return 0;
}
