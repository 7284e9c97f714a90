// Opening the files that texts are read from: names looked up without
// regard to case where the exact one is missing (books made on DOS carry
// upper-case names), and the checks that keep a read from hanging on
// something that is no file.
#pragma once

#include <cerrno>
#include <string>
#include <string_view>

namespace ph {

// The name to open for `name`: the name itself when such a file exists,
// else the single entry of its directory that matches it without regard to
// case, else `name` unchanged.
std::string ResolveFileName(std::string_view name);

// What an open that wants a regular file answers for a FIFO, device or
// socket (a directory gets EISDIR).
inline constexpr int kNotRegularFile = EINVAL;

// Opens `path` for reading into `fd`; with `regular_only`, anything but a
// regular file is refused. Returns 0 or the errno value (`fd` untouched).
int OpenForReading(const std::string& path, bool regular_only, int& fd);
// Checks that `fd` is a regular file and moves it to its start. Returns 0
// or the errno value.
int CheckRegularAtStart(int fd);

}  // namespace ph
