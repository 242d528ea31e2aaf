#pragma once
// The ORN mesh file: a little-endian binary dump of one surface (counts,
// group colours, bounds, positions, normals, inward normals, then forward and
// reverse triangle lists per group). No toolkit, no GL.
//
// Layout, N = vertex count, M = group count, T(g) = triangles
// of group g; all integers signed 32-bit, reals IEEE single, indices unsigned
// 32-bit, all little-endian:
//   N, M, T(0..M-1), colours (3 floats per group), min xyz, max xyz,
//   positions (3N floats), normals (3N), inward normals (3N),
//   forward indices of group 0..M-1 (3T(g) each), reverse indices likewise.
// File size = 32 + 16M + 36N + 24*sum(T); bytes after that are ignored.
//
// Byte order: the files are little-endian; on a big-endian host the reader
// and writer swap every 32-bit word, so a file means the same everywhere.
#include <cstdint>
#include <string>
#include <vector>

struct OrnMesh {
  static constexpr int kMaxGroups = 50;

  int32_t vertexCount = 0;
  int32_t groupCount = 0;
  std::vector<int32_t> triangleCounts; // groupCount entries
  std::vector<float> colours;          // 3 per group: red, green, blue
  float boundsMin[3] = {0, 0, 0};
  float boundsMax[3] = {0, 0, 0};
  std::vector<float> positions;        // 3 per vertex
  std::vector<float> normals;          // 3 per vertex, outward
  std::vector<float> inwardNormals;    // 3 per vertex
  std::vector<std::vector<uint32_t>> forward; // 3 indices per triangle, per group
  std::vector<std::vector<uint32_t>> reverse;
};

// Writes `mesh` as an ORN file. False with `error` set on failure. The file
// is written beside `path` and renamed over it at the end (AtomicFile.h), so
// `path` holds either its old content or the whole new file.
// The arrays must match the counts (3 colours per group, 3 floats per vertex
// in each vertex array, 3*T(g) indices per group and order), else nothing is
// written. Index values are written as they stand, not checked, so that tests
// can make files with bad indices.
bool writeOrn(const OrnMesh& mesh, const char* path, std::string& error);

// Same, into a byte buffer (replaces `bytes`).
bool encodeOrn(const OrnMesh& mesh, std::vector<uint8_t>& bytes, std::string& error);

// Byte size that a file with these counts has (64-bit, cannot overflow for
// any 32-bit counts), or 0 if a count is negative or groupCount > 50 or
// triangleCounts.size() != groupCount.
uint64_t ornFileSize(int32_t vertexCount, int32_t groupCount,
                     const std::vector<int32_t>& triangleCounts);

// The largest file the format accepts: every byte size and their sum must fit
// in 32 bits.
constexpr uint64_t kOrnMaxFileSize = 0xFFFFFFFFull;

// Parses a whole ORN file held in memory. Never reads outside
// [data, data + size). On success fills `out` completely and returns true; on
// failure returns false, sets `error` to a message naming the fault (which
// count, which group, which index) and leaves `out` in an unspecified but
// valid state. Refuses: an empty or short buffer (at any point), a negative
// vertex, group or triangle count, more than 50 groups, counts whose byte
// sizes overflow 32 bits, any index outside 0 .. N-1. The header is checked
// against `size` before anything is allocated, so the allocation is bounded
// by the input size.
bool parseOrn(const uint8_t* data, size_t size, OrnMesh& out, std::string& error);

// Reads an ORN file from an open descriptor positioned at its start (e.g.
// from openRegularFd), straight into the vectors of `out` (no intermediate
// copy of the file), with the same checks as parseOrn. `fileSize` is the
// file's size in bytes; the header is checked against it before anything is
// allocated, and a file that ends early all the same (it shrank while being
// read, or a read fails) is still refused cleanly. Does not close `fd`.
bool readOrnFile(int fd, uint64_t fileSize, OrnMesh& out, std::string& error);
