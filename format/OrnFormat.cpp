#include "OrnFormat.h"

#include "AtomicFile.h"
#include "FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr bool kHostLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// The file is little-endian; on a big-endian host every 32-bit word is turned
// round after reading and before writing. All fields are 32-bit words.
void swapWords(void* data, size_t words) {
  auto* bytes = static_cast<uint8_t*>(data);
  for (size_t i = 0; i < words; ++i, bytes += 4) {
    std::swap(bytes[0], bytes[3]);
    std::swap(bytes[1], bytes[2]);
  }
}

void toHostOrder(void* data, size_t words) {
  if (!kHostLittleEndian) swapWords(data, words);
}

std::string num(uint64_t value) { return std::to_string(value); }
std::string num(int32_t value) { return std::to_string(value); }

// ---------------------------------------------------------------- reading

// A bounded cursor over bytes in memory: read() never goes past the end.
class MemorySource {
public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), left_(size) {}
  bool read(void* destination, size_t bytes) {
    if (bytes > left_) return false;
    if (bytes) std::memcpy(destination, data_, bytes);
    data_ += bytes;
    left_ -= bytes;
    return true;
  }

private:
  const uint8_t* data_;
  size_t left_;
};

// Reads straight from a file descriptor into the destination: one read()
// per array or index slice, no stream buffer, so the file's bytes are copied
// once and the number of system calls stays small.
class FileSource {
public:
  explicit FileSource(int fd) : fd_(fd) {}
  bool read(void* destination, size_t bytes) { return readFully(fd_, destination, bytes); }

private:
  int fd_;
};

// Offsets of the sections of a file with given counts, in 64-bit arithmetic.
struct Layout {
  uint64_t headerEnd;    // end of triangle counts, colours and bounds
  uint64_t vertexArray;  // bytes of one vertex array (12 N)
  uint64_t triangleSum;  // sum of T(g)
  uint64_t total;        // whole file
};

Layout layoutOf(int32_t vertexCount, int32_t groupCount, const std::vector<int32_t>& triangleCounts) {
  Layout layout{};
  layout.headerEnd = 32 + 16 * static_cast<uint64_t>(groupCount);
  layout.vertexArray = 12 * static_cast<uint64_t>(vertexCount);
  for (int32_t t : triangleCounts) layout.triangleSum += static_cast<uint64_t>(t);
  layout.total = layout.headerEnd + 3 * layout.vertexArray + 24 * layout.triangleSum;
  return layout;
}

std::string tooShort(uint64_t size, uint64_t needed, const char* what) {
  return "the file is shorter than its header says: it has " + num(size) + " bytes, but " +
         what + " needs " + num(needed);
}

// Index of the first entry of p[0 .. n) that is >= limit, or n. Checks blocks
// of a fixed length without an early exit inside a block, which compilers
// turn into vector instructions at -O2.
size_t firstIndexAtOrAbove(const uint32_t* p, size_t n, uint32_t limit) {
  constexpr size_t kBlock = 256;
  size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    uint32_t bad = 0;
    for (size_t k = 0; k < kBlock; ++k) bad |= static_cast<uint32_t>(p[i + k] >= limit);
    if (bad) break;
  }
  for (; i < n; ++i)
    if (p[i] >= limit) return i;
  return n;
}

// Words are read in slices of this many: 128 KiB, well inside the cache.
constexpr size_t kSliceWords = 32 * 1024;

// Reads `count` 32-bit words into `array` (empty on entry) slice by slice:
// each slice is zero-filled by resize and then overwritten by the read while
// it is still in the cache, so the array's memory is streamed through once
// (a single resize of the whole array would first zero all of it). `check`
// sees each slice in host order and its offset, and may stop the read by
// returning false. The capacity is reserved once: no reallocation.
template <class Source, class T, class Check>
bool readWords(Source& source, std::vector<T>& array, size_t count, bool& shortRead, Check check) {
  static_assert(sizeof(T) == 4, "ORN fields are 32-bit words");
  shortRead = false;
  array.reserve(count);
  for (size_t start = 0; start < count; start += kSliceWords) {
    const size_t words = std::min(kSliceWords, count - start);
    array.resize(start + words);
    T* slice = array.data() + start;
    if (!source.read(slice, words * sizeof(T))) {
      shortRead = true;
      return false;
    }
    toHostOrder(slice, words);
    if (!check(slice, words, start)) return false;
  }
  return true;
}

