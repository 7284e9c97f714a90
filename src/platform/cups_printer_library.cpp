/*
 * Loads the CUPS library by a given name at run time into a table of function pointers that the
 * caller owns. On failure it returns null and leaves the reason in `error`.
 */
#include "platform/cups_printer_library.h"

#include <dlfcn.h>

namespace ph {

std::unique_ptr<CupsLibrary> CupsLibrary::Load(const std::string& name, std::string& error) {
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    error = "the CUPS library " + name + " cannot be loaded";
    return nullptr;
  }
  auto library = std::make_unique<CupsLibrary>();
  bool complete = true;
// The first missing function is the one named: once `complete` is false, later ones leave `error`
// alone.
#define PH_CUPS_LOAD(function)                                                                  \
  library->function = reinterpret_cast<decltype(&::function)>(::dlsym(handle, #function));     \
  if (complete && library->function == nullptr) {                                               \
    error = "the CUPS library " + name + " lacks " #function;                                  \
    complete = false;                                                                           \
  }
  PH_CUPS_FUNCTIONS(PH_CUPS_LOAD)
#undef PH_CUPS_LOAD
  if (!complete) {
    ::dlclose(handle);
    return nullptr;
  }
  // The handle stays open, as the pointers lead into the library.
  return library;
}

}  // namespace ph
