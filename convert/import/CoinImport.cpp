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
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>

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

struct Collect {
  int input;
  const InputOptions* options;
  MeshAssembly* assembly;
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
  if (!collect.assembly->selectGroup(collect.input, colour, *collect.error)) {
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
  if (!collect.assembly->addTriangle(p[0], flip ? p[2] : p[1], flip ? p[1] : p[2], *collect.error))
    collect.failed = true;
}

} // namespace

bool importWithCoin(const std::string& path, int input, const InputOptions& options, MeshAssembly& assembly,
                    std::string& error) {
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
  Collect collect{input, &options, &assembly, &error};
  SoCallbackAction action;
  action.addPreCallback(SoNode::getClassTypeId(), stopAfterFailure, &collect);
  action.addTriangleCallback(SoShape::getClassTypeId(), onTriangle, &collect);
  action.apply(root);
  root->unref();
  return !collect.failed;
}

} // namespace convert
