/*
 * Writes a file under a uniquely named temporary beside the target and renames it over the target
 * only on commit. The object keeps three pieces of state. file_ is the open stream, target_ is the
 * final path, and a non-empty temporary_ means a file on disk that discard() or the destructor
 * must still remove. The intended order is open(), write to stream(), then commit().
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {
// Shared by every AtomicFile in the process. fetch_add hands each caller a distinct value, so two
// threads never build the same name.
std::atomic<unsigned> temporaryCounter{0};
}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& target, std::string& error) {
  // Reopening first drops any earlier temporary, which would otherwise stay behind on disk.
  discard();
  target_ = target;
  // A name no other writer uses: the process id and a counter, created with
  // O_EXCL so that an existing file (or a link planted there) is never reused.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = target + ".part-" + std::to_string(::getpid()) + "-" +
                 std::to_string(temporaryCounter.fetch_add(1));
    int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      // The name is only taken, so the next attempt draws a fresh counter value. After 100 taken
      // names the loop gives up.
      if (errno == EEXIST) continue;
      error = "cannot create " + target + ": " + std::strerror(errno);
      // Nothing was created, so discard() must not unlink this path.
      temporary_.clear();
      return false;
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
      error = "cannot create " + target + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(temporary_.c_str());
      temporary_.clear();
      return false;
    }
    return true;
  }
  error = "cannot create " + target + ": no free temporary name beside it";
  temporary_.clear();
  return false;
}

bool AtomicFile::commit(std::string& error) {
  if (!file_) {
    error = "cannot write " + target_ + ": nothing was opened";
    return false;
  }
  bool ok = !std::ferror(file_);
  // ferror keeps no errno, so EIO reports an earlier failed write.
  int savedErrno = ok ? 0 : EIO;
  // fclose flushes buffered bytes, so a write may first fail here. The stream is closed either
  // way, hence file_ is cleared.
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  file_ = nullptr;
  if (ok && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    error = "cannot write " + target_ + ": " + std::strerror(savedErrno);
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  // The temporary is now the target, so the destructor must not unlink it.
  temporary_.clear();
  return true;
}

void AtomicFile::discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size, std::string& error) {
  AtomicFile file;
  if (!file.open(path, error)) return false;
  // A size of zero skips fwrite and commits an empty file. On failure, the destructor removes the
  // temporary.
  if (size && std::fwrite(data, 1, size, file.stream()) != size) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return file.commit(error);
}
