/*
 * Writes pictures as PNG files through libpng's simplified API and reads them back as 8-bit RGB.
 * PictureBatch::add refuses a directory target, keeps a new AtomicFile in pending_ and encodes the
 * picture into it. commit then renames the pending files in the order they were added and clears
 * the list, destroying every AtomicFile in it. writePngFile is add followed by commit on a batch
 * of one.
 */
#include "PngFile.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace render {

namespace {

bool targetIsDirectory(const std::string& target) {
  struct stat info {};
  return ::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Encodes `image` into `file` and flushes it to the disk, so that a full disk
// shows here, before any picture of a batch is renamed. False with `error` set.
bool encodePng(std::FILE* file, const Image& image, std::string& error) {
  png_image png;
  // libpng's simplified API needs a zeroed png_image with only the version set before any other
  // field is filled in.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  // A row stride of 0 lets libpng derive it from width and format, so rgb must hold width × height
  // × 3 bytes, rows top first.
  if (!png_image_write_to_stdio(&png, file, 0, image.rgb.data(), 0, nullptr)) {
    error = png.message[0] ? png.message : "the PNG could not be encoded";
    return false;
  }
  if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

} // namespace

bool readPngFile(const std::string& path, Image& image, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = png.message[0] ? png.message : "not a PNG file";
    return false;
  }
  png.format = PNG_FORMAT_RGB;
  // PNG_IMAGE_SIZE uses the format set just above, so an 800 × 600 picture gets 800 × 600 × 3 =
  // 1,440,000 bytes.
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    error = png.message[0] ? png.message : "the PNG could not be decoded";
    png_image_free(&png);
    return false;
  }
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  // The image is changed only here, after a full decode, so a failed read leaves it as it was.
  image.rgb.swap(rgb);
  return true;
}

bool PictureBatch::add(const std::string& target, const Image& image, std::string& error) {
  if (targetIsDirectory(target)) {
    error = "is a directory";
    return false;
  }
  pending_.push_back(std::make_unique<AtomicFile>());
  AtomicFile& file = *pending_.back();
  if (!file.open(target, error)) {
    error = "cannot write there: " + error;
    return false;
  }
  return encodePng(file.stream(), image, error);
}

bool PictureBatch::commit(std::string& failedTarget, std::string& error) {
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    if (!pending_[i]->commit(error)) {
      failedTarget = pending_[i]->target();
      // Stops at the first rename that fails; the targets renamed before it keep their new
      // pictures.
      pending_.clear(); // the pictures not yet renamed are removed
      return false;
    }
  }
  pending_.clear();
  return true;
}

bool writePngFile(const std::string& target, const Image& image, std::string& error) {
  PictureBatch batch;
  std::string failed;
  // The && lets commit run only after add has succeeded; `failed` is not read, because the batch
  // holds only one target.
  return batch.add(target, image, error) && batch.commit(failed, error);
}

} // namespace render
