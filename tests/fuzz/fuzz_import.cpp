// The mesh import path: the first byte picks what the rest is.
//  - even: the answer a guarded child sends, decoded straight into a mesh
//    assembly, in pieces whose sizes the next bytes give. Every byte of it
//    is checked on this side; nothing may crash, and what is decoded must
//    reach the assembly exactly.
//  - odd: a mesh file (its extension picked by the first byte) imported
//    through importMeshFile, the libraries in the guarded child with a short
//    time limit. The libraries' own faults stay in the child (a crash there
//    is one refusal line); this side must never fail, and its answer must be
//    a surface with triangles or one line saying why not.
#include "ImportGuard.h"
#include "MeshAssembly.h"
#include "MeshImport.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace convert;

struct AssemblySink : TriangleSink {
  MeshAssembly assembly;
  size_t added = 0;
  bool selectColour(const Colour& colour, std::string& error) override { return assembly.selectGroup(0, colour, error); }
  bool addTriangle(const float a[3], const float b[3], const float c[3], std::string& error) override {
    if (!assembly.addTriangle(a, b, c, error)) return false;
    ++added;
    return true;
  }
};

void decodeAnswer(const uint8_t* data, size_t size) {
  AssemblySink sink;
  AnswerDecoder decoder(sink);
  size_t at = 0;
  while (at < size && decoder.state() == AnswerDecoder::State::More) {
    const size_t piece = 1 + data[at] % 97;
    ++at;
    const size_t n = piece < size - at ? piece : size - at;
    decoder.feed(reinterpret_cast<const char*>(data + at), n);
    at += n;
  }
  if (decoder.triangles() != sink.added || sink.assembly.triangleCount() != sink.added) std::abort();
  if (decoder.state() == AnswerDecoder::State::Refused && decoder.error().find('\n') != std::string::npos) std::abort();
}

void importFile(uint8_t kind, const uint8_t* data, size_t size) {
  static const char* const kExtensions[] = {".stl", ".obj", ".ply", ".wrl", ".fbx", ".off", ".iv", ".x3d"};
  static const std::string directory = [] {
    char pattern[] = "/tmp/fuzz_import_XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    return std::string(pattern);
  }();
  const std::string path = directory + "/mesh" + kExtensions[kind % 8];
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);

  MeshAssembly assembly;
  std::string error;
  const bool ok = importMeshFile(path, 0, InputOptions{}, assembly, error);
  if (ok && assembly.triangleCount() == 0) std::abort();
  if (!ok && (error.empty() || error.find('\n') != std::string::npos)) std::abort();
  if (ok) assembly.finish();
  std::remove(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A child that sends a library round in circles is stopped soon.
  ::setenv("ORN_IMPORT_SECONDS", "3", 1);
  ::setenv("ORN_IMPORT_MEMORY_MB", "1024", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0) decodeAnswer(data + 1, size - 1);
  else importFile(static_cast<uint8_t>(data[0] / 2), data + 1, size - 1);
  return 0;
}
