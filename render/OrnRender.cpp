/*
 * Runs one orn-render job. render checks the output names and input combinations first, then loads
 * the scene and makes an offscreen context sized to one tile. It then draws each picture at its
 * own azimuth and collects it in a PictureBatch, committing the batch only after the last picture.
 * Failures leave through refuse (exit 1) or usage (exit 2), each writing one line to err.
 * runRender wraps render so that running out of memory anywhere also becomes a refusal line.
 */
#include "OrnRender.h"

#include "OffscreenContext.h"
#include "Picture.h"
#include "PngFile.h"
#include "SceneChoices.h"
#include "SceneLoader.h"
#include "SectionTextures.h"
#include "SurfaceModel.h"
#include "SurfaceView.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <new>

namespace render {

namespace {

int refuse(std::ostream& err, const std::string& file, const std::string& reason) {
  err << "orn-render: " << file << ": " << reason << std::endl;
  return 1;
}

int usage(std::ostream& err, const std::string& message) {
  err << "orn-render: " << message << " (see orn-render --help)" << std::endl;
  return 2;
}

void applyBackground(const RenderOptions& options, SurfaceView& view) {
  backgroundColour(options, view.backgroundColour, view.gradientBackground);
}

// The chosen planes shown (and cut at, with --clip), as the Sections
// controls would set them; their textures are built once a context exists.
void showSections(const RenderOptions& options, SurfaceView& view) {
  // A negative section index means the plane is hidden; a hidden plane keeps index 0, and clipSide
  // is -1 only for a shown plane when --clip is set.
  for (int a = 0; a < 3; ++a) {
    const bool shown = options.sections[a] >= 0;
    view.showSection[a] = shown;
    view.sectionIndex[a] = shown ? options.sections[a] : 0;
    view.clipSide[a] = shown && options.clip ? -1 : 0;
  }
  view.anySectionShown = view.showSection[0] || view.showSection[1] || view.showSection[2];
}

bool buildSectionTextures(SurfaceView& view) {
  for (int axis : {2, 0, 1}) {
    if (!view.showSection[axis]) continue;
    // A texture name of 0 means none has been built for this plane at this index yet, so each one
    // is made at most once.
    const auto k = static_cast<size_t>(view.sectionIndex[axis]);
    if (view.sectionTextures[axis][k] == 0 && !makeSectionTexture(view, axis, view.sectionIndex[axis]))
      return false;
  }
  return true;
}

// A progress line for long runs, only where someone watches it.
void showProgress(int done, int total) {
  // Nothing is printed for a single picture or when stderr is not a terminal; the '\r' overwrites
  // the same line, and a newline ends it after the last picture.
  if (total < 2 || !::isatty(2)) return;
  std::fprintf(stderr, "\rorn-render: picture %d of %d", done, total);
  if (done == total) std::fputc('\n', stderr);
  std::fflush(stderr);
}

int render(const RenderOptions& options, std::ostream& err) {
  const std::vector<std::string> targets = pictureNames(options);
  // Every picture is PNG data, so every name it goes under says so.
  for (const std::string& target : targets)
    if (!endsWithPng(target)) return usage(err, "--output " + target + ": pictures are written as PNG; give a name ending in .png");
  std::string error;
  // Before the long part: an output that cannot be written is known at once.
  if (!checkWritable(targets.front(), error)) return refuse(err, targets.front(), error);

  // --sections needs exactly one input, and it must be a teaching-model directory.
  if (options.sectionsGiven &&
      (options.inputs.size() != 1 || inputKindOf(options.inputs.front()) != InputKind::TeachingDirectory))
    return usage(err, "--sections shows the teaching model's volume: give its directory as the only input");
  // With several inputs, none of them may be a teaching-model directory.
  for (const std::string& input : options.inputs)
    if (options.inputs.size() > 1 && inputKindOf(input) == InputKind::TeachingDirectory)
      return usage(err, input + " is a teaching-model directory: it must be the only input");

  auto scene = std::make_unique<Scene>();
  Refusal refusal;
  if (!loadInputs(options.inputs, *scene, refusal)) return refuse(err, refusal.file, refusal.reason);
  for (const auto& [file, note] : scene->notes) err << "orn-render: " << file << ": " << note << '\n';
  if (!applyNames(options, *scene, error)) return usage(err, error);
  SurfaceView& view = scene->view;
  if (options.sectionsGiven) {
    if (!loadTeachingVolume(*scene, refusal)) return refuse(err, refusal.file, refusal.reason);
    showSections(options, view);
  }

  std::unique_ptr<OffscreenContext> context = OffscreenContext::create(error);
  if (!context) return refuse(err, targets.front(), error);
  int tileWidth = 0, tileHeight = 0;
  // Only the viewport limit applies to the whole picture; the drawing buffer may be smaller, so
  // chooseTileSize picks a tile within the OSMesa and tileLimit bounds.
  if (options.width > context->maxViewportWidth() || options.height > context->maxViewportHeight())
    return usage(err, "--size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                          ": over this GL's limit of " + std::to_string(context->maxViewportWidth()) + "x" +
                          std::to_string(context->maxViewportHeight()));
  chooseTileSize(*context, options.width, options.height, options.tileLimit, tileWidth, tileHeight);
  // The buffer is sized to one tile, not to the whole picture.
  if (!context->resize(tileWidth, tileHeight, error)) return refuse(err, targets.front(), error);
  initGlState();
  if (!buildSectionTextures(view))
    return refuse(err, scene->teachingDirectory, "the section volume has an unknown data type");

  applyBackground(options, view);
  view.forPictures = true;
  // As the RESET button leaves it: framed by fitView, at the home distance.
  view.fitView();
  // A zoom of 2 halves the home distance, so the surface looks twice as large.
  view.distance = view.homeDistance / options.zoom;

  PictureBatch batch;
  const int count = static_cast<int>(targets.size());
  Image image;
  for (int i = 0; i < count; ++i) {
    // The pictures are spread evenly round a full turn: with 4 pictures and --azimuth 10 they are
    // drawn at 10, 100, 190 and 280 degrees, and a single picture keeps the given azimuth.
    const float azimuth = options.azimuth + 360.0f * static_cast<float>(i) / static_cast<float>(count);
    view.rotation = viewOrientation(azimuth, options.elevation);
    drawPicture(*context, view, options.width, options.height, image);
    if (!batch.add(targets[static_cast<size_t>(i)], image, error))
      return refuse(err, targets[static_cast<size_t>(i)], error);
    showProgress(i + 1, count);
  }
  std::string failed;
  if (!batch.commit(failed, error)) return refuse(err, failed, error);
  return 0;
}

} // namespace

std::vector<std::string> pictureNames(const RenderOptions& options) {
  // Without a turntable the one picture goes under the output name exactly as given.
  if (options.turntable <= 0) return {options.output};
  std::string stem = options.output;
  // "out.png" becomes the stem "out", giving "out-000.png" and so on.
  if (endsWithPng(stem)) stem.resize(stem.size() - 4);
  // The width fits the largest number: --turntable 1000 ends at "999" and keeps 3 digits, while
  // 1001 ends at "1000" and needs 4.
  const int digits = std::max<int>(3, static_cast<int>(std::to_string(options.turntable - 1).size()));
  std::vector<std::string> names;
  for (int i = 0; i < options.turntable; ++i) {
    std::string number = std::to_string(i);
    // Left-pads with zeros, so index 7 with 3 digits becomes "007".
    number.insert(0, static_cast<size_t>(digits) - number.size(), '0');
    names.push_back(stem + "-" + number + ".png");
  }
  return names;
}

int runRender(const RenderOptions& options, std::ostream& err) {
  try {
    return render(options, err);
  } catch (const std::bad_alloc&) {
    // The refusal names the first input, or the output when there are no inputs.
    return refuse(err, options.inputs.empty() ? options.output : options.inputs.front(),
                  "not enough memory to draw this picture");
  }
}

} // namespace render
