#pragma once
// Reading users' mesh files into a MeshAssembly: every format that assimp
// reads, and VRML 1.0 / 2.0 (gzipped too) and Open Inventor through Coin.
// Both apply the scene's transforms and triangulate; each input's colours
// (materials, colour nodes) become its colour groups unless one colour is
// given for the whole input.
#include "MeshAssembly.h"

#include <cstdint>
#include <functional>
#include <string>

namespace convert {

struct InputOptions {
  bool hasColour = false; // one colour for the whole input
  Colour colour;
};

// Called now and then while a file is read, with the part done (0 .. 1).
using ReadProgress = std::function<void(double)>;

enum class MeshReader { Assimp, Coin };

// Which library reads a file, from its name and its first bytes: VRML and
// Inventor headers ("#VRML", "#Inventor", "#X3D V3" classic encoding) and
// gzip data go to Coin, everything else to assimp.
MeshReader readerFor(const std::string& path, const std::string& firstBytes);

// Reads `path` into `assembly` as input number `input`. False with `error`
// set (the fault only, without the path) if the file is missing, not a
// regular file, empty, unreadable, not a mesh, damaged, holds no triangles,
// a coordinate that is not finite or a face index outside its vertices, or
// needs more colour groups than an ORN surface holds. On failure the
// assembly may hold part of the file: drop it.
bool importMeshFile(const std::string& path, int input, const InputOptions& options, MeshAssembly& assembly,
                    std::string& error, const ReadProgress& progress = {});

// The library-specific readers behind importMeshFile (the file is known to
// be a non-empty regular file).
bool importWithAssimp(const std::string& path, int input, const InputOptions& options,
                      MeshAssembly& assembly, std::string& error, const ReadProgress& progress);
bool importWithCoin(const std::string& path, int input, const InputOptions& options, MeshAssembly& assembly,
                    std::string& error);

} // namespace convert
