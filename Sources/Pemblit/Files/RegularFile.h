#pragma once

#include <cstddef>
#include <string>

#include <sys/stat.h>

namespace Pemblit::RegularFile {

// Opens a regular file for reading; -1 with errno set otherwise, EINVAL for another kind of file.
// Opening does not wait, so a FIFO in its place cannot hold the caller, and a device such as
// /dev/zero is never read.
int open(const std::string& path, struct stat& info);

// The whole of an open file, at most `cap` bytes; false with errno set (EFBIG when it is larger).
bool readAll(int fd, std::size_t cap, std::string& into);

// Both: the whole file when it is a regular file of at most `cap` bytes; false with errno set.
bool read(const std::string& path, std::size_t cap, std::string& into);

} // namespace Pemblit::RegularFile
