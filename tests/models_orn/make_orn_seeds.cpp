// Writes the ORN fuzz seeds (tests/fuzz/seeds/orn/, committed; the test
// OrnSeeds checks that each of them loads). To write them again:
//   cmake --build build --target make_orn_seeds && build/tests/models_orn/make_orn_seeds tests/fuzz/seeds/orn
#include "OrnFormat.h"

#include <cstdio>
#include <string>

namespace {

// Builds a four-vertex tetrahedron with `groups` groups. The last group always lists all four
// faces. Group 0, when it is not the last, lists the first two faces. Group 1 lists the last two
// faces only when there are more than three groups, and every other group is empty. So groups = 3
// gives triangle counts 2, 0, 4, and groups = 4 gives 2, 2, 0, 4.
OrnMesh tetrahedron(int groups) {
  OrnMesh m;
  m.vertexCount = 4;
  m.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  m.normals = {-0.577f, -0.577f, -0.577f, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Each inward normal is the outward one negated component by component, so vertex 1 gets (-1, 0,
  // 0).
  for (float n : m.normals) m.inwardNormals.push_back(-n);
  const std::vector<uint32_t> faces = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
  m.groupCount = groups;
  for (int g = 0; g < groups; ++g) {
    std::vector<uint32_t> list;
    if (g == groups - 1) list = faces;                                          // whole surface
    else if (g == 0) list.assign(faces.begin(), faces.begin() + 6);             // two faces
    else if (g == 1 && groups > 3) list.assign(faces.begin() + 6, faces.end()); // two faces
    m.triangleCounts.push_back(static_cast<int32_t>(list.size() / 3));
    // Group g is coloured (0.1g, 1 - 0.1g, 0.5), so group 3 gets (0.3, 0.7, 0.5).
    m.colours.insert(m.colours.end(), {0.1f * g, 1.0f - 0.1f * g, 0.5f});
    m.forward.push_back(list);
    std::vector<uint32_t> reversed;
    // Triangles are copied last to first while each keeps its own vertex order, so winding is
    // unchanged. Writing `t-- > 0` counts down to 0 without the unsigned index wrapping.
    for (size_t t = list.size() / 3; t-- > 0;) reversed.insert(reversed.end(), &list[3 * t], &list[3 * t] + 3);
    m.reverse.push_back(reversed);
  }
  for (int a = 0; a < 3; ++a) {
    m.boundsMin[a] = 0;
    m.boundsMax[a] = 1;
  }
  return m;
}

// `trailing` is appended after the encoded bytes without its terminating NUL. False is returned on
// an encode error (which is also reported on stderr), on an open failure, on a short write or on a
// failed close.
bool write(const std::string& dir, const char* name, const OrnMesh& m, const char* trailing = "") {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!encodeOrn(m, bytes, error)) return std::fprintf(stderr, "%s: %s\n", name, error.c_str()), false;
  bytes.insert(bytes.end(), trailing, trailing + std::string(trailing).size());
  std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, and both results must succeed.
  return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  OrnMesh empty;
  // The empty seed has zero vertices and groups; only boundsMax is set, to 1 on each axis.
  for (int a = 0; a < 3; ++a) empty.boundsMax[a] = 1;
  // The && chain stops at the first failed write, so no later seed is written and the exit code is
  // 1.
  bool ok = write(dir, "empty_mesh.orn", empty) && write(dir, "one_group.orn", tetrahedron(1)) &&
            write(dir, "tetrahedron_3_groups.orn", tetrahedron(3)) &&
            write(dir, "tetrahedron_4_groups_empty_group.orn", tetrahedron(4), "trailing bytes");
  OrnMesh fifty = tetrahedron(50);
  ok = ok && write(dir, "fifty_groups.orn", fifty);
  return ok ? 0 : 1;
}