// Reads one group's index list and checks every index against the vertex
// count, slice by slice while the slice is in the cache.
template <class Source>
bool readIndexList(Source& source, std::vector<uint32_t>& list, int32_t triangles,
                   int32_t vertexCount, int group, const char* order, std::string& error) {
  const uint32_t limit = static_cast<uint32_t>(vertexCount); // vertexCount >= 0 here
  bool shortRead = false;
  auto check = [&](const uint32_t* slice, size_t words, size_t start) {
    const size_t bad = firstIndexAtOrAbove(slice, words, limit);
    if (bad == words) return true;
    const size_t at = start + bad;
    error = std::string("bad vertex index ") + num(static_cast<uint64_t>(slice[bad])) + " in the " +
            order + " triangles of group " + num(static_cast<int32_t>(group)) + " (triangle " +
            num(static_cast<uint64_t>(at / 3)) + ", corner " + num(static_cast<uint64_t>(at % 3)) +
            "): " +
            (vertexCount == 0 ? std::string("the file has no vertices")
                              : "indices must lie in 0 .. " + num(vertexCount - 1));
    return false;
  };
  if (readWords(source, list, 3 * static_cast<size_t>(triangles), shortRead, check)) return true;
  if (shortRead)
    error = std::string("the file ended early in the ") + order + " triangles of group " +
            num(static_cast<int32_t>(group));
  return false;
}

