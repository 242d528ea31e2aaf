#pragma once
// Writing a file so that its path holds either the old content or the whole
// new one, never a part: the bytes go to a temporary file beside the target
// (same directory, so the same file system), which is renamed over the target
// only once everything is written and closed. No toolkit, no GL.
#include <cstddef>
#include <cstdio>
#include <string>

class AtomicFile {
public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  // Removes the temporary file unless commit() succeeded.
  ~AtomicFile();

  // Creates the temporary file beside `target` (created with mode 0666 less
  // the umask, like an ordinary new file). False with `error` set when it
  // cannot be made (the target's directory is missing or not writable).
  bool open(const std::string& target, std::string& error);
  // The path the file goes to once committed.
  const std::string& target() const { return target_; }
  // The stream to write to; null before open() or after commit().
  std::FILE* stream() const { return file_; }
  // Closes the temporary file and renames it over the target. False with
  // `error` set if a write failed or the rename did; the temporary file is
  // then removed and the target left as it was.
  bool commit(std::string& error);
  // Drops what was written; the target stays as it was.
  void discard();

private:
  std::FILE* file_ = nullptr;
  std::string target_;
  std::string temporary_;
};

// `size` bytes at `data` into `path`, through an AtomicFile.
bool writeFileAtomically(const std::string& path, const void* data, size_t size, std::string& error);
