/*
 * Keeps the loaded library in a function-local static; a failed load stays null and is not tried
 * again.
 */
#include "devices/archive/archive_library.h"

#include <memory>
#include <string>

#include "devices/shared_library.h"

namespace ph {

const ArchiveLibrary* ArchiveLibrary::Get() {
  static const std::unique_ptr<ArchiveLibrary> library = [] {
    std::string missing;
    return shared_library::Load<ArchiveLibrary>(kName, missing);
  }();
  return library.get();
}

}  // namespace ph
