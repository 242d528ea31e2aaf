/*
 * Decides which library reads a user's mesh file and runs that reading through runGuarded, so the
 * triangles end up in the caller's MeshAssembly. importMeshFile first checks the file's first 64
 * bytes in this process, which lets X3D's classic encoding be refused at once. It then hands
 * runGuarded a lambda that calls importUnguarded with the child's sink. importUnguarded re-reads
 * the head and dispatches on readerFor to importWithCoin or importWithAssimp. AssemblySink is the
 * caller-side TriangleSink that forwards colours, triangles, progress and notes into the assembly
 * and the caller's callbacks.
 */
#include "MeshImport.h"

#include "FileBytes.h"
#include "ImportGuard.h"

#include <assimp/Importer.hpp>

#include <sys/stat.h>

#include <cctype>
#include <cstring>

namespace convert {

namespace {

// Each char is cast to unsigned char first, since std::tolower on a negative char value is
// undefined.
std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The text must be strictly longer than the suffix, so a bare ".x3dv" does not match but "a.x3dv"
// (6 > 5) does.
bool endsWith(const std::string& text, const char* end) {
  const size_t n = std::strlen(end);
  return text.size() > n && text.compare(text.size() - n, n, end) == 0;
}

// Expects a name that is already lower case.
bool isX3dClassicName(const std::string& lower) { return endsWith(lower, ".x3dv") || endsWith(lower, ".x3dvz"); }

// Hands what the child reads to the caller's assembly as input `input`.
class AssemblySink : public TriangleSink {
public:
  // Holds references to options and progress, so it must not outlive them; importMeshFile keeps
  // all of them in one call.
  AssemblySink(MeshAssembly& assembly, int input, const InputOptions& options, const ReadProgress& progress)
      : assembly_(assembly), input_(input), options_(options), progress_(progress) {}
  // Groups are keyed by input and colour, so two inputs with the same colour still get separate
  // groups.
  bool selectColour(const Colour& colour, std::string& error) override {
    return assembly_.selectGroup(input_, colour, error);
  }
  bool addTriangle(const float a[3], const float b[3], const float c[3], std::string& error) override {
    return assembly_.addTriangle(a, b, c, error);
  }
  void progress(double part) override {
    if (progress_) progress_(part);
  }
  void note(const std::string& text) override {
    if (options_.note) options_.note(text);
  }

private:
  MeshAssembly& assembly_;
  int input_;
  const InputOptions& options_;
  const ReadProgress& progress_;
};

constexpr const char* kX3dClassic =
    "X3D's classic text encoding (.x3dv) is not read; export the scene as X3D XML (.x3d) or VRML 2.0 (.wrl)";

} // namespace

// Order matters: the X3D check runs first, so a ".x3dv" name is refused even when the file starts
// with "#VRML". A head shorter than a marker never matches it, so an empty head falls through to
// assimp.
MeshReader readerFor(const std::string& path, const std::string& firstBytes) {
  auto startsWith = [&](const char* text) { return firstBytes.compare(0, std::strlen(text), text) == 0; };
  if (startsWith("#X3D") || isX3dClassicName(lowerCase(path))) return MeshReader::X3dClassic;
  if (startsWith("#VRML") || startsWith("#Inventor")) return MeshReader::Coin;
  // 0x1f 0x8b is the gzip magic number.
  if (firstBytes.size() >= 2 && static_cast<unsigned char>(firstBytes[0]) == 0x1f &&
      static_cast<unsigned char>(firstBytes[1]) == 0x8b)
    return MeshReader::Coin; // gzip: assimp reads no gzipped meshes, Coin reads gzipped VRML
  return MeshReader::Assimp;
}

bool isMeshFileName(const std::string& path) {
  const std::string lower = lowerCase(path);
  for (const char* coin : {".wrl", ".wrz", ".wrl.gz", ".vrml", ".iv", ".x3dv", ".x3dvz"})
    if (endsWith(lower, coin)) return true;
  // Takes the extension from the last dot. A name is refused when it has no dot, ends in a dot
  // ("mesh."), or has its last dot inside a directory name ("v1.2/mesh").
  const size_t dot = lower.rfind('.');
  const size_t slash = lower.rfind('/');
  if (dot == std::string::npos || dot + 1 >= lower.size() || (slash != std::string::npos && dot < slash))
    return false;
  Assimp::Importer importer;
  // The extension is passed with its dot, as in ".stl".
  return importer.IsExtensionSupported(lower.substr(dot));
}

bool importUnguarded(const std::string& path, const InputOptions& options, TriangleSink& sink, std::string& error) {
  std::string firstBytes;
  // Reads the head again because this function may run on its own in the child, or be called
  // directly without importMeshFile.
  if (!readFileHead(path.c_str(), 64, firstBytes, error)) return false;
  switch (readerFor(path, firstBytes)) {
  case MeshReader::X3dClassic: error = kX3dClassic; return false;
  case MeshReader::Coin: return importWithCoin(path, options, sink, error);
  case MeshReader::Assimp: return importWithAssimp(path, options, sink, error);
  }
  // Reached only for a value outside the three enumerators.
  return false;
}

bool importMeshFile(const std::string& path, int input, const InputOptions& options, MeshAssembly& assembly,
                    std::string& error, const ReadProgress& progress) {
  // What can be told without the libraries is told here, in this process.
  std::string firstBytes;
  if (!readFileHead(path.c_str(), 64, firstBytes, error)) return false;
  // Refusing here means no guarded run is started for a format neither library reads.
  if (readerFor(path, firstBytes) == MeshReader::X3dClassic) {
    error = kX3dClassic;
    return false;
  }
  struct stat info {};
  // If stat fails, a size of 0 is passed to runGuarded instead of failing here.
  const uint64_t size = ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;

  // The assembly may already hold earlier inputs, so emptiness is judged by the change in the
  // triangle count.
  const size_t before = assembly.triangleCount();
  AssemblySink sink(assembly, input, options, progress);
  auto read = [&](TriangleSink& childSink, std::string& childError) {
    return importUnguarded(path, options, childSink, childError);
  };
  if (!runGuarded(read, size, importLimitsFromEnvironment(), sink, error)) return false;
  // A file the libraries read without error but which yields no triangles is refused here.
  if (assembly.triangleCount() == before) {
    error = "the file holds no triangles";
    return false;
  }
  return true;
}

} // namespace convert
