#include "SceneLoader.h"

#include "FileBytes.h"
#include "LoadFault.h"
#include "MeshImport.h"
#include "NetworkFormat.h"
#include "SceneLoading.h"
#include "SurfaceModel.h"
#include "TeachingSetLayout.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace render {

namespace {

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The file name with and without its extension.
std::vector<std::string> fileNames(const std::string& path) {
  const std::string base = lowerCase(baseName(path));
  std::vector<std::string> names{base};
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) names.push_back(base.substr(0, dot));
  return names;
}

// What the viewer's readers print and would show in their error windows is
// kept here instead: a picture program has no display, its standard output
// is not the readers', and one line on stderr says what was refused.
class ReaderOutput {
public:
  std::ostream& stream() { return text_; }
  LoadFault* fault() { return &fault_; }
  // Forgets what the last reader said, before the next one runs.
  void clear() {
    text_.str(std::string());
    fault_ = LoadFault();
  }

  // Why the reader just refused `path`: its error-window message if it left
  // one, else its last console line; the path is left out when the message
  // only repeats it.
  std::string reasonFor(const std::string& path) const {
    std::string reason = fault_.hasWindowText() ? fault_.windowText : lastConsoleLine();
    const std::string prefix = path + ": ";
    const std::size_t at = reason.find(prefix);
    if (at != std::string::npos && at + prefix.size() < reason.size()) reason = reason.substr(at + prefix.size());
    return reason.empty() ? "refused by the reader" : reason;
  }

private:
  std::string lastConsoleLine() const {
    std::string text = text_.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    const std::size_t newline = text.rfind('\n');
    return newline == std::string::npos ? text : text.substr(newline + 1);
  }

  std::ostringstream text_;
  LoadFault fault_;
};

// A path the readers will be given must open as a regular file; this says
// why not in the system's own words before any reader runs.
bool opens(const std::string& path, Refusal& refusal, uint64_t* sizeOut = nullptr) {
  uint64_t size = 0;
  std::string error;
  std::FILE* file = openRegularFile(path.c_str(), size, error);
  if (!file) {
    refusal = {path, error};
    return false;
  }
  std::fclose(file);
  if (sizeOut) *sizeOut = size;
  return true;
}

// Adds one surface with the reader for its kind; a refused one says why.
bool addSurface(Scene& scene, ReaderOutput& console, const std::string& path, bool vrml, Refusal& refusal) {
  if (!opens(path, refusal)) return false;
  console.clear();
  auto model = scene_loading::readSurface(scene.view, path,
                                          vrml ? scene_loading::SurfaceKind::Vrml : scene_loading::SurfaceKind::Orn,
                                          console.stream(), *console.fault());
  if (!model) {
    refusal = {path, console.reasonFor(path)};
    return false;
  }
  scene.view.models.push_back(std::move(model));
  scene.names.push_back(fileNames(path));
  scene.labels.push_back(baseName(path));
  return true;
}

// A mesh file through the same import as orn-convert (the libraries in a
// guarded child process), as one surface like an opened .orn file.
bool addMesh(Scene& scene, const std::string& path, Refusal& refusal) {
  if (!opens(path, refusal)) return false;
  if (!SurfaceModel::nameFits(path.c_str())) {
    refusal = {path, "the path is longer than " + std::to_string(SurfaceModel::kNameCapacity - 1) + " characters"};
    return false;
  }
  convert::MeshAssembly assembly;
  convert::InputOptions options;
  options.note = [&](const std::string& text) { scene.notes.emplace_back(path, text); };
  std::string error;
  if (!convert::importMeshFile(path, 0, options, assembly, error)) {
    refusal = {path, error};
    return false;
  }
  auto model = std::make_unique<SurfaceModel>(path.c_str());
  model->takeMesh(assembly.finish());
  scene.view.models.push_back(std::move(model));
  scene.names.push_back(fileNames(path));
  scene.labels.push_back(baseName(path));
  return true;
}

// A .wrl file: the viewer's own reader first, so that a file the viewer
// opens is drawn as the viewer draws it; VRML that reader does not take
// (DEF/USE, transforms, other nodes) through the import orn-convert uses.
// When neither reads it, the viewer's reader says why.
bool addVrml(Scene& scene, ReaderOutput& console, const std::string& path, Refusal& refusal) {
  if (!opens(path, refusal)) return false;
  if (addSurface(scene, console, path, true, refusal)) return true;
  Refusal imported;
  return addMesh(scene, path, imported);
}

bool loadTeachingSet(Scene& scene, ReaderOutput& console, std::string directory, Refusal& refusal) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  bool admitted = true;
  scene_loading::SurfaceSteps steps;
  steps.admit = [&](const std::string& path) {
    console.clear();
    admitted = opens(path, refusal);
    return admitted;
  };
  steps.added = [&](int index) {
    const teaching_set::Surface& entry = teaching_set::kSurfaces[index];
    scene.names.push_back(fileNames(scene.view.models.back()->getName()));
    scene.names.back().push_back(lowerCase(entry.label));
    scene.names.back().push_back(entry.number);
    scene.labels.push_back(entry.label);
  };
  const std::string refused = scene_loading::loadTeachingSet(scene.view, directory, console.stream(), steps);
  if (!refused.empty()) {
    // Not admitted: `refusal` says why already; else the reader refused it.
    if (admitted) refusal = {refused, console.reasonFor(refused)};
    return false;
  }
  scene.view.showScaleLabel = true;
  scene.teachingDirectory = directory;
  return true;
}

