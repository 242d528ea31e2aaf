/*
 * Opens and reads files only when they are regular files: openRegularFile checks the path with
 * stat, opens it, then checks the open stream with fstat before returning it with its size;
 * readWholeFile loads every byte through it.
 */
#include "FileBytes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

std::FILE* openRegularFile(const char* path, uint64_t& size, std::string& error) {
  struct stat info {};
  if (::stat(path, &info) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? "is a directory" : "is not a regular file";
    return nullptr;
  }
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    error = std::strerror(errno);
    return nullptr;
  }
  // Check again on the open stream: the path may have been replaced meanwhile.
  struct stat opened {};
  if (::fstat(fileno(file), &opened) != 0 || !S_ISREG(opened.st_mode)) {
    std::fclose(file);
    error = "is not a regular file";
    return nullptr;
  }
  size = static_cast<uint64_t>(opened.st_size);
  return file;
}

bool readWholeFile(const char* path, std::string& bytes, std::string& error) {
  uint64_t size = 0;
  // fclose runs on every return path, success or failure.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openRegularFile(path, size, error), std::fclose);
  if (!file) return false;
  bytes.resize(size);
  // An empty file skips fread; a short read, such as from a file that shrank after fstat, clears
  // bytes and fails.
  size_t got = size ? std::fread(bytes.data(), 1, size, file.get()) : 0;
  if (got != size) {
    error = "could not be read completely";
    bytes.clear();
    return false;
  }
  return true;
}
