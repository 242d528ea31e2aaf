/*
 * Turns an OrnMesh into the text of the VRML subset and, through writeFileAtomically, into a file.
 * encodeVrmlSubset first checks the name and then the mesh with checkMesh. It then writes the
 * fixed opening lines, one line per vertex, one colour entry per triangle, and each triangle's
 * indices twice. Only groups 0 to groupCount-2 are written; the last group is required to exist
 * but is never output. writeVrmlSubset creates a file only when encoding succeeds.
 */
#include "VrmlSubsetWriter.h"

#include "AtomicFile.h"

#include <cmath>
#include <cstdio>

namespace {

// Nine significant digits give back the same single-precision value when
// read, so colour runs (compared exactly by the reader) stay as written.
void appendFloat(std::string& text, float value) {
  char buffer[32];
  int n = std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
  text.append(buffer, static_cast<size_t>(n));
}

void appendIndex(std::string& text, uint32_t value) { text += std::to_string(value); }

bool checkMesh(const OrnMesh& mesh, std::string& error) {
  if (mesh.groupCount < 1) {
    error = "the surface has no whole-surface group";
    return false;
  }
  const size_t groups = static_cast<size_t>(mesh.groupCount);
  const size_t floats = 3 * static_cast<size_t>(mesh.vertexCount);
  // Each group needs three colour floats, one forward list and one triangle count, and positions
  // hold three floats per vertex (4 vertices give 12).
  if (mesh.vertexCount < 0 || mesh.groupCount > OrnMesh::kMaxGroups || mesh.colours.size() != 3 * groups ||
      mesh.forward.size() != groups || mesh.triangleCounts.size() != groups || mesh.positions.size() != floats) {
    error = "the surface's arrays do not match its counts";
    return false;
  }
  // The colour runs are the groups before the last, so groupCount 3 gives 2 runs.
  if (mesh.groupCount - 1 > kVrmlSubsetMaxRuns) {
    error = std::to_string(mesh.groupCount - 1) + " colour groups, but a .wrl file holds at most " +
            std::to_string(kVrmlSubsetMaxRuns);
    return false;
  }
  for (float v : mesh.positions)
    if (!std::isfinite(v)) {
      error = "a vertex position is not a finite number";
      return false;
    }
  for (float v : mesh.colours)
    if (!std::isfinite(v)) {
      error = "a group colour is not a finite number";
      return false;
    }
  // The last group is not written, so its list and count are not checked here.
  for (size_t g = 0; g + 1 < groups; ++g) {
    if (mesh.forward[g].size() != 3 * static_cast<size_t>(mesh.triangleCounts[g])) {
      error = "the triangles of group " + std::to_string(g) + " do not match its count";
      return false;
    }
    for (uint32_t index : mesh.forward[g])
      if (index >= static_cast<uint32_t>(mesh.vertexCount)) {
        error = "vertex index " + std::to_string(index) + " in group " + std::to_string(g) +
                " is outside the " + std::to_string(mesh.vertexCount) + " vertices";
        return false;
      }
  }
  return true;
}

} // namespace

bool isVrmlSubsetName(const std::string& name) {
  // The name must have 1 to 64 ASCII letters, digits or "_" and must not start with a digit: "_a1"
  // passes, "1a" is refused.
  if (name.empty() || name.size() > 64) return false;
  if (name[0] >= '0' && name[0] <= '9') return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}

bool encodeVrmlSubset(const OrnMesh& mesh, const std::string& name, std::string& text, std::string& error) {
  text.clear();
  // An empty name is allowed and gives a plain "Shape {" line with no DEF.
  if (!name.empty() && !isVrmlSubsetName(name)) {
    error = "the name \"" + name + "\" is not a VRML name (letters, digits and _, at most 64, not starting with a digit)";
    return false;
  }
  if (!checkMesh(mesh, error)) return false;

  const size_t colouredGroups = static_cast<size_t>(mesh.groupCount - 1);
  size_t triangles = 0;
  for (size_t g = 0; g < colouredGroups; ++g) triangles += mesh.forward[g].size() / 3;
  // The reserve is only an estimate: about 40 bytes per vertex line and 100 per triangle for its
  // colour entry and two faces.
  text.reserve(128 + 40 * static_cast<size_t>(mesh.vertexCount) + 100 * triangles);

  // Lines 1 to 5 are fixed by the subset: the header, three free lines and
  // the line that opens the point list.
  text += "#VRML V2.0 utf8\n";
  text += "# One surface, one colour per face; each triangle is given both ways round.\n";
  text += name.empty() ? std::string("Shape {\n") : "DEF " + name + " Shape {\n";
  text += " appearance Appearance { material Material { } }\n";
  text += " geometry IndexedFaceSet { coord Coordinate { point [\n";
  for (int32_t v = 0; v < mesh.vertexCount; ++v) {
    text += "  ";
    for (int a = 0; a < 3; ++a) {
      if (a) text += ' ';
      appendFloat(text, mesh.positions[3 * static_cast<size_t>(v) + a]);
    }
    text += ",\n";
  }
  // The closing "]" on a line of its own adds no coordinate; then two lines
  // before the colour list.
  text += "  ]\n  }\n  colorPerVertex FALSE\n  color Color { color [\n";
  std::string colourText;
  for (size_t g = 0; g < colouredGroups; ++g) {
    colourText.clear();
    for (int a = 0; a < 3; ++a) {
      if (a) colourText += ' ';
      appendFloat(colourText, mesh.colours[3 * g + a]);
    }
    const size_t count = mesh.forward[g].size() / 3;
    for (size_t t = 0; t < count; ++t) {
      // triangles counts down the entries still to write, so only the very last entry ends in "]";
      // with 2 triangles the lines end ",", then "]".
      triangles -= 1;
      text += "   " + colourText + ", " + colourText + (triangles == 0 ? "]\n" : ",\n");
    }
  }
  // An empty list still closes, as its first token.
  bool any = false;
  for (size_t g = 0; g < colouredGroups; ++g) any = any || !mesh.forward[g].empty();
  // With no triangles at all, the list is closed on a line of its own.
  if (!any) text += "   ]\n";
  // Three lines, then the index list.
  text += "  }\n  solid FALSE\n  ccw TRUE\n  coordIndex [\n";
  for (size_t g = 0; g < colouredGroups; ++g) {
    const std::vector<uint32_t>& list = mesh.forward[g];
    // The triangle, then the same corners turned round for the second face.
    auto appendFace = [&text](uint32_t a, uint32_t b, uint32_t c, const char* end) {
      appendIndex(text, a);
      text += ", ";
      appendIndex(text, b);
      text += ", ";
      appendIndex(text, c);
      text += end;
    };
    // checkMesh made each written list's size three times its count, so every step reads one whole
    // triangle.
    for (size_t i = 0; i + 2 < list.size(); i += 3) {
      text += "   ";
      // For the list 0, 1, 2 this writes "   0, 1, 2, -1, 0, 2, 1, -1,".
      appendFace(list[i], list[i + 1], list[i + 2], ", -1, ");
      appendFace(list[i], list[i + 2], list[i + 1], ", -1,\n");
    }
  }
  text += "  ]\n }\n}\n";
  return true;
}

bool writeVrmlSubset(const OrnMesh& mesh, const std::string& name, const char* path, std::string& error) {
  std::string text;
  if (!encodeVrmlSubset(mesh, name, text, error)) return false;
  return writeFileAtomically(path, text.data(), text.size(), error);
}
