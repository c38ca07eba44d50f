// The terminal front end (placeholder).
#include "platform/pc/frontend_impl.h"
namespace pc {
FrontEnd* make_terminal_frontend(const Settings&, int*, std::string* error) {
  *error = "not yet";
  return nullptr;
}
void restore_terminal_modes() {}
}  // namespace pc
