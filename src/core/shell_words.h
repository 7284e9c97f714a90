// Names as they may be shown: in a message, where a control character
// would reach the terminal, and as a word to paste back into a shell.
#pragma once

#include <string>
#include <string_view>

namespace ph {

// `word` as it stands when it holds only characters that a shell takes
// literally, else quoted as ls quotes names: printable runs in single
// quotes, control characters (and bytes that are no UTF-8 text) as $'\033'.
std::string ShellWord(std::string_view word);

// A file name for a message: as it stands unless it holds a control
// character or a byte that is no UTF-8 text; then quoted as ShellWord does.
std::string MessageName(std::string_view name);
// The same, always quoted: 'name' or the quoted form of ShellWord.
std::string QuotedName(std::string_view name);

}  // namespace ph
