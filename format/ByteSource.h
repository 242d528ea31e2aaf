#pragma once
// The bytes of a file, read at offsets: a parser pulls them into its own
// buffer as it goes, so that a large file is never held in memory whole, and
// two threads can read two parts of one file at once.
#include <cstddef>
#include <cstdint>

class ByteSource {
public:
  virtual ~ByteSource() = default;
  // The number of bytes to read (a file's size when it was opened).
  virtual uint64_t size() const = 0;
  // Copies up to `count` bytes from `offset` to `destination` and returns how
  // many were copied: fewer only at the end, and -1 on a read error. Safe to
  // call from several threads at once.
  virtual int64_t readAt(uint64_t offset, char* destination, size_t count) = 0;
};

// Bytes already in memory (not copied; they must outlive the source).
class MemorySource : public ByteSource {
public:
  MemorySource(const char* data, size_t size) : data_(data), size_(data ? size : 0) {}
  uint64_t size() const override { return size_; }
  int64_t readAt(uint64_t offset, char* destination, size_t count) override;

private:
  const char* data_;
  size_t size_;
};

// A regular file opened for reading (see openRegularFd); the descriptor is
// borrowed, not closed. Reads with pread, so threads do not share a position.
class FileSource : public ByteSource {
public:
  FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  uint64_t size() const override { return size_; }
  int64_t readAt(uint64_t offset, char* destination, size_t count) override;

private:
  int fd_;
  uint64_t size_;
};
