#include "MeshImport.h"

#include "FileBytes.h"

#include <unistd.h>

#include <cstring>

namespace convert {

MeshReader readerFor(const std::string& path, const std::string& firstBytes) {
  auto startsWith = [&](const char* text) { return firstBytes.compare(0, std::strlen(text), text) == 0; };
  if (startsWith("#VRML") || startsWith("#Inventor") || startsWith("#X3D V3")) return MeshReader::Coin;
  if (firstBytes.size() >= 2 && static_cast<unsigned char>(firstBytes[0]) == 0x1f &&
      static_cast<unsigned char>(firstBytes[1]) == 0x8b)
    return MeshReader::Coin; // gzip: assimp reads no gzipped meshes, Coin reads gzipped VRML
  (void)path;
  return MeshReader::Assimp;
}

bool importMeshFile(const std::string& path, int input, const InputOptions& options, MeshAssembly& assembly,
                    std::string& error, const ReadProgress& progress) {
  uint64_t size = 0;
  FileFault fault = FileFault::None;
  std::string why;
  int fd = openRegularFd(path.c_str(), size, why, &fault);
  if (fd < 0) {
    error = fault == FileFault::NotRegular ? why : "cannot be read: " + why;
    return false;
  }
  char head[64];
  ssize_t got = ::read(fd, head, sizeof head);
  ::close(fd);
  if (size == 0) {
    error = "the file is empty";
    return false;
  }
  if (got <= 0) {
    error = "cannot be read";
    return false;
  }
  const size_t before = assembly.triangleCount();
  const std::string firstBytes(head, static_cast<size_t>(got));
  const bool ok = readerFor(path, firstBytes) == MeshReader::Coin
                      ? importWithCoin(path, input, options, assembly, error)
                      : importWithAssimp(path, input, options, assembly, error, progress);
  if (!ok) return false;
  if (assembly.triangleCount() == before) {
    error = "the file holds no triangles";
    return false;
  }
  return true;
}

} // namespace convert
