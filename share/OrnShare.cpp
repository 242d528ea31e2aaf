/*
 * Runs one orn-share job and returns its exit status. share checks the inputs and the output,
 * loads the scene, and turns each surface model into a SharedScene entry. It then writes either
 * the .glb alone or a page built from the template, the compressed .glb and, for a teaching model,
 * the section volume. Every failure returns at once through refuse (status 1) or usage (status 2),
 * and nothing is written until all content is built. The labels and unique node names made here
 * feed both writeGlb and the PageScene, so panel rows and glTF nodes share names. runShare turns
 * an allocation failure into a status-1 refusal.
 */
#include "OrnShare.h"

#include "AtomicFile.h"
#include "GlbWriter.h"
#include "SceneChoices.h"
#include "SceneLoader.h"
#include "SharePage.h"
#include "SurfaceModel.h"
#include "SurfaceView.h"
#include "TeachingSetLayout.h"

#include <memory>
#include <new>

namespace share {

namespace {

constexpr const char* kTeachingTitle = "Durur Ozuved teaching model";

// Prints the single "orn-share: FILE: reason" line and gives exit status 1, the status for a
// refused input or output.
int refuse(std::ostream& err, const std::string& file, const std::string& reason) {
  err << "orn-share: " << file << ": " << reason << std::endl;
  return 1;
}

// Status 2 is for wrong usage that only shows up after parsing, such as a bad surface name.
int usage(std::ostream& err, const std::string& message) {
  err << "orn-share: " << message << " (see orn-share --help)" << std::endl;
  return 2;
}

// Trailing slashes are dropped before the last slash is searched for, so "a/b//" becomes "b".
std::string baseName(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string titleOf(const ShareOptions& options, const render::Scene& scene) {
  if (options.titleGiven) return options.title;
  if (!scene.teachingDirectory.empty()) return kTeachingTitle;
  std::string title;
  for (const std::string& input : options.inputs) title += (title.empty() ? "" : ", ") + baseName(input);
  return title;
}

// The viewer's section counters right after its volume load: half of each
// dimension, ten less on the two in-plane axes.
int firstSectionNumber(int dimension, bool lowerByTen) {
  // For example, dimension 64 gives 32, or 22 when lowered; dimension 15 gives 7, which is not
  // lowered because it is below 10; dimension 1 gives 0, which is raised to 1.
  int value = dimension / 2;
  if (lowerByTen && value >= 10) value -= 10;
  return value < 1 ? 1 : value;
}

bool writeWhole(const std::string& path, const std::string& bytes, std::string& error) {
  return writeFileAtomically(path, bytes.data(), bytes.size(), error);
}

int share(const ShareOptions& options, const std::string& pageTemplate, std::ostream& err) {
  // A teaching directory together with any other input is wrong usage, caught before anything is
  // loaded.
  for (const std::string& input : options.inputs)
    if (options.inputs.size() > 1 && render::inputKindOf(input) == render::InputKind::TeachingDirectory)
      return usage(err, input + " is a teaching-model directory: it must be the only input");
  std::string error;
  // Before the long part: an output that cannot be written is known at once.
  if (!render::checkWritable(options.output, error)) return refuse(err, options.output, error);

  auto scene = std::make_unique<render::Scene>();
  render::Refusal refusal;
  if (!render::loadInputs(options.inputs, *scene, refusal)) return refuse(err, refusal.file, refusal.reason);
  // Load notes are printed but do not stop the job.
  for (const auto& [file, note] : scene->notes) err << "orn-share: " << file << ": " << note << '\n';
  // A failure to apply the options' surface names counts as wrong usage (status 2), not as a
  // refused input.
  if (!render::applyNames(options, *scene, error)) return usage(err, error);

  SharedScene shared;
  shared.title = validUtf8(titleOf(options, *scene));
  std::vector<std::string> labels;
  // A model with no entry in scene->labels falls back to its own name.
  for (size_t i = 0; i < scene->view.models.size(); ++i)
    labels.push_back(validUtf8(i < scene->labels.size() ? scene->labels[i] : scene->view.models[i]->getName()));
  // Two surfaces labelled "Bone" become nodes "Bone" and "Bone (2)", while both panel labels stay
  // "Bone".
  const std::vector<std::string> nodes = uniqueNames(labels);
  for (size_t i = 0; i < scene->view.models.size(); ++i) {
    const SurfaceModel& model = *scene->view.models[i];
    shared.surfaces.push_back({labels[i], nodes[i], model.isShown(), model.getOpacity(), &model});
  }

  const bool page = options.kind == OutputKind::Page;
  std::string glb;
  // The page always embeds the compressed form. A failure to build the .glb is reported against
  // the first input.
  if (!writeGlb(shared, options.compress || page, glb, error)) return refuse(err, options.inputs.front(), error);
  if (!page) {
    if (!writeWhole(options.output, glb, error)) return refuse(err, options.output, error);
    return 0;
  }

  PageScene pageScene;
  pageScene.title = shared.title;
  pageScene.scaleLabel = scene->view.showScaleLabel;
  render::backgroundColour(options, pageScene.background, pageScene.gradient);
  for (const SharedSurface& s : shared.surfaces) pageScene.surfaces.push_back({s.label, s.node, s.opacity, s.shown});
  PageVolume volume;
  // Only a teaching directory has a section volume, and it is loaded only now, for a page.
  // volume.bytes points into scene->view, which lives until this function returns, past fillPage.
  if (!scene->teachingDirectory.empty()) {
    if (!render::loadTeachingVolume(*scene, refusal)) return refuse(err, refusal.file, refusal.reason);
    const SurfaceView& view = scene->view;
    for (int a = 0; a < 3; ++a) {
      volume.dims[a] = view.dims[a];
      volume.spacing[a] = view.spacing[a];
      volume.origin[a] = view.origin[a];
    }
    volume.dataType = view.dataType;
    // x and y are the in-plane axes lowered by ten; z is not.
    volume.sectionNumbers[0] = firstSectionNumber(view.dims[0], true);
    volume.sectionNumbers[1] = firstSectionNumber(view.dims[1], true);
    volume.sectionNumbers[2] = firstSectionNumber(view.dims[2], false);
    volume.bytes = &view.sectionData;
    pageScene.volume = &volume;
  }
  std::string html;
  if (!fillPage(pageTemplate, pageScene, glb, html, error)) return refuse(err, options.output, error);
  if (!writeWhole(options.output, html, error)) return refuse(err, options.output, error);
  return 0;
}

} // namespace

// An input cannot be named when there are none, so an allocation failure is then blamed on the
// output.
int runShare(const ShareOptions& options, const std::string& pageTemplate, std::ostream& err) {
  try {
    return share(options, pageTemplate, err);
  } catch (const std::bad_alloc&) {
    return refuse(err, options.inputs.empty() ? options.output : options.inputs.front(),
                  "not enough memory to share this scene");
  }
}

} // namespace share
