#pragma once
// make-teaching-set MANIFEST -o DIR: a whole teaching-model directory (the
// twelve ORN surfaces under their fixed names and RW-sections.raw) from a
// manifest (Manifest.h). The set is built in a new directory beside DIR and
// renamed into place at the end: a failure leaves DIR exactly as it was.
#include "CommandLine.h"
#include "Manifest.h"

#include <cstdio>
#include <string>

namespace convert {

struct TeachingSetOptions {
  std::string manifest;
  std::string output;
  bool quiet = false;
};

cli::ParseResult parseTeachingSetArguments(int argc, const char* const* argv, TeachingSetOptions& options,
                                      std::string& error);
std::string teachingSetHelp();

// What went wrong: the manifest line (0 if none) and the file at fault
// (empty if none) with the fault.
struct BuildFault {
  int line = 0;
  std::string file;
  std::string error;
};

// Builds the set described by `manifest` (paths relative to `baseDirectory`)
// into options.output. Notes (empty structures, the section frame) go to
// `notes` unless options.quiet. False with `fault` set.
bool buildTeachingSet(const Manifest& manifest, const std::string& baseDirectory, const TeachingSetOptions& options,
                      std::FILE* notes, BuildFault& fault);

// The whole program: exit status 0 done, 1 refused, 2 wrong usage.
int runMakeTeachingSet(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

} // namespace convert
