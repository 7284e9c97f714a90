/*
 * Opens the archive library at run time and fills a table with its functions, once per process.
 * Callers get null when the library or one of the listed functions is absent.
 */
#include "platform/archive_library.h"

#include <dlfcn.h>

#include <memory>

namespace ph {
namespace {

std::unique_ptr<ArchiveLibrary> Load() {
  void* handle = ::dlopen(ArchiveLibrary::kName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  auto library = std::make_unique<ArchiveLibrary>();
  bool complete = true;
#define PH_ARCHIVE_LOAD(function)                                                             \
  library->function = reinterpret_cast<decltype(&::function)>(::dlsym(handle, #function)); \
  complete = complete && library->function != nullptr;
  PH_ARCHIVE_FUNCTIONS(PH_ARCHIVE_LOAD)
#undef PH_ARCHIVE_LOAD
  if (!complete) {
    ::dlclose(handle);
    return nullptr;
  }
  return library;
}

}  // namespace

const ArchiveLibrary* ArchiveLibrary::Get() {
  // A failed load is kept as well: the null stays, and no later call tries again.
  static const std::unique_ptr<ArchiveLibrary> library = Load();
  return library.get();
}

}  // namespace ph
