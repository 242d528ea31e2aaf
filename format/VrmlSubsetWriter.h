#pragma once
// Writes a surface as the line-positional VRML 2.0 subset that parseVrml
// (VrmlFormat.h) reads, so that "Open a single .wrl file" opens it; the file
// is also plain VRML 2.0 (one Shape with an IndexedFaceSet, one colour per
// face) for other programs. No toolkit, no GL.
//
// What the subset keeps of an OrnMesh: the positions, and the coloured groups
// (all but the last, whole-surface group) in order as runs of triangles with
// their colour. Each triangle is written as two faces, the triangle and the
// same corners the other way round, each with its own colour entry: the
// reader takes the first face into the colour run and the second into its
// own whole-surface group, which it never draws. The reader recomputes the
// normals (every face with the same weight) and the box, and merges two
// neighbouring groups of exactly the same colour into one run.
#include "OrnFormat.h"

#include <string>

// The subset holds at most 49 colour runs (50 groups with the whole surface).
constexpr int kVrmlSubsetMaxRuns = 49;

// Encodes `mesh` (an OrnMesh whose last group is the whole-surface group)
// into `text`. `name`, if not empty, becomes the Shape's DEF name: letters,
// digits and "_" only, at most 64 characters, not starting with a digit.
// False with `error` set if the mesh does not fit the subset: a bad shape,
// more than 49 coloured groups, an index outside the vertices, a position or
// colour that is not finite, or a bad name.
bool encodeVrmlSubset(const OrnMesh& mesh, const std::string& name, std::string& text,
                      std::string& error);

// Encodes and writes to `path` through AtomicFile: never a partial file.
bool writeVrmlSubset(const OrnMesh& mesh, const std::string& name, const char* path,
                     std::string& error);

// True if `name` may be a DEF name in the written file.
bool isVrmlSubsetName(const std::string& name);
