// libFuzzer target for the ORN parser (models/format/OrnFormat): no toolkit,
// no GL. Built by tests/fuzz/CMakeLists.txt with -fsanitize=fuzzer,address,
// undefined; seeds in tests/fuzz/seeds/orn/.
//
// Each input goes through both entry points of the one parser: parseOrn on
// the bytes in memory and readOrnFile on the same bytes in a memory file. They
// must agree; an accepted mesh must hold what its counts say, every index
// must be in range, and writing it back must give the input's bytes.
#include "OrnFormat.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkAccepted(const OrnMesh& m, const uint8_t* data, size_t size) {
  check(m.vertexCount >= 0 && m.groupCount >= 0 && m.groupCount <= OrnMesh::kMaxGroups);
  const size_t groups = static_cast<size_t>(m.groupCount);
  const size_t floats = 3 * static_cast<size_t>(m.vertexCount);
  check(m.triangleCounts.size() == groups && m.colours.size() == 3 * groups);
  check(m.forward.size() == groups && m.reverse.size() == groups);
  check(m.positions.size() == floats && m.normals.size() == floats && m.inwardNormals.size() == floats);
  for (size_t g = 0; g < groups; ++g) {
    check(m.triangleCounts[g] >= 0);
    check(m.forward[g].size() == 3 * static_cast<size_t>(m.triangleCounts[g]));
    check(m.reverse[g].size() == m.forward[g].size());
    for (const auto* list : {&m.forward[g], &m.reverse[g]})
      for (uint32_t i : *list) check(i < static_cast<uint32_t>(m.vertexCount));
  }
  const uint64_t fileSize = ornFileSize(m.vertexCount, m.groupCount, m.triangleCounts);
  check(fileSize <= size);
  std::vector<uint8_t> again;
  std::string error;
  check(encodeOrn(m, again, error));
  check(again.size() == fileSize);
  if (fileSize > 0) check(std::memcmp(again.data(), data, again.size()) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OrnMesh mesh;
  std::string error;
  const bool accepted = parseOrn(data, size, mesh, error);
  if (accepted)
    checkAccepted(mesh, data, size);
  else
    check(!error.empty());

  // The descriptor path (the one readOrn uses) must agree with the memory path.
  static const int fd = memfd_create("fuzz_orn", 0);
  if (fd >= 0 && ftruncate(fd, 0) == 0 && pwrite(fd, data, size, 0) == static_cast<ssize_t>(size) &&
      lseek(fd, 0, SEEK_SET) == 0) {
    OrnMesh fromFile;
    std::string fileError;
    const bool fileAccepted = readOrnFile(fd, size, fromFile, fileError);
    check(fileAccepted == accepted);
    check(fileError == error);
    if (accepted) {
      check(fromFile.forward == mesh.forward && fromFile.reverse == mesh.reverse);
      // Bitwise, so that NaNs compare equal too.
      check(fromFile.positions.size() == mesh.positions.size());
      if (!mesh.positions.empty())
        check(std::memcmp(fromFile.positions.data(), mesh.positions.data(),
                          mesh.positions.size() * sizeof(float)) == 0);
    }
  }
  return 0;
}
