/*
 * Loads libxml2 on first use, sets it up and hands out one shared table of its functions.
 */
#include "devices/archive/xml_library.h"

#include <memory>
#include <string>

#include "devices/shared_library.h"

namespace ph {
namespace {

void IgnoreGenericError(void*, const char*, ...) {}
void IgnoreStructuredError(void*, xmlErrorPtr) {}

}  // namespace

const XmlLibrary* XmlLibrary::Get() {
  // Initialised once even when threads race; a failed load stays null and is not tried again.
  static const std::unique_ptr<XmlLibrary> library = [] {
    std::string missing;
    auto loaded = shared_library::Load<XmlLibrary>(kName, missing);
    if (loaded) {
      loaded->xmlInitParser();
      loaded->xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
      loaded->xmlSetStructuredErrorFunc(nullptr, IgnoreStructuredError);
    }
    return loaded;
  }();
  return library.get();
}

}  // namespace ph
