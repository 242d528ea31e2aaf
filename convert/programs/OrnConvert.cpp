#include "OrnConvert.h"

#include "CommandLine.h"
#include "MeshImport.h"
#include "VrmlSubsetWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <exception>

namespace convert {

using namespace cli;

namespace {

constexpr const char* kProgram = "orn-convert";

bool colourFrom(const std::string& text, Colour& colour) {
  double c[3];
  if (!parseTriple(text, c)) return false;
  for (double v : c)
    if (v < 0 || v > 1) return false;
  colour = Colour{static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
  return true;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string megabytes(unsigned long long bytes) { return std::to_string((bytes + 512 * 1024) / (1024 * 1024)) + " MB"; }

} // namespace

std::string ornConvertHelp() {
  return R"(Usage: orn-convert INPUT... -o OUTPUT [options]

Converts mesh files into one surface for the viewer: OUTPUT.orn (the viewer's
binary surface, "Load .orn file") or OUTPUT.wrl (the VRML layout that
"Open a single .wrl file" reads).

Inputs: every mesh format that assimp reads (STL, OBJ with its MTL, PLY, OFF,
glTF/GLB, 3MF, X3D, COLLADA and more), and VRML 1.0 / 2.0 (also gzipped) and
Open Inventor files. Faces are triangulated and the scene's transforms
applied; vertices at the same position are joined. Each input, or each
material or colour inside it, becomes one colour group (at most 49).

Options:
  -o, --output FILE      the surface to write (.orn or .wrl)
  --colour R,G,B         one colour (0..1 each) for each input instead of its
                         own; give it once for all inputs or once per input
  --scale S              multiply every coordinate by S (units: 1000 turns
                         metres into millimetres)
  --translate X,Y,Z      then move every vertex by X,Y,Z
  --name NAME            the surface's name in a .wrl file (DEF NAME); an
                         .orn file holds no name
  -q, --quiet            print nothing but errors
  -h, --help             this text
  --version              the program's version

Examples:
  orn-convert cochlea.stl -o cochlea.orn
  orn-convert scala_tympani.ply scala_vestibuli.ply -o scalae.orn \
      --colour 0.2,0.4,0.9 --colour 0.9,0.3,0.3
  orn-convert part.wrl.gz --scale=1000 --translate=0,0,-5 -o part.wrl --name Part

Exit status: 0 done, 1 an input or the output refused (one line on stderr
naming the file and the fault; nothing is written), 2 wrong usage.
)";
}

OutputFormat outputFormatOf(const std::string& path) {
  const std::string name = lower(path);
  auto ends = [&](const char* e) {
    const size_t n = std::char_traits<char>::length(e);
    return name.size() > n && name.compare(name.size() - n, n, e) == 0;
  };
  if (ends(".orn")) return OutputFormat::Orn;
  if (ends(".wrl")) return OutputFormat::Wrl;
  return OutputFormat::Unknown;
}

ParseResult parseOrnConvertArguments(int argc, const char* const* argv, OrnConvertOptions& options,
                                     std::string& error) {
  options = OrnConvertOptions{};
  ArgumentReader args(argc, argv);
  bool scaleGiven = false, translateGiven = false;
  std::string arg;
  ArgumentKind kind;
  while (args.next(arg, kind)) {
    if (kind == ArgumentKind::Input) {
      options.inputs.push_back(arg);
      continue;
    }
    if (kind == ArgumentKind::Help) return ParseResult::Help;
    if (kind == ArgumentKind::Version) return ParseResult::Version;
    std::string value;
    if (arg == "-q" || arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "-o" || arg == "--output") {
      if (!args.valueOnce(options.output, "-o needs the output file", "only one output file", error))
        return ParseResult::Usage;
    } else if (arg == "--colour" || arg == "--color") {
      Colour colour;
      if (!args.value(value) || !colourFrom(value, colour)) {
        error = arg + " takes R,G,B with each number 0..1, as in 0.9,0.3,0.3";
        return ParseResult::Usage;
      }
      options.colours.push_back(colour);
    } else if (arg == "--scale") {
      if (!args.value(value) || !parseNumber(value, options.placement.scale) || options.placement.scale == 0) {
        error = "--scale takes a number other than 0";
        return ParseResult::Usage;
      }
      if (scaleGiven) {
        error = "--scale is given twice";
        return ParseResult::Usage;
      }
      scaleGiven = true;
    } else if (arg == "--translate") {
      if (!args.value(value) || !parseTriple(value, options.placement.translate)) {
        error = "--translate takes X,Y,Z";
        return ParseResult::Usage;
      }
      if (translateGiven) {
        error = "--translate is given twice";
        return ParseResult::Usage;
      }
      translateGiven = true;
    } else if (arg == "--name") {
      if (!args.value(value) || !isVrmlSubsetName(value)) {
        error = "--name takes a name of letters, digits and _ (at most 64, not starting with a digit)";
        return ParseResult::Usage;
      }
      options.name = value;
    } else {
      error = "unknown option " + arg;
      return ParseResult::Usage;
    }
  }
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
  if (options.colours.size() > 1 && options.colours.size() != options.inputs.size()) {
    error = "--colour is given " + std::to_string(options.colours.size()) + " times for " +
            std::to_string(options.inputs.size()) + " inputs: give it once, or once per input";
    return ParseResult::Usage;
  }
  return ParseResult::Run;
}

bool convertInputs(const OrnConvertOptions& options, OrnMesh& mesh, std::string& file, std::string& error,
                   std::FILE* progressStream) {
  MeshAssembly assembly(options.placement);
  for (size_t i = 0; i < options.inputs.size(); ++i) {
    const std::string& path = options.inputs[i];
    InputOptions input;
    if (!options.colours.empty()) {
      input.hasColour = true;
      input.colour = options.colours[options.colours.size() == 1 ? 0 : i];
    }
    struct stat info {};
    const bool large = ::stat(path.c_str(), &info) == 0 && static_cast<unsigned long long>(info.st_size) > kProgressBytes;
    ProgressLine line(progressStream, large && !options.quiet);
    input.note = [&](const std::string& text) {
      if (options.quiet) return;
      line.finish(); // the note on a line of its own
      std::fprintf(progressStream ? progressStream : stderr, "%s: %s: %s\n", kProgram, path.c_str(), text.c_str());
    };
    const std::string what = std::string(kProgram) + ": reading " + path + " (" +
                             megabytes(static_cast<unsigned long long>(info.st_size)) + ")";
    line.show(what + "...");
    ReadProgress progress;
    if (large) progress = [&](double part) { line.show(what + ": " + std::to_string(static_cast<int>(part * 100)) + "%"); };
    if (!importMeshFile(path, static_cast<int>(i), input, assembly, error, progress)) {
      file = path;
      return false;
    }
    line.show(what + ": done, " + std::to_string(assembly.triangleCount()) + " triangles so far");
  }
  mesh = assembly.finish();
  return true;
}

bool writeConvertedSurface(const OrnConvertOptions& options, const OrnMesh& mesh, std::string& error) {
  if (outputFormatOf(options.output) == OutputFormat::Wrl)
    return writeVrmlSubset(mesh, options.name, options.output.c_str(), error);
  return writeOrn(mesh, options.output.c_str(), error);
}

int runOrnConvert(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  OrnConvertOptions options;
  std::string error;
  const int answered = answerArguments(parseOrnConvertArguments(argc, argv, options, error), kProgram, ornConvertHelp(), error, out, err);
  if (answered >= 0) return answered;
  OrnMesh mesh;
  std::string file;
  try {
    if (!convertInputs(options, mesh, file, error, err)) {
      std::fprintf(err, "%s: %s: %s\n", kProgram, file.c_str(), error.c_str());
      return kExitRefused;
    }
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
    const int groups = mesh.groupCount - 1;
    std::fprintf(out, "%s: wrote %s: %d vertices, %d triangles, %d colour group%s\n", kProgram,
                 options.output.c_str(), mesh.vertexCount, mesh.triangleCounts.back(), groups,
                 groups == 1 ? "" : "s");
  }
  return kExitDone;
}

} // namespace convert
