/*
 * Implements the orn-convert command: parses the arguments into OrnConvertOptions, feeds every
 * input through importMeshFile into one MeshAssembly, finishes it into an OrnMesh, and writes that
 * as .orn or .wrl according to the output's extension. runOrnConvert fixes the order.
 * answerArguments settles help, version and usage. Conversion follows, then the collected notes
 * are printed unless quiet, and writing comes last, so a failing input returns before anything is
 * written. Notes about turned windings and the size warning are gathered while converting and
 * printed only once every input has been read. Any std::exception thrown while converting or
 * writing becomes exit status kExitRefused with one line on `err`.
 */
#include "OrnConvert.h"

#include "CommandLine.h"
#include "MeshImport.h"
#include "VrmlSubsetWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

namespace convert {

using namespace cli;

namespace {

constexpr const char* kProgram = "orn-convert";

// Parses "R,G,B" with parseTriple and accepts it only when each component lies in 0..1 inclusive;
// on any refusal `colour` keeps its old value. For example "0.9,0.3,1.2" fails on the third
// number.
bool colourFrom(const std::string& text, Colour& colour) {
  double c[3];
  if (!parseTriple(text, c)) return false;
  for (double v : c)
    if (v < 0 || v > 1) return false;
  colour = Colour{static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
  return true;
}

// Always returns false, so that a check can end in `return ok || refuse(message, ...)`, setting
// the message and failing in one expression.
bool refuse(std::string& message, std::string text) {
  message = std::move(text);
  return false;
}

std::string lower(std::string s) {
  // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Rounds to the nearest mebibyte by adding half of one before the integer division. For example
// 1,572,864 bytes gives (1572864 + 524288) / 1048576 = 2 MB, and anything under 524,288 bytes
// shows as "0 MB".
std::string megabytes(unsigned long long bytes) { return std::to_string((bytes + 512 * 1024) / (1024 * 1024)) + " MB"; }

std::string counted(long long n, const char* one, const char* many) {
  // Only exactly 1 takes the singular, so 0 reads "0 triangles".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Three significant digits, large numbers without an exponent (2000, not 2e+03).
std::string number(double v) {
  char text[40];
  // %.3g gives "2e+03" for 2000 and "1.23e+05" for 123456. The second snprintf reads that already
  // rounded text back with strtod and prints it in full ("2000", "123000"). Values below 1 keep
  // their exponent, so 1e-05 stays as it is.
  std::snprintf(text, sizeof text, "%.3g", v);
  if (std::strchr(text, 'e') && std::fabs(v) >= 1 && std::fabs(v) < 1e15)
    std::snprintf(text, sizeof text, "%.0f", std::strtod(text, nullptr));
  return text;
}

} // namespace

std::string sizeWarning(const OrnMesh& mesh, double scale, const char* scaleOption) {
  // A surface with no vertices is never warned about here; the empty box's bounds would give no
  // meaningful size.
  if (mesh.vertexCount <= 0) return "";
  double size = 0;
  // The size is the longest side of the bounding box. Because it starts at 0, a side that is NaN
  // or negative never raises it.
  for (int a = 0; a < 3; ++a) size = std::max(size, static_cast<double>(mesh.boundsMax[a]) - mesh.boundsMin[a]);
  if (size >= 1 && size <= 1000) return "";
  // A zero size cannot be brought into 1..1000 by any power of 1000, so it gets its own message.
  if (!(size > 0))
    return "every vertex of the surface lies at one point, so it has no size; the viewer shows nothing";
  // Steps the factor by powers of 1000 until size * factor lies in 1..1000. For example, a
  // 0.05-unit surface gets factor 1000 and shows as 50 mm; a 5000-unit surface gets factor 0.001
  // and shows as 5 mm.
  double factor = 1;
  while (size * factor < 1) factor *= 1000;
  while (size * factor > 1000) factor /= 1000;
  // A unit is named only when no scale was given (scale 1) and one step of 1000 was enough: ×1000
  // reads the file as metres, ×0.001 as micrometres. Any other case just states the scale.
  const char* unit = scale != 1 ? nullptr : factor == 1000 ? "metres" : factor == 0.001 ? "micrometres" : nullptr;
  // The suggested scale is scale * factor, a replacement for the scale already given rather than
  // an extra one. With --scale 10 and factor 1000, for example, it suggests "--scale 10000".
  const std::string result = std::string(scaleOption) + " " + number(scale * factor) + " makes it " +
                             number(size * factor) + " mm across";
  return "the surface is " + number(size) + " units across, and the viewer's unit is the millimetre: " +
         (unit ? std::string("if the file is in ") + unit + ", " + result : result);
}

// `kept` chooses between reporting the winding as kept or as turned. `mentionOption` adds the hint
// about --keep-winding, which only this program offers; the teaching-set builder passes false.
std::string windingNote(const TurnedInput& turned, bool kept, bool mentionOption) {
  const std::string what = "closed and wound inside out (signed volume " + number(turned.signedVolume) +
                           " cubic units), so its colours would show only inside: ";
  if (kept) return what + "kept as it is (--keep-winding)";
  return what + "turned the right way out" + (mentionOption ? " (--keep-winding keeps it as it is)" : "");
}

std::string ornConvertHelp() {
  return R"(Usage: orn-convert INPUT... -o OUTPUT [options]

Converts mesh files into one surface for the viewer: OUTPUT.orn (the viewer's
binary surface, "Load .orn file") or OUTPUT.wrl (the VRML layout that
"Open a single .wrl file" reads).

Inputs: every mesh format that assimp reads (STL, OBJ with its MTL, PLY, OFF,
glTF/GLB, 3MF, X3D, COLLADA and more), and VRML 1.0 / 2.0 (also gzipped) and
Open Inventor files. Faces are triangulated and the scene's transforms
applied; corners at the same position share one vertex unless their faces
meet at a hard edge (see --crease). Each input, or each material or colour
inside it, becomes one colour group (at most 49). The viewer's unit is the
millimetre: a surface less than 1 or more than 1000 units across is
converted all the same, with a warning that suggests a --scale.

Options:
  -o, --output FILE      the surface to write (.orn or .wrl)
  --colour R,G,B         one colour (0..1 each) for each input instead of its
                         own; give it once for all inputs or once per input
  --scale S              multiply every coordinate by S (units: 1000 turns
                         metres into millimetres)
  --translate X,Y,Z      then move every vertex by X,Y,Z
  --name NAME            the surface's name in a .wrl file (DEF NAME); an
                         .orn file holds no name
  --crease DEGREES       faces meeting at this angle or more keep a hard
                         edge between them (default 60; 180 smooths every
                         edge but between faces lying back to back; 0
                         shades every face flat)
  --keep-winding         keep a closed input that is wound inside out (its
                         signed volume negative) as it is; without it such
                         an input is turned the right way out, and said so
  -q, --quiet            print nothing but errors
  -h, --help             this text
  --version              the program's version

Examples:
  orn-convert cochlea.stl -o cochlea.orn
  orn-convert scala_tympani.ply scala_vestibuli.ply -o scalae.orn \
      --colour 0.2,0.4,0.9 --colour 0.9,0.3,0.3
  orn-convert part.wrl.gz --scale=1000 --translate=0,0,-5 -o part.wrl --name Part

Notes and warnings go to stderr and leave the exit status alone. Exit
status: 0 done, 1 an input or the output refused (one line on stderr naming
the file and the fault; nothing is written), 2 wrong usage.
)";
}

OutputFormat outputFormatOf(const std::string& path) {
  // Matches on a lower-cased copy, so "Ear.ORN" is .orn output.
  const std::string name = lower(path);
  auto ends = [&](const char* e) {
    const size_t n = std::char_traits<char>::length(e);
    // The strict `>` treats a name that is nothing but the extension, such as ".orn", as Unknown.
    return name.size() > n && name.compare(name.size() - n, n, e) == 0;
  };
  if (ends(".orn")) return OutputFormat::Orn;
  if (ends(".wrl")) return OutputFormat::Wrl;
  return OutputFormat::Unknown;
}

ParseResult parseOrnConvertArguments(int argc, const char* const* argv, OrnConvertOptions& options,
                                     std::string& error) {
  // Resets every option first, so a second call starts from the defaults rather than from the
  // previous call's values.
  options = OrnConvertOptions{};
  // Each check refuses an absent value as it refuses an empty one.
  const std::vector<Option> table = {
      quietOption(options.quiet),
      outputOption(options.output, "-o needs the output file", "only one output file"),
      {{"--colour", "--color"}, true,
       [&](const std::string& name, const std::string& value, std::string& message) {
         Colour colour;
         if (!colourFrom(value, colour))
           return refuse(message, name + " takes R,G,B with each number 0..1, as in 0.9,0.3,0.3");
         // --colour may be repeated. Each occurrence appends one colour, and the count is checked
         // against the inputs only after every argument has been read.
         options.colours.push_back(colour);
         return true;
       }},
      {{"--scale"}, true,
       [&](const std::string&, const std::string& value, std::string& message) {
         // Refused when the number does not parse or is 0; by p' = scale * p + translate a zero
         // scale would put every vertex at the translate point.
         return (parseNumber(value, options.placement.scale) && options.placement.scale != 0) ||
                refuse(message, "--scale takes a number other than 0");
       },
       true},
      {{"--translate"}, true,
       [&](const std::string&, const std::string& value, std::string& message) {
         return parseTriple(value, options.placement.translate) || refuse(message, "--translate takes X,Y,Z");
       },
       true},
      {{"--crease"}, true,
       [&](const std::string&, const std::string& value, std::string& message) {
         double degrees = 0;
         // The inclusive range 0..180 is the one SurfaceOptions.creaseDegrees allows; 0 and 180
         // are both accepted.
         if (!parseNumber(value, degrees) || degrees < 0 || degrees > 180)
           return refuse(message, "--crease takes an angle in degrees from 0 to 180");
         options.surface.creaseDegrees = degrees;
         return true;
       },
       true},
      {{"--keep-winding"}, false,
       [&](const std::string&, const std::string&, std::string&) {
         options.surface.keepWinding = true;
         return true;
       }},
      {{"--name"}, true,
       [&](const std::string&, const std::string& value, std::string& message) {
         if (!isVrmlSubsetName(value))
           return refuse(message,
                         "--name takes a name of letters, digits and _ (at most 64, not starting with a digit)");
         // The name is used only by writeVrmlSubset; an .orn output ignores it.
         options.name = value;
         return true;
       }},
  };
  // Every argument that is not an option lands in options.inputs, in the order given, which is the
  // order the colours pair with.
  const ParseResult read = readOptions(argc, argv, table, AbsentValue::AsEmpty, options.inputs, error);
  if (read != ParseResult::Run) return read;
  if (options.inputs.empty()) {
    error = "no input file";
    return ParseResult::Usage;
  }
  if (options.output.empty()) {
    error = "no output file (-o OUTPUT.orn or -o OUTPUT.wrl)";
    return ParseResult::Usage;
  }
  if (outputFormatOf(options.output) == OutputFormat::Unknown) {
    error = "the output must end in .orn or .wrl: " + options.output;
    return ParseResult::Usage;
  }
  // A single colour applies to every input; otherwise there must be one per input. For example,
  // two colours for three inputs are refused with "--colour is given 2 times for 3 inputs".
  if (options.colours.size() > 1 && options.colours.size() != options.inputs.size()) {
    error = "--colour is given " + std::to_string(options.colours.size()) + " times for " +
            counted(static_cast<long long>(options.inputs.size()), "input", "inputs") +
            ": give it once, or once per input";
    return ParseResult::Usage;
  }
  return ParseResult::Run;
}

bool convertInputs(const OrnConvertOptions& options, OrnMesh& mesh, std::string& file, std::string& error,
                   std::FILE* progressStream, std::vector<std::string>* notes) {
  // One assembly gathers every input. Input i is passed as the input number, so each file's colour
  // groups stay apart, and TurnedInput.input indexes back into options.inputs.
  MeshAssembly assembly(options.placement, options.surface);
  for (size_t i = 0; i < options.inputs.size(); ++i) {
    const std::string& path = options.inputs[i];
    InputOptions input;
    if (!options.colours.empty()) {
      input.hasColour = true;
      // With exactly one colour every input uses index 0; otherwise input i takes colour i, a
      // pairing that parsing has already checked.
      input.colour = options.colours[options.colours.size() == 1 ? 0 : i];
    }
    struct stat info {};
    // If stat fails, `info` stays zeroed: the file counts as not large and its size prints as "0
    // MB".
    const bool large = ::stat(path.c_str(), &info) == 0 && static_cast<unsigned long long>(info.st_size) > kProgressBytes;
    ProgressLine line(progressStream, large && !options.quiet);
    // Captures `line` and `path` by reference, so the callback is valid only during this input's
    // import. line.finish() ends the progress line first, so the note starts on a fresh line.
    input.note = [&](const std::string& text) {
      if (options.quiet) return;
      line.finish(); // the note on a line of its own
      std::fprintf(progressStream ? progressStream : stderr, "%s: %s: %s\n", kProgram, path.c_str(), text.c_str());
    };
    const std::string what = std::string(kProgram) + ": reading " + path + " (" +
                             megabytes(static_cast<unsigned long long>(info.st_size)) + ")";
    line.show(what + "...");
    ReadProgress progress;
    // Only large files report progress. `part` is a fraction that the int cast truncates to whole
    // percent, so 0.999 shows as 99%.
    if (large) progress = [&](double part) { line.show(what + ": " + std::to_string(static_cast<int>(part * 100)) + "%"); };
    // Stops at the first input that fails, naming it in `file`; `mesh` is left unassigned in that
    // case.
    if (!importMeshFile(path, static_cast<int>(i), input, assembly, error, progress)) {
      file = path;
      return false;
    }
    line.show(what + ": done, " + counted(static_cast<long long>(assembly.triangleCount()), "triangle", "triangles") +
              " so far");
  }
  std::vector<TurnedInput> turned;
  // finish() empties the assembly and lists in `turned` the inputs it found closed and wound
  // inside out. keepWinding is passed on to windingNote so that the note says whether the input
  // was kept or turned.
  mesh = assembly.finish(&turned);
  if (notes) {
    for (const TurnedInput& t : turned)
      notes->push_back(options.inputs[static_cast<size_t>(t.input)] + ": " + windingNote(t, options.surface.keepWinding, true));
    // The size is judged after the placement, and the suggested scale builds on the scale already
    // given.
    const std::string size = sizeWarning(mesh, options.placement.scale, "--scale");
    if (!size.empty()) notes->push_back("warning: " + size);
  }
  return true;
}

bool writeConvertedSurface(const OrnConvertOptions& options, const OrnMesh& mesh, std::string& error) {
  // Parsing has already refused any other extension, so everything that is not .wrl is written as
  // .orn.
  if (outputFormatOf(options.output) == OutputFormat::Wrl)
    return writeVrmlSubset(mesh, options.name, options.output.c_str(), error);
  return writeOrn(mesh, options.output.c_str(), error);
}

int runOrnConvert(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  OrnConvertOptions options;
  std::string error;
  // A non-negative answer means the program ends here (help, version or wrong usage); a negative
  // one means run.
  const int answered = answerArguments(parseOrnConvertArguments(argc, argv, options, error), kProgram, ornConvertHelp(), error, out, err);
  if (answered >= 0) return answered;
  OrnMesh mesh;
  std::string file;
  // `file` is set only when convertInputs returns false, so if an exception is thrown its message
  // names the output instead.
  try {
    std::vector<std::string> notes;
    if (!convertInputs(options, mesh, file, error, err, &notes)) {
      std::fprintf(err, "%s: %s: %s\n", kProgram, file.c_str(), error.c_str());
      return kExitRefused;
    }
    // Notes are printed only after every input converted, before the write that might still fail.
    if (!options.quiet)
      for (const std::string& note : notes) std::fprintf(err, "%s: %s\n", kProgram, note.c_str());
    if (!writeConvertedSurface(options, mesh, error)) {
      std::fprintf(err, "%s: %s: %s\n", kProgram, options.output.c_str(), error.c_str());
      return kExitRefused;
    }
  } catch (const std::exception& e) { // out of memory, above all
    std::fprintf(err, "%s: %s: cannot be converted: %s\n", kProgram,
                 file.empty() ? options.output.c_str() : file.c_str(), e.what());
    return kExitRefused;
  }
  if (!options.quiet) {
    // The last group is the whole-surface group, so it is excluded from the colour groups. Its
    // triangle count, triangleCounts.back(), is the total.
    const int groups = mesh.groupCount - 1;
    std::fprintf(out, "%s: wrote %s: %s, %s, %s\n", kProgram, options.output.c_str(),
                 counted(mesh.vertexCount, "vertex", "vertices").c_str(),
                 counted(mesh.triangleCounts.back(), "triangle", "triangles").c_str(),
                 counted(groups, "colour group", "colour groups").c_str());
  }
  return kExitDone;
}

} // namespace convert
