#pragma once
// orn-share's work: load the inputs as orn-render does, apply the options,
// and write the page or the .glb whole or not at all.
#include "ShareOptions.h"

#include <ostream>
#include <string>

namespace share {

// Runs one job and returns the exit status: 0 written, 1 an input or the
// output refused, 2 wrong usage found only now. Any failure writes one line
// to `err` ("orn-share: FILE: what is wrong") and leaves no file behind.
// `pageTemplate` is the page to fill (the built-in one in the program).
int runShare(const ShareOptions& options, const std::string& pageTemplate, std::ostream& err);

} // namespace share
