/*
 * Parses orn-render's arguments into RenderOptions. A table pairs each option with a parser that
 * checks its value, writes the matching fields and, on a bad value, returns false with a one-line
 * message. cli::readOptions runs that table over argv and gathers the inputs. The checks that need
 * the whole command line come after it, because options may appear in any order. helpText builds
 * the usage text, taking the limits it prints from the same constants the parsers check against.
 */
#include "RenderOptions.h"

#include "TeachingSetLayout.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>

namespace render {

namespace {

// A whole field as a finite decimal number, read the same in every locale.
bool parseFloat(const std::string& text, float& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars does not accept a leading '+', so it is skipped here: "+1.5" reads as 1.5, and a
  // lone "+" leaves an empty range that fails.
  if (first != last && *first == '+') ++first;
  auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  // end == last refuses trailing text such as "1.5deg"; isfinite refuses "inf" and "nan", which
  // the general format accepts, and an overflowing value is refused through the error code.
  return error == std::errc() && end == last && first != last && std::isfinite(value);
}

bool parseSize(const std::string& text, RenderOptions& options, std::string& message) {
  // The first x or X splits the text: "800x600" gives 800 and 600, while "800x600x2" leaves
  // "600x2" for the height, which parseWholeInt refuses.
  const std::size_t x = text.find_first_of("xX");
  int w = 0, h = 0;
  if (x == std::string::npos || !parseWholeInt(text.substr(0, x), w) || !parseWholeInt(text.substr(x + 1), h)) {
    message = "--size " + text + ": expected WIDTHxHEIGHT in pixels, such as 800x600";
    return false;
  }
  if (w < 1 || h < 1) {
    message = "--size " + text + ": width and height must be at least 1";
    return false;
  }
  // Each side is checked on its own, so 8193x10 is refused even though its area is small.
  if (w > kMaxPictureSide || h > kMaxPictureSide) {
    message = "--size " + text + ": over the limit of " + std::to_string(kMaxPictureSide) + "x" +
              std::to_string(kMaxPictureSide) + " pixels";
    return false;
  }
  options.width = w;
  options.height = h;
  return true;
}

bool parseView(const std::string& text, RenderOptions& options, std::string& message) {
  // splitFields keeps empty fields, so "90," gives two parts, and the empty second part fails
  // parseFloat.
  const std::vector<std::string> parts = splitFields(text);
  float zoom = 1;
  if ((parts.size() != 2 && parts.size() != 3) || !parseFloat(parts[0], options.azimuth) ||
      !parseFloat(parts[1], options.elevation) || (parts.size() == 3 && !parseFloat(parts[2], zoom))) {
    message = "--view " + text + ": expected AZIMUTH,ELEVATION[,ZOOM] in degrees, such as 90,20 or 0,0,2";
    return false;
  }
  // Refuses zero and negative zooms; NaN cannot reach here because parseFloat already refuses it.
  if (!(zoom > 0)) {
    message = "--view " + text + ": the zoom must be greater than 0";
    return false;
  }
  options.zoom = zoom;
  return true;
}

// The viewer's Sections panel names its rows by plane, not by the axis each
// drives: "X Plane" moves along the volume's z axis, "Y Plane" along x and
// "Z Plane" along y, and each counter shows the section number from 1.
struct SectionRow {
  const char* name;
  int axis;
};
constexpr SectionRow kSectionRows[3] = {{"X Plane", 2}, {"Y Plane", 0}, {"Z Plane", 1}};

bool parseSections(const std::string& text, RenderOptions& options, std::string& message) {
  const std::vector<std::string> parts = splitFields(text);
  if (parts.size() != 3) {
    message = "--sections " + text + ": expected X,Y,Z section numbers, '-' for a plane left out";
    return false;
  }
  // Indexed by axis, not by field: -1 marks a plane left out until the field that drives it is
  // read.
  int chosen[3] = {-1, -1, -1};
  bool any = false;
  for (int row = 0; row < 3; ++row) {
    if (parts[row] == "-") continue;
    const int axis = kSectionRows[row].axis;
    // The bound is the section count along the axis that the row drives, so each field has its own
    // range.
    const int last = teaching_set::kSectionDims[axis];
    int number = 0;
    if (!parseWholeInt(parts[row], number) || number < 1 || number > last) {
      message = "--sections " + text + ": the " + kSectionRows[row].name + " section must be '-' or 1 to " +
                std::to_string(last);
      return false;
    }
    // For "50,-,-", row 0 ("X Plane") drives axis 2, so chosen becomes {-1, -1, 49}.
    chosen[axis] = number - 1;
    any = true;
  }
  if (!any) {
    message = "--sections " + text + ": no plane chosen";
    return false;
  }
  // Copied only after all three fields pass, so a refused value leaves options.sections as it was.
  for (int a = 0; a < 3; ++a) options.sections[a] = chosen[a];
  options.sectionsGiven = true;
  return true;
}

bool parseTurntable(const std::string& text, RenderOptions& options, std::string& message) {
  int count = 0;
  // A count of 0 is refused here, although 0 in RenderOptions means a single picture.
  if (!parseWholeInt(text, count) || count < 1 || count > kMaxTurntablePictures) {
    message = "--turntable " + text + ": expected a number of pictures from 1 to " +
              std::to_string(kMaxTurntablePictures);
    return false;
  }
  options.turntable = count;
  return true;
}

bool setOutput(const std::string& text, RenderOptions& options, std::string& message) {
  if (text.empty()) {
    message = "--output: empty file name";
    return false;
  }
  // Pictures are PNG data: another ending (x.jpg) would name them falsely.
  if (!endsWithPng(text)) {
    message = "--output " + text + ": pictures are written as PNG; give a name ending in .png";
    return false;
  }
  options.output = text;
  return true;
}

} // namespace

bool endsWithPng(const std::string& name) {
  // A name shorter than four characters cannot hold ".png"; the name ".png" itself passes.
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".png";
}

cli::ParseResult parseArguments(int argc, const char* const* argv, RenderOptions& options,
                                std::string& message) {
  using cli::ParseResult;
  // Each option that takes a value, and what it does with it.
  // (--background, --hide and --opacity are the ones orn-share takes too.)
  auto valueOption = [&options](const char* name, auto apply) {
    return cli::valueOption<RenderOptions>(name, options, apply);
  };
  std::vector<cli::Option> table = {
      valueOption("--output", setOutput),           valueOption("--size", parseSize),
      valueOption("--view", parseView),             valueOption("--background", parseBackground),
      valueOption("--sections", parseSections),     valueOption("--hide", addHidden),
      valueOption("--opacity", parseOpacityOption), valueOption("--turntable", parseTurntable),
      {{"--clip"}, false,
       [&options](const std::string&, const std::string&, std::string&) {
         // --clip takes no value, so it only sets the flag; its pairing with --sections is checked
         // after all options are read, since --sections may come later on the line.
         options.clip = true;
         return true;
       }},
  };
  // This relies on --output staying the first entry of the table.
  table.front().names.push_back("-o");
  const ParseResult read =
      cli::readOptions(argc, argv, table, cli::AbsentValue::NeedsValue, options.inputs, message);
  // Any result other than Run goes straight back to the caller, before the checks below.
  if (read != ParseResult::Run) return read;

  if (options.inputs.empty()) {
    message = "no input given: a teaching-model directory, .orn, .wrl or other mesh files, or a network file";
    return cli::ParseResult::Usage;
  }
  if (options.output.empty()) {
    message = "no output given: -o OUT.png";
    return cli::ParseResult::Usage;
  }
  // This check has to follow readOptions, because --clip may come before --sections on the command
  // line.
  if (options.clip && !options.sectionsGiven) {
    message = "--clip cuts at the section planes: give them with --sections";
    return cli::ParseResult::Usage;
  }
  return cli::ParseResult::Run;
}

std::string helpText() {
  std::ostringstream out;
  // The section ranges are printed in kSectionRows order, so they line up with the X,Y,Z fields
  // that parseSections reads.
  out << "Usage: orn-render INPUT... -o OUT.png [options]\n"
         "\n"
         "Draws surfaces offscreen, with no display, as the viewer shows them (lighting,\n"
         "blending, background, section planes and cuts), and writes the picture as a\n"
         "PNG file. Its scale bar is made for pictures: a round length that fits the\n"
         "picture, labelled in letters that grow with it, in mm for the teaching model\n"
         "and in the files' own units otherwise.\n"
         "\n"
         "INPUT is one of:\n"
         "  DIRECTORY        a teaching-model directory (the twelve .orn surfaces and\n"
         "                   RW-sections.raw), shown with the viewer's opacities and a\n"
         "                   scale bar in mm; it must be the only input\n"
         "  FILE.orn FILE.wrl  surface files, drawn in the order given; a .wrl the\n"
         "                   viewer does not open is read as orn-convert reads it\n"
         "  MESH             any mesh file that orn-convert reads (.obj, .stl, .ply,\n"
         "                   .fbx, .glb, .iv, .wrl.gz, ...), as orn-convert\n"
         "                   would convert it: one surface, its materials as colours\n"
         "  FILE             any other file must be a network file (a path line and an\n"
         "                   opacity line per surface; every surface is read as VRML)\n"
         "\n"
         "Options:\n"
         "  -o, --output FILE.png  the PNG to write (required; other endings are refused)\n"
         "  --size WxH             picture size in pixels, each side 1 to "
      << kMaxPictureSide << " (default " << kDefaultPictureSide << "x" << kDefaultPictureSide
      << ")\n"
         "  --view AZ,EL[,ZOOM]    from the viewer's home view, walk AZ degrees to the right\n"
         "                         around the scene, then EL degrees up; ZOOM 2 comes twice\n"
         "                         as near (default 0,0,1)\n"
         "  --background B         black (default), blue (the viewer's light blue),\n"
         "                         gradient (the viewer's blue gradient, filling pictures\n"
         "                         of any shape) or R,G,B from 0 to 255\n"
         "  --sections X,Y,Z       show the section planes that the viewer's Sections\n"
         "                         panel calls X Plane, Y Plane and Z Plane, at these\n"
         "                         section numbers (the panel's Section #: 1 to "
      << teaching_set::kSectionDims[kSectionRows[0].axis] << ", 1 to "
      << teaching_set::kSectionDims[kSectionRows[1].axis] << ",\n"
         "                         1 to "
      << teaching_set::kSectionDims[kSectionRows[2].axis]
      << "); '-' leaves a plane out. The viewer shows\n"
         "                         the X Plane at 50 first: --sections 50,-,-.\n"
         "                         Teaching-model directory only\n"
         "  --clip                 cut the scene at every shown plane, keeping the part\n"
         "                         at or above the plane's position along its axis\n"
         "  --hide NAME            hide a surface (repeat for more)\n"
         "  --opacity NAME=V       opacity of a surface, 0 (invisible) to 1 (opaque)\n"
         "  --turntable N          N pictures around the vertical axis, N from 1 to "
      << kMaxTurntablePictures
      << ",\n"
         "                         written as OUT-000.png, OUT-001.png, ...\n"
         "  -h, --help             this text\n"
         "  --version              the version\n"
         "\n"
         "NAME is a surface's file name (bone.orn), that name without its extension\n"
         "(bone), or its teaching-panel label (\"Scala Media\"); case does not matter.\n"
         "\n"
         "Examples:\n"
         "  orn-render Durur_Ozuved -o ear.png\n"
         "  orn-render Durur_Ozuved -o side.png --view 90,0 --size 1600x1200\n"
         "  orn-render Durur_Ozuved -o cut.png --sections 50,-,- --clip --background gradient\n"
         "  orn-render Durur_Ozuved -o spin.png --turntable 36 --hide Bone\n"
         "  orn-render cochlea.wrl -o cochlea.png --opacity cochlea=0.5 --background 255,255,255\n"
         "  orn-render cochlea.obj -o cochlea.png\n"
         "\n"
         "Exit status: 0 written; 1 an input or the output was refused (one line on\n"
         "stderr says why; no picture is left behind); 2 wrong usage.\n";
  return out.str();
}

} // namespace render
