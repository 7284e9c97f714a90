/*
 * Reads the terminal's abilities out of terminfo as strings, numbers and flags. The lookups share
 * the description that terminfo keeps in cur_term, so LoadTerminalDescription must succeed before
 * them and FreeTerminalDescription comes after the last. Strings pass through CapabilityText,
 * which leaves % codes in place for FilledIn to expand. CapabilitiesOfTerminal gathers the strings
 * and flags into a struct that owns its copies.
 */
#include "devices/terminal/terminal_capabilities.h"

#include <cstring>

#include "devices/terminal/terminal_terminfo.h"

namespace ph {
namespace {

const char* StringOf(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr returns -1 as a pointer for a name that is no string capability and null for one the
  // terminal lacks; both become null here.
  return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

}  // namespace

bool LoadTerminalDescription(const char* term, int fd) {
  int error = 0;
  // With a place for the error code, setupterm returns on failure; given null it would print a
  // message and exit the program.
  return setupterm(term, fd, &error) == 0;  // OK
}

void FreeTerminalDescription() {
  if (cur_term != nullptr) del_curterm(cur_term);
}

std::string FilledIn(const std::string& format, int first, int second) {
  if (format.empty()) return {};
  // tiparm's result is in a buffer that a later call may overwrite, hence the copy.
  const char* text = tiparm(format.c_str(), first, second);
  return text == nullptr ? std::string() : std::string(text);
}

std::string CapabilityWith(const char* name, int parameter) { return FilledIn(CapabilityText(name), parameter); }

int CapabilityNumber(const char* name) { return tigetnum(name); }

// tigetflag gives 0 for a lacking flag and -1 for a name that is no flag, so a plain test for
// non-zero would be wrong.
bool CapabilityFlag(const char* name) { return tigetflag(name) > 0; }

bool TerminalNamed(const char* part) {
  // The cast relies on the TERMTYPE being at the very start of what cur_term points to.
  const char* names = cur_term == nullptr ? nullptr : reinterpret_cast<const TERMTYPE*>(cur_term)->term_names;
  return names != nullptr && std::strstr(names, part) != nullptr;
}

std::string CapabilityText(const char* name) {
  const char* value = StringOf(name);
  if (value == nullptr) return {};
  std::string text;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        // Stops on the '>' and lets the loop step past it: "ab$<5>c" becomes "abc". Without a '>'
        // the '$' is kept as text.
        p = end;
        continue;
      }
    }
    text += *p;
  }
  return text;
}

TerminalCapabilities CapabilitiesOfTerminal() {
  TerminalCapabilities caps;
  struct Named {
    const char* name;
    std::string TerminalCapabilities::*field;
  };
  static constexpr Named kStrings[] = {
      {"cup", &TerminalCapabilities::cup},     {"home", &TerminalCapabilities::home},
      {"cr", &TerminalCapabilities::cr},       {"cud1", &TerminalCapabilities::cud1},
      {"cuf", &TerminalCapabilities::cuf},     {"cuf1", &TerminalCapabilities::cuf1},
      {"cub", &TerminalCapabilities::cub},     {"cub1", &TerminalCapabilities::cub1},
      {"hpa", &TerminalCapabilities::hpa},     {"vpa", &TerminalCapabilities::vpa},
      {"clear", &TerminalCapabilities::clear}, {"el", &TerminalCapabilities::el},
      {"dl", &TerminalCapabilities::dl},
      {"dl1", &TerminalCapabilities::dl1},     {"il", &TerminalCapabilities::il},
      {"il1", &TerminalCapabilities::il1},     {"csr", &TerminalCapabilities::csr},
      {"ind", &TerminalCapabilities::ind},     {"indn", &TerminalCapabilities::indn},
      {"ri", &TerminalCapabilities::ri},       {"rin", &TerminalCapabilities::rin},
      {"sgr0", &TerminalCapabilities::sgr0},   {"bold", &TerminalCapabilities::bold},
      {"blink", &TerminalCapabilities::blink}, {"rev", &TerminalCapabilities::rev},
      {"setaf", &TerminalCapabilities::setaf}, {"setab", &TerminalCapabilities::setab},
      {"smacs", &TerminalCapabilities::smacs}, {"rmacs", &TerminalCapabilities::rmacs},
      {"smam", &TerminalCapabilities::smam},   {"rmam", &TerminalCapabilities::rmam},
      {"ich", &TerminalCapabilities::ich},     {"ich1", &TerminalCapabilities::ich1},
      {"smir", &TerminalCapabilities::smir},   {"rmir", &TerminalCapabilities::rmir},
  };
  for (const Named& named : kStrings) caps.*named.field = CapabilityText(named.name);
  // Both are replaced even if just one is missing, since the two pairs number colours differently
  // and one flag covers both.
  if (caps.setaf.empty() || caps.setab.empty()) {
    caps.setaf = CapabilityText("setf");
    caps.setab = CapabilityText("setb");
    caps.pc_colour_order = true;
  }
  // Half a pair is dropped, so setaf and setab are either both filled or both empty.
  if (caps.setaf.empty() || caps.setab.empty()) {
    caps.setaf.clear();
    caps.setab.clear();
  }
  caps.am = CapabilityFlag("am");
  caps.xenl = CapabilityFlag("xenl");
  caps.msgr = CapabilityFlag("msgr");
  caps.bce = CapabilityFlag("bce");
  return caps;
}

}  // namespace ph
