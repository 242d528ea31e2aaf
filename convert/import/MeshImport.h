#pragma once
// Reading users' mesh files into a MeshAssembly: every format that assimp
// reads, and VRML 1.0 / 2.0 (gzipped too) and Open Inventor through Coin.
// Both apply the scene's transforms and triangulate; each input's colours
// (materials, colour nodes) become its colour groups unless one colour is
// given for the whole input.
//
// The libraries run in a child process (ImportGuard.h): a user's damaged
// export that crashes or hangs them, or makes them allocate without end,
// is refused in one line and the caller goes on.
#include "MeshAssembly.h"

#include <cstdint>
#include <functional>
#include <string>

namespace convert {

struct InputOptions {
  bool hasColour = false; // one colour for the whole input
  Colour colour;
  // Told what was left out while the file was still read (a missing
  // material library, say): one line, without the path. May be empty.
  std::function<void(const std::string&)> note;
};

// Called now and then while a file is read, with the part done (0 .. 1).
using ReadProgress = std::function<void(double)>;

enum class MeshReader { Assimp, Coin, X3dClassic };

// Which library reads a file, from its name and its first bytes: VRML and
// Inventor headers and gzip data go to Coin; X3D's classic text encoding
// ("#X3D" header, .x3dv or .x3dvz) is read by neither; everything else goes
// to assimp.
MeshReader readerFor(const std::string& path, const std::string& firstBytes);

// True if `path` names a mesh format by its extension (case ignored): one
// that assimp or Coin reads. For programs that tell meshes from their own
// inputs by name.
bool isMeshFileName(const std::string& path);

// Reads `path` into `assembly` as input number `input`. False with `error`
// set (the fault only, without the path) if the file is missing, not a
// regular file, empty, unreadable, not a mesh, damaged, holds no triangles,
// a coordinate that is not finite or a face index outside its vertices,
// needs more colour groups than an ORN surface holds, or if the importer
// crashes, passes its time limit or its memory limit (ImportGuard.h). On
// failure the assembly may hold part of the file: drop it.
bool importMeshFile(const std::string& path, int input, const InputOptions& options, MeshAssembly& assembly,
                    std::string& error, const ReadProgress& progress = {});

// What the library-specific readers hand their triangles to: in the guarded
// child, the pipe to the caller; unguarded, the assembly itself.
class TriangleSink {
public:
  virtual ~TriangleSink() = default;
  // The colour of the triangles that follow.
  virtual bool selectColour(const Colour& colour, std::string& error) = 0;
  // Corners counter-clockwise seen from outside, in the scene's frame.
  virtual bool addTriangle(const float a[3], const float b[3], const float c[3], std::string& error) = 0;
  virtual void progress(double part) { (void)part; }
  virtual void note(const std::string& text) { (void)text; }
};

// The library-specific readers (the file is known to be a non-empty regular
// file). They run inside the guard's child; tests and fuzzers may call them
// directly.
bool importWithAssimp(const std::string& path, const InputOptions& options, TriangleSink& sink,
                      std::string& error);
bool importWithCoin(const std::string& path, const InputOptions& options, TriangleSink& sink, std::string& error);

// Reads `path` with the reader readerFor picks, in this process, no guard.
bool importUnguarded(const std::string& path, const InputOptions& options, TriangleSink& sink, std::string& error);

} // namespace convert
