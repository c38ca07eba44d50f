// In-process tests and fuzzers: a headless front end fed from a key script
// put in place, and the cells of the active page read back.
//
//     std::unique_ptr<pc::Headless> h;
//     std::string err;
//     ASSERT_TRUE(pc::use_headless("Esc F10", h, &err)) << err;
//     pc::reset(pc::Adapter::vga, 25);
//     ...
//     EXPECT_EQ(pc::page_row(0), "...");
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/pc/headless.h"

namespace pc {

// Makes a headless front end fed from key_script the current one, held in
// fe (the one fe held before is dropped).  When the keys run out, a wait
// for a key throws ScriptEnded instead of ending the process.  False, with
// the message in *error and nothing changed, when the script does not parse.
bool use_headless(const std::string& key_script, std::unique_ptr<Headless>& fe, std::string* error);

// The character and the attribute at row r, column c of the active page.
std::uint8_t page_char(int r, int c);
std::uint8_t page_attr(int r, int c);
// The first 80 characters of row r of the active page, trailing spaces cut.
std::string page_row(int r);

}  // namespace pc
