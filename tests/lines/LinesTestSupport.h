#pragma once
// What the line set reader tests need: a temporary directory of generated
// files and everything the code under test writes to standard output.
#include "ConsoleCapture.h"
#include "TempDir.h"

namespace lines_test {
using testsupport::ConsoleCapture;
using testsupport::TempDir;
} // namespace lines_test
