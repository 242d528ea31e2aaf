#pragma once
// The interleaved vertex of a surface read from a VRML file: position,
// outward normal, inward normal (36 bytes, packed), so that both drawing
// passes use one array with stride 36. Here, beside the parsers, because the
// VRML reader builds the records and their normals without toolkit or GL.
#include <cstddef>
#include <cstdint>

struct VertexRecord {
  float position[3];
  float normal[3] = {0, 0, 0};
  float inwardNormal[3];
};
static_assert(sizeof(VertexRecord) == 36, "VertexRecord must stay packed");

// Adds the unit normal of triangle (i0, i1, i2), n = (B - A) x (C - B), to the
// `normal` of its three records. A degenerate triangle (zero-length or
// non-finite face normal) is skipped, and so is a triangle with an index
// outside the `count` records: no NaN ever enters a normal.
void addFaceNormal(VertexRecord* records, size_t count, uint32_t i0, uint32_t i1, uint32_t i2);

// Normalises `normal` and sets `inwardNormal` = -`normal`. A normal that is
// still zero (a vertex of degenerate triangles only, or of none) stays
// (0, 0, 0), and so does its inward normal.
void finishNormal(VertexRecord& record);
