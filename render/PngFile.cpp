#include "PngFile.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace render {

namespace {

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file of its own (O_EXCL) beside `target`, hidden, with the mode a
// plain create gives (the umask applies). -1 with `error` set.
int createBeside(const std::string& target, std::string& temporary, std::string& error) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = directoryOf(target) + "/." + baseNameOf(target) + "." + std::to_string(::getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = stem + "." + std::to_string(counter++) + ".part";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  error = std::strerror(errno);
  temporary.clear();
  return -1;
}

bool targetIsDirectory(const std::string& target) {
  struct stat info {};
  return ::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Encodes `image` into the open file; closes it. False with `error` set.
bool encodePng(std::FILE* file, const Image& image, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  const bool encoded = png_image_write_to_stdio(&png, file, 0, image.rgb.data(), 0, nullptr) != 0;
  if (!encoded) error = png.message[0] ? png.message : "the PNG could not be encoded";
  // A full disk may show only when the last bytes are flushed.
  const bool flushed = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
  if (encoded && !flushed) error = std::strerror(errno);
  const bool closed = std::fclose(file) == 0;
  if (encoded && flushed && !closed) error = std::strerror(errno);
  return encoded && flushed && closed;
}

} // namespace

bool checkWritable(const std::string& target, std::string& error) {
  if (targetIsDirectory(target)) {
    error = "is a directory";
    return false;
  }
  std::string temporary;
  const int fd = createBeside(target, temporary, error);
  if (fd < 0) {
    error = "cannot write there: " + error;
    return false;
  }
  ::close(fd);
  ::unlink(temporary.c_str());
  return true;
}

bool readPngFile(const std::string& path, Image& image, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = png.message[0] ? png.message : "not a PNG file";
    return false;
  }
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    error = png.message[0] ? png.message : "the PNG could not be decoded";
    png_image_free(&png);
    return false;
  }
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.swap(rgb);
  return true;
}

PictureBatch::~PictureBatch() {
  for (const auto& entry : pending_) ::unlink(entry.first.c_str());
}

bool PictureBatch::add(const std::string& target, const Image& image, std::string& error) {
  if (targetIsDirectory(target)) {
    error = "is a directory";
    return false;
  }
  std::string temporary;
  const int fd = createBeside(target, temporary, error);
  if (fd < 0) {
    error = "cannot write there: " + error;
    return false;
  }
  pending_.emplace_back(temporary, target);
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  return encodePng(file, image, error);
}

bool PictureBatch::commit(std::string& failedTarget, std::string& error) {
  while (!pending_.empty()) {
    const auto& [temporary, target] = pending_.front();
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
      error = std::strerror(errno);
      failedTarget = target;
      return false; // the destructor removes this one and the rest
    }
    pending_.erase(pending_.begin());
  }
  return true;
}

bool writePngFile(const std::string& target, const Image& image, std::string& error) {
  PictureBatch batch;
  std::string failed;
  return batch.add(target, image, error) && batch.commit(failed, error);
}

} // namespace render
