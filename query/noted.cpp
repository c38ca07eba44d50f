// The note of directories without case twins that ixmake leaves in the
// index's lock file, read once and again only when the file changed.
#include <memory>
#include <string>

#include "index/db/access.h"
#include "index/maker/soundness.h"
#include "platform/dos/lock.h"
#include "query/ixseek.h"

std::shared_ptr<const dos::twin_free_table> noted_directories_of(const std::string& index) {
  static std::string kept_index, kept_identity;
  static std::shared_ptr<const dos::twin_free_table> kept;
  if (index.empty()) return nullptr;
  const std::string identity = dos::file_identity(index + lock_ext);
  if (index == kept_index && identity == kept_identity) return kept;
  auto table = std::make_shared<dos::twin_free_table>();
  kept = noted_directory_table(index, *table) ? std::move(table) : nullptr;
  kept_index = index;
  kept_identity = identity;
  return kept;
}
