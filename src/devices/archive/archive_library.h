// libarchive, loaded when the program first meets a file that may be an
// archive instead of at start-up: linking it would load it and a dozen
// libraries it needs (ICU and libxml2 among them) in every run.
#pragma once

#include <archive.h>
#include <archive_entry.h>

namespace ph {

// The library's functions that the archive reader calls.
#define PH_ARCHIVE_FUNCTIONS(X)                                                                              \
  X(archive_read_new) X(archive_read_free) X(archive_read_open_fd) X(archive_read_next_header)             \
  X(archive_read_data) X(archive_read_data_skip) X(archive_read_support_format_zip)                          \
  X(archive_read_support_format_tar) X(archive_read_support_format_gnutar) X(archive_read_support_format_7zip) \
  X(archive_read_support_format_cpio) X(archive_read_support_filter_gzip) X(archive_read_support_filter_bzip2) \
  X(archive_read_support_filter_xz) X(archive_read_support_filter_zstd) X(archive_entry_pathname)            \
  X(archive_entry_filetype) X(archive_entry_hardlink) X(archive_entry_size) X(archive_entry_size_is_set)     \
  X(archive_entry_is_encrypted) X(archive_read_data_block) X(archive_filter_count) X(archive_error_string)

struct ArchiveLibrary {
  // The library the Debian package libarchive13 installs.
  static constexpr const char* kName = "libarchive.so.13";

  // The library with all of its functions above, loaded at the first call
  // and kept for the rest of the run; nullptr when it cannot be loaded.
  static const ArchiveLibrary* Get();

#define PH_ARCHIVE_MEMBER(function) decltype(&::function) function = nullptr;
  PH_ARCHIVE_FUNCTIONS(PH_ARCHIVE_MEMBER)
#undef PH_ARCHIVE_MEMBER

  template <typename Visit>
  void ForEachFunction(Visit visit) {
#define PH_ARCHIVE_VISIT(function) visit(#function, function);
    PH_ARCHIVE_FUNCTIONS(PH_ARCHIVE_VISIT)
#undef PH_ARCHIVE_VISIT
  }
};

}  // namespace ph
