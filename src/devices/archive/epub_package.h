// The files that describe an EPUB, read from their bytes: the container
// (META-INF/container.xml, which names the package file), the package file
// (metadata, manifest, spine), the table of contents (the EPUB 3 navigation
// document's "toc" nav, or the EPUB 2 NCX) and the encryption list. Paths
// are member paths of the zip, resolved against the file that names them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ph::epub {

struct Package {
  std::string title;
  std::vector<std::string> creators;
  std::string publisher;
  std::string date;
  struct Item {
    std::string id;
    std::string path;
    std::string media_type;
    std::string properties;
  };
  std::vector<Item> manifest;
  std::vector<std::string> spine;  // member paths in reading order
  std::string nav_path;            // empty: none
  std::string ncx_path;            // empty: none
};

// An entry of the table of contents: its name (UTF-8, white space
// collapsed) and its target.
struct TocEntry {
  std::string name;
  std::string path;
  std::string fragment;  // the id after '#', or empty
};

// "a/b.opf" and "../c/d.xhtml#x" give "c/d.xhtml" and "x". Percent escapes
// are decoded; a target outside the zip (a scheme, or more ".." than
// folders) gives an empty path.
void ResolveHref(std::string_view base, std::string_view href, std::string& path, std::string& fragment);

// Each returns false with `error` set (a short reason with the line where
// the parser stopped) when the bytes are not what they must be.
bool ReadContainer(std::string_view xml, std::string& package_path, std::string& error);
bool ReadPackage(std::string_view xml, const std::string& package_path, Package& package, std::string& error);
// The top-level entries; false when the document holds no usable table.
bool ReadNavigation(std::string_view xhtml, const std::string& nav_path, std::vector<TocEntry>& entries);
bool ReadNcx(std::string_view xml, const std::string& ncx_path, std::vector<TocEntry>& entries);
// The members that META-INF/encryption.xml says are encrypted, fonts
// obfuscated by the two common schemes (which any reader undoes) left out.
std::vector<std::string> EncryptedMembers(std::string_view xml);

}  // namespace ph::epub
