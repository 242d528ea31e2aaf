// The raw section volume: a headerless file of voxels, x fastest, then y, then z.
#include "SectionVolume.h"

#include "FileBytes.h"
#include "SurfaceView.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <iostream>
#include <new>
#include <string>

int sectionBytesPerVoxel(int dataType) {
  switch (dataType) {
  case 0: return 1;
  case 1: return 3;
  default: return 0;
  }
}

uint64_t sectionVolumeBytes(const int dims[3], int dataType) {
  const int perVoxel = sectionBytesPerVoxel(dataType);
  if (perVoxel == 0 || dims[0] <= 0 || dims[1] <= 0 || dims[2] <= 0) return 0;
  // Three factors below 2^31 can overflow 64 bits: refuse anything past 2^62.
  uint64_t size = static_cast<uint64_t>(dims[0]) * static_cast<uint64_t>(dims[1]);
  const uint64_t limit = uint64_t{1} << 62;
  if (size > limit / static_cast<uint64_t>(dims[2])) return 0;
  size *= static_cast<uint64_t>(dims[2]);
  if (size > limit / static_cast<uint64_t>(perVoxel)) return 0;
  return size * static_cast<uint64_t>(perVoxel);
}

namespace {

// Reads up to `bytes` bytes, retrying short reads; returns how many arrived.
uint64_t readUpTo(int fd, uint8_t* destination, uint64_t bytes) {
  uint64_t total = 0;
  while (total < bytes) {
    const uint64_t chunk = std::min<uint64_t>(bytes - total, uint64_t{1} << 30);
    const ssize_t got = ::read(fd, destination + total, static_cast<size_t>(chunk));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    total += static_cast<uint64_t>(got);
  }
  return total;
}

void reportUnreadable(std::ostream& console, LoadFault* fault, const char* path) {
  if (fault) *fault = {"Unable to load section data!", INT_MAX};
  console << "Error while loading data from file " << path << ".\n";
  console.flush();
}

} // namespace

int SurfaceView::readSections(const char* path, std::ostream& console, LoadFault* fault) {
  console << "\nTrying to load data sections\n";
  console << dims[0] << ' ' << dims[1] << ' ' << dims[2] << '\n';
  console.flush();

  std::vector<uint8_t>().swap(sectionData);

  if (sectionBytesPerVoxel(dataType) == 0) {
    console << "Wrong Section mode!" << std::endl;
    return -1;
  }
  const uint64_t size = sectionVolumeBytes(dims, dataType);
  if (size == 0) {
    console << "Bad section dimensions: " << dims[0] << ' ' << dims[1] << ' ' << dims[2] << std::endl;
    return -1;
  }

  if (!path) path = "";
  uint64_t fileSize = 0;
  std::string error;
  // Only regular files: a directory, FIFO or device is refused before any read.
  const int fd = openRegularFd(path, fileSize, error);
  if (fd < 0) {
    reportUnreadable(console, fault, path);
    return -1;
  }

  // Never allocate more than the file holds: a short file is refused by its
  // size alone, reporting the bytes it has.
  uint64_t got = 0;
  if (fileSize >= size) {
    try {
      sectionData.resize(static_cast<size_t>(size));
      got = readUpTo(fd, sectionData.data(), size);
    } catch (const std::bad_alloc&) {
      ::close(fd);
      std::vector<uint8_t>().swap(sectionData);
      console << "Not enough memory for " << size << " bytes of section data!" << std::endl;
      reportUnreadable(console, fault, path);
      return -1;
    }
  } else {
    got = fileSize;
  }
  ::close(fd);

  if (got < size) {
    // No partial volume is kept: it would never be drawn and only hold memory.
    std::vector<uint8_t>().swap(sectionData);
    console << "numread: " << static_cast<long long>(got) << "\n";
    console.flush();
    return -1;
  }

  console << "section read successful!" << std::endl;
  console << "Size of section: " << size << std::endl;
  return 0;
}

bool SurfaceView::volumeLoaded() const {
  const uint64_t size = sectionVolumeBytes(dims, dataType);
  if (size == 0 || sectionData.size() != size) return false;
  for (int a = 0; a < 3; ++a)
    if (sectionTextures[a].size() != static_cast<size_t>(dims[a])) return false;
  return true;
}
