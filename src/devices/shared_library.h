// Libraries opened at run time, for those only some runs need (printing,
// sound, archives): linking them would load them, and all they need, in
// every run.
#pragma once

#include <dlfcn.h>

#include <memory>
#include <string>
#include <type_traits>

namespace ph::shared_library {

// Opens the library `name` and points every function of a `Library` at its
// symbol. `Library` lists its functions through
// ForEachFunction(visit), calling visit("name", pointer) for each.
// Null when the library cannot be opened (`missing` empty) or lacks a
// function (`missing` names the first). A library loaded stays loaded for
// the rest of the run: some keep per-thread state that unloading would
// leave dangling.
template <typename Library>
std::unique_ptr<Library> Load(const char* name, std::string& missing) {
  missing.clear();
  void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  auto library = std::make_unique<Library>();
  library->ForEachFunction([&](const char* symbol, auto& function) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, symbol));
    if (function == nullptr && missing.empty()) missing = symbol;
  });
  if (!missing.empty()) {
    ::dlclose(handle);
    return nullptr;
  }
  return library;
}

}  // namespace ph::shared_library
