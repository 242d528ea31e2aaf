// VRML 1.0 / 2.0 (gzipped too) and Open Inventor through Coin: the scene is
// read by SoDB, then an SoCallbackAction hands over every triangle of every
// shape in world coordinates (the scene's transforms applied) with the
// material or colour of its face.
#include "MeshImport.h"

#include <Inventor/SbMatrix.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/errors/SoDebugError.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/VRMLnodes/SoVRMLColor.h>
#include <Inventor/VRMLnodes/SoVRMLCoordinate.h>
#include <Inventor/VRMLnodes/SoVRMLElevationGrid.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedShape.h>
#include <Inventor/VRMLnodes/SoVRMLNormal.h>
#include <Inventor/VRMLnodes/SoVRMLTextureCoordinate.h>
#include <Inventor/elements/SoLazyElement.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoIndexedShape.h>
#include <Inventor/nodes/SoLineSet.h>
#include <Inventor/nodes/SoNonIndexedShape.h>
#include <Inventor/nodes/SoQuadMesh.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>
#include <Inventor/nodes/SoTriangleStripSet.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <cstdlib>
#include <mutex>

namespace convert {

namespace {

// Coin reports through global handlers; the first read error is kept for the
// user, warnings are dropped (they would go to the terminal otherwise).
std::string* currentReadError = nullptr;

void onReadError(const SoError* problem, void*) {
  if (currentReadError && currentReadError->empty()) *currentReadError = problem->getDebugString().getString();
}
void onDebugMessage(const SoError*, void*) {}

void initCoin() {
  static std::once_flag once;
  std::call_once(once, [] {
    SoDB::init();
    // Coin keeps its type system and globals until told to release them.
    std::atexit([] { SoDB::finish(); });
    SoReadError::setHandlerCallback(onReadError, nullptr);
    SoDebugError::setHandlerCallback(onDebugMessage, nullptr);
  });
}

// The first line of a Coin message, without its "Coin read error: " framing.
std::string firstLine(std::string text) {
  const size_t end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

// ---- Index ranges ----
// Coin's shapes index their coordinates, colours, normals and texture
// coordinates without checking the ranges; an index past the end reads (or
// crashes) outside the arrays. Every shape is checked against the arrays it
// will use before any primitive is made.

struct Check {
  std::string* error;
  bool failed = false;
};

bool refuse(Check& check, const SoNode* node, const std::string& what) {
  if (!check.failed) {
    // Coin names the VRML 2.0 nodes "VRMLIndexedFaceSet" and so on; the file says "IndexedFaceSet".
    std::string type = node->getTypeId().getName().getString();
    if (type.compare(0, 4, "VRML") == 0 && type.size() > 4) type.erase(0, 4);
    *check.error = type + ": " + what;
    check.failed = true;
  }
  return false;
}

std::string outside(const std::string& field, int32_t value, int32_t count, const char* items) {
  return field + " " + std::to_string(value) + " is outside its " + std::to_string(count) + " " + items;
}

// Every value of `indices` is in 0 .. count - 1, or -1 (a face end) where
// faces end in the list.
bool indicesInside(Check& check, const SoNode* node, const SoMFInt32& indices, const std::string& field,
                   int32_t count, const char* items, bool faceEnds = true) {
  const int n = indices.getNum();
  const int32_t* values = indices.getValues(0);
  const int32_t lowest = faceEnds ? -1 : 0;
  for (int i = 0; i < n; ++i)
    if (values[i] < lowest || values[i] >= count) return refuse(check, node, outside(field, values[i], count, items));
  return true;
}

int faceCount(const SoMFInt32& coordIndex) {
  const int n = coordIndex.getNum();
  const int32_t* values = coordIndex.getValues(0);
  int faces = 0;
  for (int i = 0; i < n; ++i)
    if (values[i] < 0 || i + 1 == n) ++faces;
  return faces;
}

// A per-vertex or per-face property of a VRML 2.0 indexed shape: its own
// indices, else the coordinate indices (per vertex) or the face order (per face).
bool propertyInside(Check& check, const SoVRMLIndexedShape* shape, const SoMFInt32& own, const char* field,
                    bool perVertex, int32_t count, const char* items) {
  const bool given = own.getNum() > 0 && !(own.getNum() == 1 && own[0] == -1);
  if (perVertex) {
    if (given) {
      if (own.getNum() < shape->coordIndex.getNum())
        return refuse(check, shape, std::string(field) + " has fewer entries than coordIndex");
      return indicesInside(check, shape, own, field, count, items);
    }
    return indicesInside(check, shape, shape->coordIndex, "coordIndex (standing for its " + std::string(field) + ")",
                         count, items);
  }
  const int faces = faceCount(shape->coordIndex);
  if (given) {
    if (own.getNum() < faces) return refuse(check, shape, std::string(field) + " has fewer entries than faces");
    return indicesInside(check, shape, own, field, count, items, false); // one per face, no ends
  }
  if (faces > count)
    return refuse(check, shape, std::to_string(faces) + " faces, but only " + std::to_string(count) + " " + items);
  return true;
}

// Normals and texture coordinates are not used here (normals are made from
// the welded surface): they are dropped, and with them their indices,
// rather than a file refused for them.
bool vrmlIndexedShapeInside(Check& check, SoVRMLIndexedShape* shape) {
  shape->normal.setValue(nullptr);
  shape->normalIndex.setNum(0);
  shape->texCoord.setValue(nullptr);
  shape->texCoordIndex.setNum(0);
  const SoNode* coord = shape->coord.getValue();
  const int32_t points =
      coord && coord->isOfType(SoVRMLCoordinate::getClassTypeId()) ? static_cast<const SoVRMLCoordinate*>(coord)->point.getNum() : 0;
  if (!indicesInside(check, shape, shape->coordIndex, "coordIndex", points, "points")) return false;
  const SoNode* color = shape->color.getValue();
  if (color && color->isOfType(SoVRMLColor::getClassTypeId()) &&
      !propertyInside(check, shape, shape->colorIndex, "colorIndex", shape->colorPerVertex.getValue(),
                      static_cast<const SoVRMLColor*>(color)->color.getNum(), "colours"))
    return false;
  return true;
}

bool elevationGridInside(Check& check, SoVRMLElevationGrid* grid) {
  grid->normal.setValue(nullptr);
  grid->texCoord.setValue(nullptr);
  const int64_t x = grid->xDimension.getValue(), z = grid->zDimension.getValue();
  if (x < 0 || z < 0 || x * z > grid->height.getNum())
    return refuse(check, grid, "xDimension times zDimension is more than its " + std::to_string(grid->height.getNum()) +
                                   " heights");
  const SoNode* color = grid->color.getValue();
  if (color && color->isOfType(SoVRMLColor::getClassTypeId())) {
    const int64_t needed = grid->colorPerVertex.getValue() ? x * z : (x > 0 && z > 0 ? (x - 1) * (z - 1) : 0);
    const int colours = static_cast<const SoVRMLColor*>(color)->color.getNum();
    if (colours < needed)
      return refuse(check, grid, "it needs " + std::to_string(needed) + " colours, but has " + std::to_string(colours));
  }
  return true;
}

// The coordinates an Inventor / VRML 1.0 shape uses: its own vertex
// property's, else those in the traversal state.
int32_t inventorCoordinates(const SoVertexShape* shape, SoCallbackAction* action) {
  const SoNode* property = shape->vertexProperty.getValue();
  if (property && property->isOfType(SoVertexProperty::getClassTypeId())) {
    const int n = static_cast<const SoVertexProperty*>(property)->vertex.getNum();
    if (n > 0) return n;
  }
  return action->getNumCoordinates();
}

// The vertices a non-indexed shape takes from its start index on.
bool nonIndexedInside(Check& check, const SoNonIndexedShape* shape, int32_t coordinates) {
  const int64_t start = shape->startIndex.getValue();
  if (start < 0 || start > coordinates)
    return refuse(check, shape, outside("startIndex", static_cast<int32_t>(start), coordinates, "coordinates"));
  int64_t needed = 0;
  const SoMFInt32* counts = nullptr;
  if (shape->isOfType(SoFaceSet::getClassTypeId())) counts = &static_cast<const SoFaceSet*>(shape)->numVertices;
  else if (shape->isOfType(SoTriangleStripSet::getClassTypeId()))
    counts = &static_cast<const SoTriangleStripSet*>(shape)->numVertices;
  else if (shape->isOfType(SoLineSet::getClassTypeId())) counts = &static_cast<const SoLineSet*>(shape)->numVertices;
  if (counts) {
    for (int i = 0; i < counts->getNum(); ++i) {
      const int32_t n = (*counts)[i];
      if (n == -1 && i + 1 == counts->getNum()) break; // the rest of the coordinates
      if (n < 0) return refuse(check, shape, "numVertices " + std::to_string(n) + " is negative");
      needed += n;
      if (start + needed > coordinates)
        return refuse(check, shape, "numVertices need " + std::to_string(start + needed) + " coordinates, but there are " +
                                        std::to_string(coordinates));
    }
  } else if (shape->isOfType(SoQuadMesh::getClassTypeId())) {
    const auto* mesh = static_cast<const SoQuadMesh*>(shape);
    const int64_t rows = mesh->verticesPerColumn.getValue(), columns = mesh->verticesPerRow.getValue();
    if (rows < 0 || columns < 0 || start + rows * columns > coordinates)
      return refuse(check, shape, "its rows and columns need more coordinates than there are");
  }
  return true;
}

bool isIndexed(SoMaterialBinding::Binding binding) {
  return binding == SoMaterialBinding::PER_PART_INDEXED || binding == SoMaterialBinding::PER_FACE_INDEXED ||
         binding == SoMaterialBinding::PER_VERTEX_INDEXED;
}

bool given(const SoMFInt32& indices) { return indices.getNum() > 0 && !(indices.getNum() == 1 && indices[0] == -1); }

bool inventorIndexedInside(Check& check, const SoIndexedShape* shape, SoCallbackAction* action) {
  if (!indicesInside(check, shape, shape->coordIndex, "coordIndex", inventorCoordinates(shape, action), "coordinates"))
    return false;
  // Materials by index: the colours of the faces.
  if (isIndexed(action->getMaterialBinding()) && given(shape->materialIndex) &&
      !shape->vertexProperty.getValue()) {
    const int32_t materials = SoLazyElement::getInstance(action->getState())->getNumDiffuse();
    if (!indicesInside(check, shape, shape->materialIndex, "materialIndex", materials, "materials")) return false;
  }
  const int32_t normals = static_cast<int32_t>(action->getNumNormals());
  if (normals > 0 && given(shape->normalIndex) && !shape->vertexProperty.getValue() &&
      !indicesInside(check, shape, shape->normalIndex, "normalIndex", normals, "normals"))
    return false;
  return true;
}

SoCallbackAction::Response checkShape(void* data, SoCallbackAction* action, const SoNode* constNode) {
  auto& check = *static_cast<Check*>(data);
  if (check.failed) return SoCallbackAction::ABORT;
  // The scene was read for this import alone; the checks may drop what is not used.
  SoNode* node = const_cast<SoNode*>(constNode);
  bool ok = true;
  if (node->isOfType(SoVRMLIndexedShape::getClassTypeId()))
    ok = vrmlIndexedShapeInside(check, static_cast<SoVRMLIndexedShape*>(node));
  else if (node->isOfType(SoVRMLElevationGrid::getClassTypeId()))
    ok = elevationGridInside(check, static_cast<SoVRMLElevationGrid*>(node));
  else if (node->isOfType(SoIndexedShape::getClassTypeId()))
    ok = inventorIndexedInside(check, static_cast<const SoIndexedShape*>(node), action);
  else if (node->isOfType(SoNonIndexedShape::getClassTypeId())) {
    const auto* shape = static_cast<const SoNonIndexedShape*>(node);
    ok = nonIndexedInside(check, shape, inventorCoordinates(shape, action));
  }
  return ok ? SoCallbackAction::CONTINUE : SoCallbackAction::ABORT;
}

// ---- Triangles ----

struct Collect {
  const InputOptions* options;
  TriangleSink* sink;
  std::string* error;
  bool failed = false;
};

SoCallbackAction::Response stopAfterFailure(void* data, SoCallbackAction*, const SoNode*) {
  return static_cast<Collect*>(data)->failed ? SoCallbackAction::ABORT : SoCallbackAction::CONTINUE;
}

void onTriangle(void* data, SoCallbackAction* action, const SoPrimitiveVertex* v1, const SoPrimitiveVertex* v2,
                const SoPrimitiveVertex* v3) {
  auto& collect = *static_cast<Collect*>(data);
  if (collect.failed) return;
  Colour colour = collect.options->colour;
  if (!collect.options->hasColour) {
    SbColor ambient, diffuse, specular, emission;
    float shininess = 0, transparency = 0;
    action->getMaterial(ambient, diffuse, specular, emission, shininess, transparency, v1->getMaterialIndex());
    colour = Colour{diffuse[0], diffuse[1], diffuse[2]};
  }
  if (!collect.sink->selectColour(colour, *collect.error)) {
    collect.failed = true;
    return;
  }
  const SbMatrix& model = action->getModelMatrix();
  const SoPrimitiveVertex* corners[3] = {v1, v2, v3};
  // Clockwise faces (VRML "ccw FALSE", Inventor shape hints) and mirroring
  // transforms are turned round so that the winding gives the outside.
  bool flip = action->getVertexOrdering() == SoShapeHints::CLOCKWISE;
  if (model.det3() < 0) flip = !flip;
  float p[3][3];
  for (int k = 0; k < 3; ++k) {
    SbVec3f world;
    model.multVecMatrix(corners[k]->getPoint(), world);
    p[k][0] = world[0];
    p[k][1] = world[1];
    p[k][2] = world[2];
  }
  if (!collect.sink->addTriangle(p[0], flip ? p[2] : p[1], flip ? p[1] : p[2], *collect.error))
    collect.failed = true;
}

} // namespace

bool importWithCoin(const std::string& path, const InputOptions& options, TriangleSink& sink, std::string& error) {
  initCoin();
  std::string readError;
  currentReadError = &readError;
  struct Reset {
    ~Reset() { currentReadError = nullptr; }
  } reset;

  SoInput in;
  if (!in.openFile(path.c_str(), TRUE)) {
    error = readError.empty() ? "cannot be opened" : firstLine(readError);
    return false;
  }
  if (!in.isValidFile()) {
    error = "not a VRML or Inventor file that can be read";
    return false;
  }
  SoSeparator* root = SoDB::readAll(&in);
  in.closeFile();
  if (!root) {
    error = readError.empty() ? "the scene cannot be read" : "the scene cannot be read: " + firstLine(readError);
    return false;
  }
  root->ref();
  Check check{&error};
  SoCallbackAction checking;
  checking.addPreCallback(SoShape::getClassTypeId(), checkShape, &check);
  checking.apply(root);
  if (check.failed) {
    root->unref();
    return false;
  }
  Collect collect{&options, &sink, &error};
  SoCallbackAction action;
  action.addPreCallback(SoNode::getClassTypeId(), stopAfterFailure, &collect);
  action.addTriangleCallback(SoShape::getClassTypeId(), onTriangle, &collect);
  action.apply(root);
  root->unref();
  return !collect.failed;
}

} // namespace convert
