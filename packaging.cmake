# `make package`: a Debian package built by CPack from the install rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pagehaven)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The package's own revision; its changelog's newest entry must name this
# version, or the build stops here.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/changelog DEBIAN_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT DEBIAN_CHANGELOG_TOP MATCHES "^pagehaven \\(${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog begins with '${DEBIAN_CHANGELOG_TOP}', "
                      "not with version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "PageHaven maintainers <maintainers@users.noreply.c-seed-15ce48cd.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen terminal reader for books of plain text files")
# The long description; CPack puts the summary above it and indents it as
# the control file wants.
set(CPACK_PACKAGE_DESCRIPTION
    "PageHaven reads a book: a directory with one BOOK.CFG and one text
file per chapter, in the DOS form (CR LF line ends, code page 437). It
shows an 80 x 25 colour text screen in the terminal: the book's title and a
chapter menu, and a viewer that reads chapters of any length with line and
page movement, colour keys, autoscroll at nine speeds, search, printing
through CUPS, a help screen and short sound cues through ALSA.

The keyboard and the mouse, its wheel included, work in the menu and the
viewer. A sample book is installed under /usr/share/doc/pagehaven/examples.")
# Dependencies from the libraries the program links (dpkg-shlibdeps). The
# CUPS library is loaded only when the reader prints, and without it printing
# tells that it failed: the package recommends it. libarchive is loaded at
# the first file that may be an archive (without it an archive would read
# as a text) and ALSA at the first tone: the package depends on both by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libarchive13, libasound2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libcups2)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
