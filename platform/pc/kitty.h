// The kitty keyboard protocol's key reports (CSI number ; modifiers : event
// final), which libtermkey does not take apart.  Used only when the terminal
// answered the protocol query at start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/pc/keys.h"

namespace pc {

struct KittyReport {
  std::size_t length = 0;       // bytes of the sequence
  bool release = false;
  bool modifier = false;        // a Shift, Ctrl or Alt key itself
  std::uint8_t modifier_flag = 0;  // its shift-flag bit
  bool scroll_lock = false;     // the Scroll Lock key
  std::optional<KeyPress> key;  // the key, when it is one the PC has
};

// The progressive enhancement flags the terminal front end asks for:
// disambiguate (1), report event types (2), report all keys as escape codes
// (8), report the associated text (16).
constexpr int kitty_flags = 1 | 2 | 8 | 16;

// When s starts with a complete kitty key report, returns it; when it starts
// with an incomplete CSI, sets *incomplete.  Anything else gives nothing.
std::optional<KittyReport> parse_kitty(std::string_view s, bool* incomplete);

}  // namespace pc