bool loadNetwork(Scene& scene, ReaderOutput& console, const std::string& path, Refusal& refusal) {
  if (!opens(path, refusal)) return false;
  std::string head, error;
  if (!readFileHead(path.c_str(), 4096, head, error) || !looksLikeNetwork(head)) {
    refusal = {path, "not a surface, teaching directory or network file"};
    return false;
  }
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in) {
    refusal = {path, "cannot be opened"};
    return false;
  }
  Refusal inner;
  scene_loading::SurfaceSteps steps;
  steps.admit = [&](const std::string& surface) {
    console.clear();
    return opens(surface, inner);
  };
  steps.added = [&](int) {
    scene.names.push_back(fileNames(scene.view.models.back()->getName()));
    scene.labels.push_back(baseName(scene.view.models.back()->getName()));
  };
  const scene_loading::NetworkFault fault = scene_loading::loadNetwork(scene.view, in, console.stream(), steps);
  const std::string entry = "entry " + std::to_string(fault.entry);
  using Kind = scene_loading::NetworkFault::Kind;
  switch (fault.kind) {
  case Kind::None: return true;
  case Kind::BadPath:
  case Kind::BadOpacity: refusal = {path, entry + ": " + fault.error}; break;
  case Kind::PathTooLong:
    refusal = {path, entry + ": the path is longer than " + std::to_string(SurfaceModel::kNameCapacity - 1) +
                         " characters"};
    break;
  case Kind::SurfaceNotAdmitted: refusal = {path, entry + ": " + inner.file + ": " + inner.reason}; break;
  case Kind::SurfaceRefused:
    refusal = {path, entry + ": " + fault.surface + ": " + console.reasonFor(fault.surface)};
    break;
  }
  return false;
}

} // namespace

InputKind inputKindOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return InputKind::TeachingDirectory;
  const std::string lower = lowerCase(path);
  if (endsWith(lower, ".orn")) return InputKind::Orn;
  if (endsWith(lower, ".wrl")) return InputKind::Vrml;
  if (convert::isMeshFileName(lower)) return InputKind::Mesh;
  return InputKind::Network;
}

bool looksLikeNetwork(const std::string& text) {
  // Text only: a picture, an archive or a volume holds bytes no path or
  // number line does.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0 || byte == 0x7f || (byte < 0x20 && c != '\n' && c != '\r' && c != '\t')) return false;
  }
  std::istringstream in(text);
  network::NetworkReader reader(in);
  std::string path, error;
  float opacity = 0;
  if (!reader.readPath(path, error) || path.empty()) return false;
  if (reader.readOpacity(opacity, error)) return true;
  // A damaged entry whose surface is there is still a network file (the load
  // then says what is wrong with the entry).
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool loadInputs(const std::vector<std::string>& inputs, Scene& scene, Refusal& refusal) {
  ReaderOutput console;
  for (const std::string& input : inputs) {
    bool loaded = false;
    switch (inputKindOf(input)) {
    case InputKind::TeachingDirectory: loaded = loadTeachingSet(scene, console, input, refusal); break;
    case InputKind::Orn: loaded = addSurface(scene, console, input, false, refusal); break;
    case InputKind::Vrml: loaded = addVrml(scene, console, input, refusal); break;
    case InputKind::Mesh: loaded = addMesh(scene, input, refusal); break;
    case InputKind::Network: loaded = loadNetwork(scene, console, input, refusal); break;
    }
    if (!loaded) return false;
  }
  return true;
}

bool loadTeachingVolume(Scene& scene, Refusal& refusal) {
  const std::string path = scene_loading::teachingVolumePath(scene.teachingDirectory);
  uint64_t size = 0;
  if (!opens(path, refusal, &size)) return false;
  if (size < teaching_set::kSectionBytes) {
    refusal = {path, "holds " + std::to_string(size) + " bytes; the section volume needs " +
                         std::to_string(teaching_set::kSectionBytes)};
    return false;
  }
  ReaderOutput console;
  if (scene_loading::loadTeachingVolume(scene.view, scene.teachingDirectory, console.stream(), *console.fault()) ==
      -1) {
    refusal = {path, console.reasonFor(path)};
    return false;
  }
  return true;
}

std::vector<int> modelsNamed(const Scene& scene, const std::string& name) {
  const std::string wanted = lowerCase(name);
  std::vector<int> found;
  for (std::size_t i = 0; i < scene.names.size(); ++i)
    if (std::find(scene.names[i].begin(), scene.names[i].end(), wanted) != scene.names[i].end())
      found.push_back(static_cast<int>(i));
  return found;
}

} // namespace render
