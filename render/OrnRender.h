#pragma once
// orn-render's work: load the inputs, set up the scene as the options say,
// draw it offscreen and write the picture(s).
#include "RenderOptions.h"

#include <ostream>
#include <string>
#include <vector>

namespace render {

// The files a run writes: OUT itself, or for --turntable N the names
// OUT-000.png … (OUT without a ".png" ending, then the number, zero-padded
// to at least three digits).
std::vector<std::string> pictureNames(const RenderOptions& options);

// Runs one job and returns the exit status: 0 every picture written, 1 an
// input or the output refused, 2 wrong usage found only now (a surface name
// that names nothing, --sections without a teaching-model directory). Any
// failure writes one line to `err` ("orn-render: FILE: what is wrong") and
// leaves no picture behind; success writes nothing.
int runRender(const RenderOptions& options, std::ostream& err);

} // namespace render
