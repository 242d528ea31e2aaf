/*
 * Opens a path only when it is a regular file, checking with stat before opening and fstat after.
 * openRegularFile wraps the descriptor in a stream. readFileHead and readWholeFile build on these,
 * turning each failure into a message for the user.
 */
#include "FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

int openRegularFd(const char* path, uint64_t& size, std::string& error, FileFault* fault) {
  FileFault ignored;
  // A local stands in when no fault pointer is given, so later steps set `why` without a null
  // check.
  FileFault& why = fault ? *fault : ignored;
  why = FileFault::None;
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file is accepted.
  if (::stat(path, &info) != 0) {
    error = std::strerror(errno);
    why = FileFault::CannotOpen;
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? "is a directory" : "is not a regular file";
    why = FileFault::NotRegular;
    return -1;
  }
  // O_NONBLOCK: if the path was replaced by a FIFO since the stat, opening it
  // still returns at once (it has no effect on a regular file).
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    why = FileFault::CannotOpen;
    return -1;
  }
  // Check again on the open descriptor: the path may have been replaced meanwhile.
  struct stat opened {};
  // The descriptor's own type decides, whatever the earlier stat said.
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    error = "is not a regular file";
    why = FileFault::NotRegular;
    return -1;
  }
  // The size comes from the opened descriptor, so it belongs to the file actually read.
  size = static_cast<uint64_t>(opened.st_size);
  return fd;
}

std::FILE* openRegularFile(const char* path, uint64_t& size, std::string& error, FileFault* fault) {
  int fd = openRegularFd(path, size, error, fault);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    error = std::strerror(errno);
    ::close(fd);
    if (fault) *fault = FileFault::CannotOpen;
    return nullptr;
  }
  return file;
}

bool readFully(int fd, void* destination, size_t bytes) {
  auto* p = static_cast<char*>(destination);
  while (bytes > 0) {
    ssize_t got = ::read(fd, p, bytes);
    if (got < 0 && errno == EINTR) continue;
    // Zero means end of file before all bytes arrived, which is a failure.
    if (got <= 0) return false;
    p += got;
    bytes -= static_cast<size_t>(got);
  }
  return true;
}

bool readFileHead(const char* path, size_t count, std::string& head, std::string& error) {
  uint64_t size = 0;
  FileFault fault = FileFault::None;
  std::string why;
  const int fd = openRegularFd(path, size, why, &fault);
  if (fd < 0) {
    // NotRegular messages already read as a phrase ("is a directory"), while system errors get the
    // prefix.
    error = fault == FileFault::NotRegular ? why : "cannot be read: " + why;
    return false;
  }
  // The buffer holds min(count, size). A count of 512 on a 100-byte file reads 100.
  head.assign(static_cast<size_t>(std::min<uint64_t>(count, size)), '\0');
  const bool got = readFully(fd, head.data(), head.size());
  ::close(fd);
  // Checked after close so the descriptor is released. An empty file reads zero bytes, so `got`
  // alone would be true.
  if (size == 0) {
    error = "the file is empty";
    return false;
  }
  if (!got) {
    error = "cannot be read";
    return false;
  }
  return true;
}

bool readWholeFile(const char* path, std::string& bytes, std::string& error) {
  uint64_t size = 0;
  // The deleter closes the stream on every return.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openRegularFile(path, size, error), std::fclose);
  if (!file) return false;
  bytes.resize(size);
  size_t got = size ? std::fread(bytes.data(), 1, size, file.get()) : 0;
  // A file that shrank since it was opened yields fewer bytes than its recorded size.
  if (got != size) {
    error = "could not be read completely";
    bytes.clear();
    return false;
  }
  return true;
}
