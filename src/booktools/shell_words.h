// Words that can be pasted back into a shell.
#pragma once

#include <string>
#include <string_view>

namespace ph::booktools {

// `word` as it stands when it holds only characters that a shell takes
// literally, else in single quotes.
std::string ShellWord(std::string_view word);

}  // namespace ph::booktools
