/*
 * Turns orn-share's argv into ShareOptions. parseArguments builds a table of cli::Option entries
 * whose callbacks fill the options, then lets cli::readOptions walk the arguments and collect the
 * bare ones as inputs. After that it requires at least one input and an output. setOutput decides
 * from the file ending, through outputKindOf, whether a page or a .glb is wanted, so kind is set
 * whenever output is. --background, --hide and --opacity go to render's parsers, and helpText is
 * the text printed for --help.
 */
#include "ShareOptions.h"

#include <cctype>
#include <functional>
#include <sstream>

namespace share {

namespace {

// Returns the last `count` characters lower-cased, or an empty string when the name is shorter.
// For example, ("Ear.HTML", 5) gives ".html" and ("x", 4) gives "".
std::string lowerEnd(const std::string& name, size_t count) {
  std::string end = name.size() >= count ? name.substr(name.size() - count) : std::string();
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end;
}

// An empty name is refused first. outputKindOf writes kind only on success, so a name with a bad
// ending leaves both kind and output as they were.
bool setOutput(const std::string& text, ShareOptions& options, std::string& message) {
  if (text.empty()) {
    message = "--output: empty file name";
    return false;
  }
  if (!outputKindOf(text, options.kind)) {
    message = "--output " + text + ": a page is written as .html and surfaces as .glb; give a name ending in one";
    return false;
  }
  options.output = text;
  return true;
}

// titleGiven lets an explicit title override the default in titleOf. Because empty text is
// refused, a given title is never empty.
bool setTitle(const std::string& text, ShareOptions& options, std::string& message) {
  if (text.empty()) {
    message = "--title: empty title";
    return false;
  }
  options.title = text;
  options.titleGiven = true;
  return true;
}

} // namespace

// ".html" is compared at length 5 and ".htm" at length 4. For example, "page.HTM" gives Page,
// "ear.Glb" gives Glb, and "scene.glb.txt" gives false with kind untouched.
bool outputKindOf(const std::string& name, OutputKind& kind) {
  if (lowerEnd(name, 5) == ".html" || lowerEnd(name, 4) == ".htm") {
    kind = OutputKind::Page;
    return true;
  }
  if (lowerEnd(name, 4) == ".glb") {
    kind = OutputKind::Glb;
    return true;
  }
  return false;
}

cli::ParseResult parseArguments(int argc, const char* const* argv, ShareOptions& options, std::string& message) {
  // Binds `options` once, so each table row only pairs an option name with the function that
  // applies its value.
  auto valueOption = [&options](const char* name, auto apply) {
    return cli::valueOption<ShareOptions>(name, options, apply);
  };
  cli::Option output = valueOption("--output", setOutput);
  output.names.push_back("-o");
  output.once = true;
  cli::Option title = valueOption("--title", setTitle);
  title.once = true;
  std::vector<cli::Option> table = {
      output,
      valueOption("--background", render::parseBackground),
      valueOption("--hide", render::addHidden),
      valueOption("--opacity", render::parseOpacityOption),
      title,
      {{"--compress"}, false,
       [&options](const std::string&, const std::string&, std::string&) {
         options.compress = true;
         return true;
       }},
  };
  // Bare arguments are collected into options.inputs. Any result other than Run, such as help,
  // version or usage, is handed back unchanged, so --help alone never reaches the checks below.
  const cli::ParseResult read =
      cli::readOptions(argc, argv, table, cli::AbsentValue::NeedsValue, options.inputs, message);
  if (read != cli::ParseResult::Run) return read;
  if (options.inputs.empty()) {
    message = "no input given: a teaching-model directory, .orn, .wrl or other mesh files, or a network file";
    return cli::ParseResult::Usage;
  }
  // setOutput refuses an empty name, so an empty output here means -o was never given.
  if (options.output.empty()) {
    message = "no output given: -o OUT.html or -o OUT.glb";
    return cli::ParseResult::Usage;
  }
  return cli::ParseResult::Run;
}

// The exit statuses listed here match those runShare and parseArguments return: 1 for a refusal, 2
// for wrong usage.
std::string helpText() {
  return "Usage: orn-share INPUT... -o OUT.html|OUT.glb [options]\n"
         "\n"
         "Writes surfaces for people and programs without the viewer:\n"
         "  OUT.html  one page that opens from disk in a web browser, with no network:\n"
         "            the scene at the viewer's home view, a panel with Show and\n"
         "            Transparency for each structure, and for a teaching model its\n"
         "            section planes; a presentation mode (button, key p, or an\n"
         "            address ending in #present)\n"
         "  OUT.glb   binary glTF 2.0 in metres, one node per surface, one material per\n"
         "            colour group, for other 3-D programs\n"
         "\n"
         "INPUT is one of:\n"
         "  DIRECTORY        a teaching-model directory (the twelve .orn surfaces and\n"
         "                   RW-sections.raw); it must be the only input, and its\n"
         "                   section volume goes into the page\n"
         "  FILE.orn FILE.wrl  surface files, in the order given\n"
         "  MESH             any mesh file that orn-convert reads (.obj, .stl, .ply,\n"
         "                   .fbx, .glb, .iv, .wrl.gz, ...)\n"
         "  FILE             any other file must be a network file (a path line and an\n"
         "                   opacity line per surface)\n"
         "\n"
         "Options:\n"
         "  -o, --output FILE      the page (.html, .htm) or surfaces (.glb) to write\n"
         "  --hide NAME            hide a surface (repeat for more); it is still written,\n"
         "                         and the page can show it again\n"
         "  --opacity NAME=V       opacity of a surface, 0 (invisible) to 1 (opaque)\n"
         "  --background B         the page's background: black (default), blue (the\n"
         "                         viewer's light blue), gradient or R,G,B from 0 to 255\n"
         "  --compress             quantize and compress the .glb's surfaces\n"
         "                         (KHR_mesh_quantization, EXT_meshopt_compression); the\n"
         "                         page always holds them so\n"
         "  --title TEXT           the page's and the root node's title (default: the\n"
         "                         teaching model's name or the input file names)\n"
         "  -h, --help             this text\n"
         "  --version              the version\n"
         "\n"
         "NAME is a surface's file name (bone.orn), that name without its extension\n"
         "(bone), or its teaching-panel label (\"Scala Media\"); case does not matter.\n"
         "\n"
         "Examples:\n"
         "  orn-share Durur_Ozuved -o ear.html\n"
         "  orn-share Durur_Ozuved -o ear.html --hide Bone --background gradient\n"
         "  orn-share Durur_Ozuved -o ear.glb\n"
         "  orn-share cochlea.wrl -o cochlea.glb --compress\n"
         "\n"
         "Exit status: 0 written; 1 an input or the output was refused (one line on\n"
         "stderr says why; no file is left behind); 2 wrong usage.\n";
}

} // namespace share
