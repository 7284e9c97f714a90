#include "text/translit.h"

#include <algorithm>
#include <iterator>

namespace ph {
namespace {

// The form is held in the entry, not pointed to: a table of pointers would
// need one relocation per entry at every start, and the pages it lies on
// would be copied for them.
struct Entry {
  char32_t code;
  char form[8];  // NUL-terminated: a longer form does not compile
};

constexpr Entry kForms[] = {
#include "text/translit_table.inc"
};

}  // namespace

std::optional<std::string_view> CloseForm(char32_t u) {
  auto it = std::lower_bound(std::begin(kForms), std::end(kForms), u,
                             [](const Entry& e, char32_t code) { return e.code < code; });
  if (it == std::end(kForms) || it->code != u) return std::nullopt;
  return std::string_view(it->form);
}

}  // namespace ph
