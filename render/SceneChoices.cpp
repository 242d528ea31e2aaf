/*
 * Parses the scene options that orn-render and orn-share share into SceneChoices, and applies them
 * once the scene is loaded. The parsers only record names and values. applyNames then resolves
 * each name through modelsNamed against the loaded Scene. backgroundColour turns the choice into a
 * colour and a gradient flag, and checkWritable tries the output's directory with an AtomicFile
 * before any drawing starts.
 */
#include "SceneChoices.h"

#include "AtomicFile.h"
#include "NetworkFormat.h"
#include "SurfaceModel.h"
#include "SurfaceView.h"

#include <sys/stat.h>

#include <charconv>

namespace render {

std::vector<std::string> splitFields(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Each comma ends one field and the rest forms the last one: "" gives one empty field, "a,,b"
  // gives "a", "" and "b", and "1,2," gives three fields, the last one empty.
  while (true) {
    const std::size_t comma = text.find(',', start);
    out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

bool parseWholeInt(const std::string& text, int& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // Only '+' needs skipping, because from_chars accepts '-' itself: "-3" parses, and callers check
  // the range; a number too large for int fails through the error code.
  if (first != last && *first == '+') ++first;
  auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last && first != last;
}

bool parseBackground(const std::string& text, SceneChoices& choices, std::string& message) {
  if (text == "black") {
    choices.background = Background::Black;
    return true;
  }
  if (text == "blue") {
    choices.background = Background::Blue;
    return true;
  }
  if (text == "gradient") {
    choices.background = Background::Gradient;
    return true;
  }
  // The named backgrounds are matched exactly, so "Black" falls through to the R,G,B parse and is
  // refused.
  const std::vector<std::string> parts = splitFields(text);
  int rgb[3] = {0, 0, 0};
  bool ok = parts.size() == 3;
  // Stops at the first bad field; a field count other than three fails before any field is read.
  for (std::size_t c = 0; ok && c < 3; ++c) ok = parseWholeInt(parts[c], rgb[c]) && rgb[c] >= 0 && rgb[c] <= 255;
  if (!ok) {
    message = "--background " + text + ": expected black, blue, gradient or R,G,B with each 0 to 255";
    return false;
  }
  choices.background = Background::Colour;
  // For example, "255,128,0" becomes {1, about 0.502, 0}.
  for (int c = 0; c < 3; ++c) choices.colour[c] = rgb[c] / 255.0f;
  return true;
}

bool parseOpacityOption(const std::string& text, SceneChoices& choices, std::string& message) {
  // The last '=' splits the text, so a name may itself hold '=': "a=b=0.5" gives the name "a=b"
  // with 0.5, while "=0.5" is refused for its empty name.
  const std::size_t equals = text.rfind('=');
  float opacity = 1;
  if (equals == std::string::npos || equals == 0 || !network::parseOpacity(text.substr(equals + 1), opacity)) {
    message = "--opacity " + text + ": expected NAME=V with V from 0 (invisible) to 1 (opaque)";
    return false;
  }
  // Repeated names are all kept; applyNames applies them in order, so for a surface named twice
  // the later value wins.
  choices.opacities.emplace_back(text.substr(0, equals), opacity);
  return true;
}

bool addHidden(const std::string& text, SceneChoices& choices, std::string& message) {
  if (text.empty()) {
    message = "--hide: empty model name";
    return false;
  }
  choices.hidden.push_back(text);
  return true;
}

bool applyNames(const SceneChoices& choices, Scene& scene, std::string& message) {
  // Hides are applied before opacities. One name may match several surfaces, and each of them is
  // changed. The first name that matches nothing stops the loop, and the names before it stay
  // applied.
  for (const std::string& name : choices.hidden) {
    const std::vector<int> found = modelsNamed(scene, name);
    if (found.empty()) {
      message = "--hide " + name + ": no surface of that name";
      return false;
    }
    // modelsNamed indexes scene.names, which the loader fills in step with view.models, so the
    // same index reaches the model.
    for (int i : found) scene.view.models[static_cast<size_t>(i)]->setShown(false);
  }
  for (const auto& [name, opacity] : choices.opacities) {
    const std::vector<int> found = modelsNamed(scene, name);
    if (found.empty()) {
      message = "--opacity " + name + ": no surface of that name";
      return false;
    }
    for (int i : found) scene.view.models[static_cast<size_t>(i)]->setOpacity(opacity);
  }
  return true;
}

void backgroundColour(const SceneChoices& choices, float colour[3], bool& gradient) {
  // Black and Gradient both keep the black colour; the gradient is reported only through the flag.
  const float* chosen = kBlackBackground;
  if (choices.background == Background::Blue) chosen = kLightBlueBackground;
  if (choices.background == Background::Colour) chosen = choices.colour;
  for (int c = 0; c < 3; ++c) colour[c] = chosen[c];
  gradient = choices.background == Background::Gradient;
}

bool checkWritable(const std::string& target, std::string& error) {
  struct stat info {};
  // A failed stat is not an error here: the target may not exist yet.
  if (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    error = "is a directory";
    return false;
  }
  AtomicFile probe;
  // Opening the probe creates a new file beside the target, which shows that the directory accepts
  // one.
  if (!probe.open(target, error)) {
    error = "cannot write there: " + error;
    return false;
  }
  return true; // the probe removes its file
}

} // namespace render