// The one parser behind parseOrn and readOrnFile: the same checks for bytes
// in memory and for a file. `size` is the number of bytes the source holds.
template <class Source>
bool parseFrom(Source& source, uint64_t size, OrnMesh& out, std::string& error) {
  out = OrnMesh{};
  if (size == 0) {
    error = "the file is empty";
    return false;
  }
  int32_t counts[2];
  if (size < 8 || !source.read(counts, sizeof counts)) {
    error = "the file ends inside the header: it has " + num(size) +
            " bytes, the vertex and group counts need 8";
    return false;
  }
  toHostOrder(counts, 2);
  const int32_t vertexCount = counts[0];
  const int32_t groupCount = counts[1];
  if (vertexCount < 0) {
    error = "negative vertex count " + num(vertexCount);
    return false;
  }
  if (groupCount < 0) {
    error = "negative group count " + num(groupCount);
    return false;
  }
  if (groupCount > OrnMesh::kMaxGroups) {
    error = "group count " + num(groupCount) + " is more than " +
            num(static_cast<int32_t>(OrnMesh::kMaxGroups));
    return false;
  }
  const uint64_t countsEnd = 8 + 4 * static_cast<uint64_t>(groupCount);
  out.triangleCounts.resize(static_cast<size_t>(groupCount));
  if (size < countsEnd ||
      !source.read(out.triangleCounts.data(), out.triangleCounts.size() * sizeof(int32_t))) {
    error = tooShort(size, countsEnd, "the list of triangle counts");
    return false;
  }
  toHostOrder(out.triangleCounts.data(), out.triangleCounts.size());
  for (int g = 0; g < groupCount; ++g) {
    if (out.triangleCounts[g] < 0) {
      error = "negative triangle count " + num(out.triangleCounts[g]) + " in group " +
              num(static_cast<int32_t>(g));
      return false;
    }
  }

  // Every size in 64-bit arithmetic, checked against 32 bits and against the
  // real size before anything large is allocated.
  const Layout layout = layoutOf(vertexCount, groupCount, out.triangleCounts);
  if (layout.vertexArray > kOrnMaxFileSize) {
    error = "vertex count " + num(vertexCount) + " needs " + num(layout.vertexArray) +
            " bytes per vertex array, more than 32 bits hold";
    return false;
  }
  for (int g = 0; g < groupCount; ++g) {
    uint64_t listBytes = 12 * static_cast<uint64_t>(out.triangleCounts[g]);
    if (listBytes > kOrnMaxFileSize) {
      error = "triangle count " + num(out.triangleCounts[g]) + " of group " +
              num(static_cast<int32_t>(g)) + " needs " + num(listBytes) +
              " bytes per triangle list, more than 32 bits hold";
      return false;
    }
  }
  if (layout.total > kOrnMaxFileSize) {
    error = "the counts add up to " + num(layout.total) + " bytes, more than 32 bits hold";
    return false;
  }
  if (layout.total > size) {
    error = "the file is shorter than its header says: it has " + num(size) +
            " bytes, but vertex count " + num(vertexCount) + ", group count " +
            num(groupCount) + " and " + num(layout.triangleSum) + " triangles need " +
            num(layout.total);
    return false;
  }

  // From here on the sizes are known to fit; a source that still ends early
  // (a file shrinking while it is read) is refused all the same.
  out.vertexCount = vertexCount;
  out.groupCount = groupCount;
  // Colours and bounds in one read: 12 M + 24 bytes.
  float colourAndBounds[3 * OrnMesh::kMaxGroups + 6];
  const size_t colourFloats = 3 * static_cast<size_t>(groupCount);
  if (!source.read(colourAndBounds, (colourFloats + 6) * sizeof(float))) {
    error = "the file ended early in the colours or bounds";
    return false;
  }
  toHostOrder(colourAndBounds, colourFloats + 6);
  out.colours.assign(colourAndBounds, colourAndBounds + colourFloats);
  std::copy(colourAndBounds + colourFloats, colourAndBounds + colourFloats + 3, out.boundsMin);
  std::copy(colourAndBounds + colourFloats + 3, colourAndBounds + colourFloats + 6, out.boundsMax);

  struct VertexArray {
    std::vector<float>* array;
    const char* what;
  };
  const VertexArray arrays[] = {{&out.positions, "the vertex positions"},
                                {&out.normals, "the normals"},
                                {&out.inwardNormals, "the inward normals"}};
  for (const VertexArray& a : arrays) {
    bool shortRead = false;
    auto noCheck = [](const float*, size_t, size_t) { return true; };
    if (!readWords(source, *a.array, 3 * static_cast<size_t>(vertexCount), shortRead, noCheck)) {
      error = std::string("the file ended early in ") + a.what;
      return false;
    }
  }

  out.forward.resize(static_cast<size_t>(groupCount));
  out.reverse.resize(static_cast<size_t>(groupCount));
  for (int g = 0; g < groupCount; ++g)
    if (!readIndexList(source, out.forward[g], out.triangleCounts[g], vertexCount, g, "forward",
                       error))
      return false;
  for (int g = 0; g < groupCount; ++g)
    if (!readIndexList(source, out.reverse[g], out.triangleCounts[g], vertexCount, g, "reverse",
                       error))
      return false;
  return true;
}

// ---------------------------------------------------------------- writing

