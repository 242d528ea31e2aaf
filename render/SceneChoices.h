#pragma once
// What orn-render and orn-share both take on their command lines about the
// scene itself: the background, hidden surfaces and opacities by name; and
// the check that an output can be written before the long part starts.
#include "SceneLoader.h"

#include <string>
#include <utility>
#include <vector>

namespace render {

enum class Background { Black, Blue, Gradient, Colour };

struct SceneChoices {
  Background background = Background::Black;
  float colour[3] = {0, 0, 0}; // Background::Colour, 0 … 1
  std::vector<std::string> hidden;
  std::vector<std::pair<std::string, float>> opacities;
};

// Splits "a,b,c" at every comma; empty fields are kept.
std::vector<std::string> splitFields(const std::string& text);
// A whole field as a decimal integer (an optional '+'), nothing before or after it.
bool parseWholeInt(const std::string& text, int& value);

// The values of --background, --opacity and --hide; false with `message`
// saying what is wrong, in one line.
bool parseBackground(const std::string& text, SceneChoices& choices, std::string& message);
bool parseOpacityOption(const std::string& text, SceneChoices& choices, std::string& message);
bool addHidden(const std::string& text, SceneChoices& choices, std::string& message);

// --hide and --opacity applied to the loaded scene, by the names the models
// answer to; false with `message` set for a name that names nothing.
bool applyNames(const SceneChoices& choices, Scene& scene, std::string& message);

// The chosen background's colour (0 … 1) and whether it is the gradient.
void backgroundColour(const SceneChoices& choices, float colour[3], bool& gradient);

// Whether a file could be written as `target`: the directory takes a new
// file and the target is not a directory. False with `error` set otherwise.
bool checkWritable(const std::string& target, std::string& error);

} // namespace render
