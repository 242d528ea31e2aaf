#pragma once
// A tetrahedron in the VRML subset the reader takes, `size` units along each
// axis from `corner`: the same surface at any scale, so that a picture of
// it should look the same whether it is in metres, millimetres or miles.
// Each face is listed twice, outside (red or green) and inside, as the
// viewer's VRML files list them.
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

inline std::string scaledTetrahedron(double size, double corner = 0) {
  std::ostringstream out;
  out.precision(17);
  const double c = corner, s = size;
  out << "#VRML V2.0 utf8\nShape {\n geometry IndexedFaceSet {\n  coord Coordinate {\n   point [\n    " << c << ' '
      << c << ' ' << c << ", " << c + s << ' ' << c << ' ' << c << ", " << c << ' ' << c + s << ' ' << c << ", "
      << c << ' ' << c << ' ' << c + s << "\n   ]\n  }\n"
      << "  color Color {\n   color [\n    1 0 0, 1 0 0,\n    1 0 0, 1 0 0,\n    0 1 0, 0 1 0,\n    0 1 0, 0 1 0]\n"
      << "  }\n  colorPerVertex FALSE\n  solid FALSE\n  coordIndex [\n"
      << "   0, 2, 1, -1, 0, 1, 2, -1,\n   0, 1, 3, -1, 0, 3, 1, -1,\n"
      << "   0, 3, 2, -1, 0, 2, 3, -1,\n   1, 2, 3, -1, 1, 3, 2, -1\n  ]\n }\n}\n";
  return out.str();
}

} // namespace testsupport
