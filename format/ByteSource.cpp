/*
 * Both sources read at an offset without keeping a position: memory by copying, a file by pread.
 * Each clamps to the size recorded at construction.
 */
#include "ByteSource.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

int64_t MemorySource::readAt(uint64_t offset, char* destination, size_t count) {
  if (offset >= size_) return 0;
  // Clamps to what remains. Size 10, offset 8, count 5 copies 2.
  size_t n = static_cast<size_t>(size_ - offset) < count ? static_cast<size_t>(size_ - offset) : count;
  std::memcpy(destination, data_ + offset, n);
  return static_cast<int64_t>(n);
}

int64_t FileSource::readAt(uint64_t offset, char* destination, size_t count) {
  if (offset >= size_) return 0;
  if (static_cast<uint64_t>(count) > size_ - offset) count = static_cast<size_t>(size_ - offset);
  size_t done = 0;
  while (done < count) {
    ssize_t got = ::pread(fd_, destination + done, count - done, static_cast<off_t>(offset + done));
    // An interrupted pread retries, and a short read continues from where it stopped.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break; // the file has become shorter since it was opened
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}
