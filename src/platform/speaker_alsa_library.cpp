#include "platform/speaker_alsa_library.h"

#include <dlfcn.h>

#include <memory>

namespace ph {
namespace {

// ALSA reports its failures on standard error, which would scribble over the
// full-screen terminal; a speaker that cannot sound simply stays silent.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

std::unique_ptr<AlsaLibrary> Load() {
  void* handle = ::dlopen(AlsaLibrary::kName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  auto library = std::make_unique<AlsaLibrary>();
  bool complete = true;
#define PH_ALSA_LOAD(function)                                                                \
  library->function = reinterpret_cast<decltype(&::function)>(::dlsym(handle, #function)); \
  complete = complete && library->function != nullptr;
  PH_ALSA_FUNCTIONS(PH_ALSA_LOAD)
#undef PH_ALSA_LOAD
  if (!complete) {
    ::dlclose(handle);
    return nullptr;
  }
  library->snd_lib_error_set_handler(IgnoreAlsaError);
  return library;
}

}  // namespace

const AlsaLibrary* AlsaLibrary::Get() {
  static const std::unique_ptr<AlsaLibrary> library = Load();
  return library.get();
}

}  // namespace ph
