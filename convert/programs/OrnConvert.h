#pragma once
// orn-convert INPUT... -o OUTPUT [options]: users' meshes into one ORN
// surface (.orn) or the viewer's VRML subset (.wrl). The argument parsing,
// the conversion and the output are separate functions; main() only joins
// them.
#include "CommandLine.h"
#include "MeshAssembly.h"
#include "OrnFormat.h"

#include <cstdio>
#include <string>
#include <vector>

namespace convert {

struct OrnConvertOptions {
  std::vector<std::string> inputs;
  std::string output;
  std::vector<Colour> colours; // none, one for every input, or one per input
  Placement placement;
  SurfaceOptions surface;
  std::string name;
  bool quiet = false;
};

// Parses argv. On Usage, `error` says what is wrong.
cli::ParseResult parseOrnConvertArguments(int argc, const char* const* argv, OrnConvertOptions& options,
                                     std::string& error);

// The --help text, with examples.
std::string ornConvertHelp();

enum class OutputFormat { Orn, Wrl, Unknown };
// By the output's extension (.orn or .wrl, any case).
OutputFormat outputFormatOf(const std::string& path);

// Reads every input into one surface. False with `file` (the input at
// fault) and `error` set. `notes` (if given) receives one line for each
// input turned the right way out and a warning when the surface's size
// suggests another unit than the millimetre.
bool convertInputs(const OrnConvertOptions& options, OrnMesh& mesh, std::string& file, std::string& error,
                   std::FILE* progressStream = nullptr, std::vector<std::string>* notes = nullptr);

// Why the surface's size looks wrong when it is less than 1 or more than
// 1000 units across (the viewer's unit is the millimetre), with the scale,
// given as `scaleOption` and a number, that would bring it into that range;
// "" when it fits.
std::string sizeWarning(const OrnMesh& mesh, double scale, const char* scaleOption);

// What a closed input wound inside out became, for a note after its name;
// `mentionOption` names --keep-winding.
std::string windingNote(const TurnedInput& turned, bool kept, bool mentionOption);

// Writes the surface to options.output in the format of its extension,
// never leaving part of a file.
bool writeConvertedSurface(const OrnConvertOptions& options, const OrnMesh& mesh, std::string& error);

// The whole program: returns the exit status (0 done, 1 an input or the
// output refused, 2 wrong usage); messages go to `out` and `err`.
int runOrnConvert(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

} // namespace convert
