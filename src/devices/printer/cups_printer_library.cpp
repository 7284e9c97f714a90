/*
 * Resolves the CUPS functions at run time and words a failed load for the caller.
 */
#include "devices/printer/cups_printer_library.h"

#include "devices/shared_library.h"

namespace ph {

std::unique_ptr<CupsLibrary> CupsLibrary::Load(const std::string& name, std::string& error) {
  std::string missing;
  std::unique_ptr<CupsLibrary> library = shared_library::Load<CupsLibrary>(name.c_str(), missing);
  // An empty `missing` means dlopen failed; "cupsUser" there yields "lacks cupsUser".
  if (library == nullptr)
    error = "the CUPS library " + name + (missing.empty() ? " cannot be loaded" : " lacks " + missing);
  return library;
}

}  // namespace ph
