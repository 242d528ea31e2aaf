#pragma once
// The scene of a picture: the inputs loaded into a SurfaceView by the
// viewer's own readers, as the viewer loads them, with the names each
// surface answers to.
#include "SurfaceView.h"

#include <string>
#include <utility>
#include <vector>

namespace render {

struct Scene {
  SurfaceView view;
  // Lower-case names of each model, by model index: file name, file name
  // without its extension, and for the teaching set its label and number.
  std::vector<std::vector<std::string>> names;
  // What each model is called to a person, by model index: its teaching-panel
  // label for the teaching set, else its file name without the directory.
  std::vector<std::string> labels;
  // The teaching-model directory loaded, empty if none.
  std::string teachingDirectory;
  // What was left out of a loaded input (a mesh's missing material
  // library): file, then what.
  std::vector<std::pair<std::string, std::string>> notes;
};

// A teaching-model directory (anything that is a directory), a ".orn" or a
// ".wrl" file, another mesh file that orn-convert reads (".obj", ".stl",
// ".ply", ... by extension, case ignored), or else a network file; which one
// a network file must look like before it is read as one (looksLikeNetwork).
enum class InputKind { TeachingDirectory, Orn, Vrml, Mesh, Network };
InputKind inputKindOf(const std::string& path);

// Why an input was refused: the file, and what is wrong with it.
struct Refusal {
  std::string file;
  std::string reason;
};

// True if the start of `text` (a file's first bytes) is text whose first
// entry reads as a network entry: a path line, then an opacity line or, if
// that is damaged, a path that names a regular file.
bool looksLikeNetwork(const std::string& text);

// Loads the inputs in order, each as the viewer loads it: the teaching set
// with its opacities and the scale label, single .orn and .wrl files, other
// mesh files converted as orn-convert converts them (one surface, its
// colours as groups), and network files entry by entry through the VRML
// reader. The readers'
// console lines are kept from standard output and their error windows are
// never shown. False with `refusal` set for the first input refused (every
// surface of a picture must load).
bool loadInputs(const std::vector<std::string>& inputs, Scene& scene, Refusal& refusal);

// Reads the section volume of the loaded teaching set (RW-sections.raw, the
// fixed grid) with empty texture tables. False with `refusal` set.
bool loadTeachingVolume(Scene& scene, Refusal& refusal);

// Indices of the models that answer to `name` (case ignored).
std::vector<int> modelsNamed(const Scene& scene, const std::string& name);

} // namespace render
