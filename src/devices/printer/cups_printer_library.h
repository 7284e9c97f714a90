// libcups for the printer channel, loaded when the reader first prints instead of at start-up:
// linking it would load it and some thirty libraries it needs in every run.
#pragma once

#include <cups/cups.h>

#include <memory>
#include <string>

namespace ph {

// The library's functions that the printer channel calls.
#define PH_CUPS_FUNCTIONS(X)                                                                 \
  X(httpConnect2) X(httpSetTimeout) X(httpGetFd) X(httpClose) X(httpAssembleURI) X(cupsServer) \
  X(ippPort) X(cupsEncryption) X(cupsLastError) X(cupsLastErrorString) X(ippNewRequest)         \
  X(ippAddString) X(ippDelete) X(cupsUser) X(cupsDoRequest) X(cupsCancelJob2)                   \
  X(cupsGetNamedDest) X(cupsFreeDests) X(cupsAddOption) X(cupsFreeOptions) X(cupsCreateJob)     \
  X(cupsStartDocument) X(cupsWriteRequestData) X(cupsFinishDocument) X(cupsSetPasswordCB2)

struct CupsLibrary {
  // The library the Debian package libcups2 installs.
  static constexpr const char* kDefaultName = "libcups.so.2";

  // Loads the library `name` and all of its functions above; nullptr with a
  // short reason in `error` when it cannot. The library stays loaded for the
  // rest of the run.
  static std::unique_ptr<CupsLibrary> Load(const std::string& name, std::string& error);

#define PH_CUPS_MEMBER(function) decltype(&::function) function = nullptr;
  PH_CUPS_FUNCTIONS(PH_CUPS_MEMBER)
#undef PH_CUPS_MEMBER

  template <typename Visit>
  void ForEachFunction(Visit visit) {
#define PH_CUPS_VISIT(function) visit(#function, function);
    PH_CUPS_FUNCTIONS(PH_CUPS_VISIT)
#undef PH_CUPS_VISIT
  }
};

}  // namespace ph
