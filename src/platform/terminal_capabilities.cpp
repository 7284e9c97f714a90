#include "platform/terminal_capabilities.h"

#include <cstring>

#include "platform/terminal_curses.h"

namespace ph {

std::string CapabilityText(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  std::string text;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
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
  if (caps.setaf.empty() || caps.setab.empty()) {
    caps.setaf = CapabilityText("setf");
    caps.setab = CapabilityText("setb");
    caps.pc_colour_order = true;
  }
  if (caps.setaf.empty() || caps.setab.empty()) {
    caps.setaf.clear();
    caps.setab.clear();
  }
  caps.am = tigetflag("am") > 0;
  caps.xenl = tigetflag("xenl") > 0;
  caps.msgr = tigetflag("msgr") > 0;
  caps.bce = tigetflag("bce") > 0;
  return caps;
}

}  // namespace ph
