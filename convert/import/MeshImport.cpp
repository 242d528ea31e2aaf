#include "MeshImport.h"

#include "FileBytes.h"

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
  std::string firstBytes;
  if (!readFileHead(path.c_str(), 64, firstBytes, error)) return false;
  const size_t before = assembly.triangleCount();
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
