// Test fixtures for ixseek: small index databases built straight through the
// database and keyed index libraries (plain or packed sets), in a directory
// of their own with the indexed files and a notindex.wds.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "index/db/database.h"
#include "platform/dos/file.h"
#include "platform/dos/stamp.h"
#include "recfile/recfile.h"

namespace ixtest {

struct doc {
  std::string name;  // file name in the fixture directory
  std::string text;
};

struct fixture_options {
  bool packed = false;
  std::string word_chars = default_word_chars;
  std::vector<std::string> stop_words = {"the", "of"};
  bool write_stop_file = true;
};

// A fresh scratch directory.  CTest runs every test as a process of its own,
// several at once, so the directory is named after the running test as well.
inline std::string test_dir(const std::string& name) {
  std::string test = "none";
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
    test = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : test)
    if (c == '/') c = '_';
  std::filesystem::path p = std::filesystem::path(CORVEL_TEST_TMP) / "query" / test / name;
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Builds database <dir>/<base> over the docs (written into dir, keyed by
// their names alone, so programs run from dir open them).  File numbers
// follow the order of docs.
inline void build_fixture(const std::string& dir, const std::string& base, const std::vector<doc>& docs,
                          const fixture_options& opt = {}) {
  bool table[256] = {};
  build_word_table(opt.word_chars.c_str(), table);
  std::set<std::string> stops(opt.stop_words.begin(), opt.stop_words.end());
  if (opt.write_stop_file) {
    std::string s;
    for (auto& w : opt.stop_words) s += w + "\n";
    write_file(dir + "/notindex.wds", s);
  }

  std::size_t set_size = std::max<std::size_t>(8, docs.size() / 8 + 1);
  std::map<std::string, std::vector<std::uint8_t>> words;
  for (std::size_t n = 0; n < docs.size(); ++n) {
    // A file already holding the text keeps its time stamp.
    std::string path = dir + "/" + docs[n].name;
    if (!std::filesystem::exists(path) || read_file(path) != docs[n].text) write_file(path, docs[n].text);
    const std::string& t = docs[n].text;
    std::size_t i = 0;
    while (i < t.size()) {
      while (i < t.size() && !table[static_cast<unsigned char>(t[i])]) ++i;
      std::size_t j = i;
      while (j < t.size() && table[static_cast<unsigned char>(t[j])] && j - i < 99) ++j;
      if (j > i) {
        std::string w = t.substr(i, j - i);
        for (char& c : w)
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (!stops.count(w)) {
          auto& s = words[w];
          s.resize(set_size);
          set_add(s.data(), static_cast<long>(n));
        }
      }
      i = j + (j < t.size() ? 1 : 0);
    }
  }

  std::string b = dir + "/" + base;
  word_data_header wh = new_word_header(static_cast<long>(docs.size()), opt.word_chars);
  wh.set_size = static_cast<std::uint16_t>(set_size);
  wh.file_capacity = static_cast<std::uint16_t>(set_size * 8);
  wh.flags = opt.packed ? flag_packed : 0;
  wh.word_count = static_cast<std::uint32_t>(words.size());
  std::uint8_t hbuf[word_header_size];
  encode_word_header(wh, hbuf);
  std::string wdt(reinterpret_cast<char*>(hbuf), word_header_size);

  index_handle wix;
  index_create((b + ".wix").c_str(), wix);
  for (auto& [w, s] : words) {
    index_entry e;
    e.record_position = static_cast<std::int32_t>(wdt.size());
    std::snprintf(e.key, sizeof e.key, "%s", w.c_str());
    index_insert(e, wix);
    if (opt.packed) {
      std::vector<std::uint8_t> out(packed_max_size(set_size));
      std::size_t len = pack_set(s.data(), set_size, out.data());
      wdt.append(reinterpret_cast<char*>(out.data()), len);
    } else {
      wdt.append(reinterpret_cast<char*>(s.data()), set_size);
    }
  }
  index_close(wix);
  write_file(b + ".wdt", wdt);

  file_data_header fh;
  fh.file_count = static_cast<std::uint32_t>(docs.size());
  std::uint8_t fbuf[file_header_size];
  encode_file_header(fh, fbuf);
  std::string fdt(reinterpret_cast<char*>(fbuf), file_header_size);
  index_handle fix;
  index_create((b + ".fix").c_str(), fix);
  for (std::size_t n = 0; n < docs.size(); ++n) {
    file_record r;
    dos::stamp st;
    dos::path_stamp(dir + "/" + docs[n].name, st);
    r.file_time = st.time;
    r.file_date = st.date;
    r.file_size = static_cast<std::uint32_t>(docs[n].text.size());
    std::string d = docs[n].text.substr(0, docs[n].text.find_first_of("\r\n"));
    d.resize(description_size, ' ');
    std::copy(d.begin(), d.begin() + description_size, r.description);
    std::uint8_t rbuf[file_record_size];
    encode_file_record(r, rbuf);
    index_entry e;
    e.record_position = static_cast<std::int32_t>(fdt.size());
    std::snprintf(e.key, sizeof e.key, "%s", make_file_key(docs[n].name).c_str());
    index_insert(e, fix);
    fdt.append(reinterpret_cast<char*>(rbuf), file_record_size);
  }
  index_close(fix);
  write_file(b + ".fdt", fdt);
}

// Runs from a directory for the life of the object.
struct in_dir {
  std::string old;
  explicit in_dir(const std::string& d) : old(std::filesystem::current_path().string()) {
    std::filesystem::current_path(d);
  }
  ~in_dir() { std::filesystem::current_path(old); }
};

}  // namespace ixtest