class VectorSink {
public:
  explicit VectorSink(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool write(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    return true;
  }

private:
  std::vector<uint8_t>& bytes_;
};

class FileSink {
public:
  explicit FileSink(std::FILE* file) : file_(file) {}
  bool write(const void* data, size_t size) {
    return size == 0 || std::fwrite(data, 1, size, file_) == size;
  }

private:
  std::FILE* file_;
};

// Writes 32-bit words in file order (little-endian).
template <class Sink>
bool writeWords(Sink& sink, const void* words, size_t count) {
  if (kHostLittleEndian) return sink.write(words, count * 4);
  uint8_t chunk[4096];
  const auto* p = static_cast<const uint8_t*>(words);
  while (count) {
    size_t n = std::min<size_t>(count, sizeof chunk / 4);
    std::memcpy(chunk, p, n * 4);
    swapWords(chunk, n);
    if (!sink.write(chunk, n * 4)) return false;
    p += n * 4;
    count -= n;
  }
  return true;
}

bool checkShape(const OrnMesh& mesh, std::string& error) {
  if (mesh.vertexCount < 0 || mesh.groupCount < 0 || mesh.groupCount > OrnMesh::kMaxGroups) {
    error = "vertex count must be >= 0 and group count 0 .. 50";
    return false;
  }
  const size_t groups = static_cast<size_t>(mesh.groupCount);
  const size_t floats = 3 * static_cast<size_t>(mesh.vertexCount);
  if (mesh.triangleCounts.size() != groups || mesh.colours.size() != 3 * groups ||
      mesh.forward.size() != groups || mesh.reverse.size() != groups) {
    error = "triangle counts, colours and triangle lists must have one entry per group";
    return false;
  }
  if (mesh.positions.size() != floats || mesh.normals.size() != floats ||
      mesh.inwardNormals.size() != floats) {
    error = "positions, normals and inward normals must have 3 floats per vertex";
    return false;
  }
  for (size_t g = 0; g < groups; ++g) {
    if (mesh.triangleCounts[g] < 0 ||
        mesh.forward[g].size() != 3 * static_cast<size_t>(mesh.triangleCounts[g]) ||
        mesh.reverse[g].size() != mesh.forward[g].size()) {
      error = "the triangle lists of group " + std::to_string(g) +
              " must hold 3 indices per triangle";
      return false;
    }
  }
  if (ornFileSize(mesh.vertexCount, mesh.groupCount, mesh.triangleCounts) > kOrnMaxFileSize) {
    error = "the mesh is too large for the ORN format (more than 4 GiB)";
    return false;
  }
  return true;
}

template <class Sink>
bool writeTo(Sink& sink, const OrnMesh& mesh) {
  const int32_t counts[2] = {mesh.vertexCount, mesh.groupCount};
  bool ok = writeWords(sink, counts, 2) &&
            writeWords(sink, mesh.triangleCounts.data(), mesh.triangleCounts.size()) &&
            writeWords(sink, mesh.colours.data(), mesh.colours.size()) &&
            writeWords(sink, mesh.boundsMin, 3) && writeWords(sink, mesh.boundsMax, 3) &&
            writeWords(sink, mesh.positions.data(), mesh.positions.size()) &&
            writeWords(sink, mesh.normals.data(), mesh.normals.size()) &&
            writeWords(sink, mesh.inwardNormals.data(), mesh.inwardNormals.size());
  for (const auto& list : mesh.forward) ok = ok && writeWords(sink, list.data(), list.size());
  for (const auto& list : mesh.reverse) ok = ok && writeWords(sink, list.data(), list.size());
  return ok;
}

} // namespace

uint64_t ornFileSize(int32_t vertexCount, int32_t groupCount,
                     const std::vector<int32_t>& triangleCounts) {
  if (vertexCount < 0 || groupCount < 0 || groupCount > OrnMesh::kMaxGroups ||
      triangleCounts.size() != static_cast<size_t>(groupCount))
    return 0;
  for (int32_t t : triangleCounts)
    if (t < 0) return 0;
  return layoutOf(vertexCount, groupCount, triangleCounts).total;
}

bool parseOrn(const uint8_t* data, size_t size, OrnMesh& out, std::string& error) {
  if (!data) size = 0;
  MemorySource source(data, size);
  return parseFrom(source, size, out, error);
}

bool readOrnFile(int fd, uint64_t fileSize, OrnMesh& out, std::string& error) {
  FileSource source(fd);
  return parseFrom(source, fileSize, out, error);
}

bool encodeOrn(const OrnMesh& mesh, std::vector<uint8_t>& bytes, std::string& error) {
  bytes.clear();
  if (!checkShape(mesh, error)) return false;
  bytes.reserve(ornFileSize(mesh.vertexCount, mesh.groupCount, mesh.triangleCounts));
  VectorSink sink(bytes);
  return writeTo(sink, mesh);
}

bool writeOrn(const OrnMesh& mesh, const char* path, std::string& error) {
  if (!checkShape(mesh, error)) return false;
  // Beside the target, then renamed: the path never holds part of a file.
  AtomicFile file;
  if (!file.open(path, error)) return false;
  FileSink sink(file.stream());
  if (!writeTo(sink, mesh)) {
    error = std::string("cannot write ") + path + ": " + std::strerror(errno);
    return false;
  }
  return file.commit(error);
}
