// Taking the hot keys out of terminal input (see hot_keys.h).
#include "platform/pc/hot_keys.h"

#include <cstdlib>
#include <vector>

namespace pc {

namespace {

constexpr char ESC = '\x1b';
const std::string paste_start = "\x1b[200~", paste_end = "\x1b[201~";

// Longest CSI sequence held back while incomplete; longer ones pass on.
constexpr std::size_t max_held_csi = 48;

bool hot_letter(long code) { return code == 'u' || code == 'n' || code == 'U' || code == 'N'; }

// Ctrl and Alt held, nothing but Shift (and the lock keys) beside them.
// Both encodings give 1 + a bit mask: Shift 1, Alt 2, Ctrl 4; kitty adds
// Super 8, Hyper 16, Meta 32 and the locks 64 and 128, xterm Meta 8.
bool ctrl_alt(long m) {
  if (m < 1) return false;
  long bits = m - 1;
  return (bits & 6) == 6 && (bits & 56) == 0;
}

struct Field { long value = -1; long sub = -1; };

// "117:85;7:1;text" -> fields with their first sub-parameter.
std::vector<Field> fields_of(const std::string& body) {
  std::vector<Field> out(1);
  int part = 0;
  for (char ch : body) {
    if (ch == ';') {
      out.emplace_back();
      part = 0;
    } else if (ch == ':') {
      ++part;
    } else if (ch >= '0' && ch <= '9') {
      long& v = part == 0 ? out.back().value : out.back().sub;
      if (part > 1) continue;
      v = (v < 0 ? 0 : v) * 10 + (ch - '0');
      if (v > 1000000) v = 1000000;
    }
  }
  return out;
}

enum class Csi { not_hot, hot, hot_other_event };

// body is what stands between "ESC [" and the final byte.
Csi classify(const std::string& body, char final) {
  for (char ch : body)
    if (!((ch >= '0' && ch <= '9') || ch == ';' || ch == ':')) return Csi::not_hot;
  std::vector<Field> f = fields_of(body);
  if (final == 'u' && f.size() >= 2 && hot_letter(f[0].value) && ctrl_alt(f[1].value)) {
    // Event type 1 (or none) is the press; repeats and releases are
    // swallowed too, so the program sees nothing of the hot key.
    return f[1].sub <= 1 ? Csi::hot : Csi::hot_other_event;
  }
  if (final == '~' && f.size() == 3 && f[0].value == 27 && ctrl_alt(f[1].value) &&
      hot_letter(f[2].value))
    return Csi::hot;
  return Csi::not_hot;
}

}  // namespace

std::string HotKeyFilter::release() {
  std::string s;
  s.swap(held_);
  return s;
}

HotKeyFilter::Result HotKeyFilter::feed(const char* data, std::size_t n) {
  Result r;
  std::string buf;
  buf.swap(held_);
  buf.append(data, n);
  std::size_t i = 0;
  const std::size_t size = buf.size();
  while (i < size) {
    std::size_t esc = buf.find(ESC, i);
    if (esc == std::string::npos) {
      r.pass.append(buf, i, std::string::npos);
      break;
    }
    r.pass.append(buf, i, esc - i);
    i = esc;
    std::size_t left = size - i;
    if (in_paste_) {
      // Only the end mark counts inside a paste.
      if (buf.compare(i, paste_end.size(), paste_end) == 0) {
        r.pass += paste_end;
        i += paste_end.size();
        in_paste_ = false;
      } else if (left < paste_end.size() && paste_end.compare(0, left, buf, i, left) == 0) {
        held_ = buf.substr(i);
        break;
      } else {
        r.pass += ESC;
        ++i;
      }
      continue;
    }
    if (left == 1) {
      held_ = buf.substr(i);
      break;
    }
    char next = buf[i + 1];
    if (next == '\x15' || next == '\x0e') {
      ++r.hot_keys;
      i += 2;
      continue;
    }
    if (next != '[') {
      r.pass += ESC;
      ++i;
      continue;
    }
    // A CSI sequence: parameters and intermediates, then the final byte.
    std::size_t j = i + 2;
    while (j < size && buf[j] >= 0x20 && buf[j] < 0x40) ++j;
    if (j == size) {
      if (left <= max_held_csi) held_ = buf.substr(i);
      else r.pass.append(buf, i, std::string::npos);
      break;
    }
    std::size_t end = j + 1;
    std::string body = buf.substr(i + 2, j - (i + 2));
    Csi c = classify(body, buf[j]);
    if (c == Csi::hot) ++r.hot_keys;
    if (c == Csi::not_hot) {
      r.pass.append(buf, i, end - i);
      if (buf.compare(i, paste_start.size(), paste_start) == 0) in_paste_ = true;
    }
    i = end;
  }
  return r;
}

}  // namespace pc
