#pragma once
// Runs orn-share (and orn-render, for the refusals both must give alike) as
// a user does, with no display.
#include "ProgramRun.h"

#include <string>
#include <vector>

namespace sharetest {

using testsupport::ProgramRun;
using testsupport::runProgram;

inline ProgramRun runShare(const std::vector<std::string>& arguments, const testsupport::TempDir& scratch) {
  return runProgram(ORN_SHARE, arguments, scratch);
}

} // namespace sharetest
