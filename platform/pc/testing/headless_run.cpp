#include "platform/pc/testing/headless_run.h"
namespace pc {
std::string ScreenDump::line(int r) const { return chars.at(r); }
int ScreenDump::row_of(const std::string&) const { return -1; }
std::string ScreenDump::all_text() const { return {}; }
const ScreenDump* HeadlessResult::dump(const std::string&) const { return nullptr; }
HeadlessResult headless_run(const std::string&, const std::vector<std::string>&,
                            const std::string&, const HeadlessOptions&) { return {}; }
HeadlessResult parse_dump_stream(const std::string&) { return {}; }
}  // namespace pc
