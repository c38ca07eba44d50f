// A random key script for the random-key tests: n tokens drawn from a
// table, each a key or a short run of keys.
#pragma once

#include <cstddef>
#include <random>
#include <string>

template <std::size_t N>
std::string random_script(std::mt19937& rng, const char* const (&tokens)[N], int n = 400) {
  std::string script;
  for (int k = 0; k < n; ++k) {
    script += tokens[rng() % N];
    script += ' ';
  }
  return script + " Esc Esc";
}
