#include "devices/speaker/speaker_alsa_library.h"

#include <memory>
#include <string>

#include "devices/shared_library.h"

namespace ph {
namespace {

// ALSA reports its failures on standard error, which would scribble over the
// full-screen terminal; a speaker that cannot sound simply stays silent.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

const AlsaLibrary* AlsaLibrary::Get() {
  static const std::unique_ptr<AlsaLibrary> library = [] {
    std::string missing;
    std::unique_ptr<AlsaLibrary> loaded = shared_library::Load<AlsaLibrary>(kName, missing);
    if (loaded != nullptr) loaded->snd_lib_error_set_handler(IgnoreAlsaError);
    return loaded;
  }();
  return library.get();
}

}  // namespace ph
