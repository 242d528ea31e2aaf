// orn-share as a user runs it: the page's three elements and what they hold,
// and bad input refused as orn-render refuses it, with no file left behind.
#include "GlbReading.h"
#include "ShareRun.h"
#include "TeachingSetLayout.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using nlohmann::json;
using sharetest::ProgramRun;
using sharetest::runProgram;
using sharetest::runShare;
using testsupport::readFile;

// The one-surface fixture, used both as a plain input and inside the bad network file.
const std::string kSmallWrl = std::string(VIEWER_SOURCE_DIR) + "/tests/models_vrml/fixtures/small_surface.wrl";

// Standard base64 with padding; anything else (line breaks, URL alphabet)
// throws.
std::string fromBase64(const std::string& text) {
  // A character's index in this alphabet is its 6-bit value. '=' is not in it, so it gets past
  // only through the padding branch.
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Unpadded or line-wrapped text fails here, before any decoding.
  if (text.size() % 4) throw std::runtime_error("base64 length not a multiple of 4");
  std::string out;
  // Each group of four characters fills 24 bits of v, high bits first.
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t v = 0;
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // '=' counts as padding only in the last group and only as its third or fourth character. It
      // still shifts v so the real bytes stay in the top 16 or 8 bits.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        ++pad;
        v <<= 6;
        continue;
      }
      const size_t at = kAlphabet.find(c);
      // A real character after a pad, or any character outside the alphabet, throws.
      if (at == std::string::npos || pad) throw std::runtime_error("not base64");
      v = (v << 6) | uint32_t(at);
    }
    // For "TWE=", v = 19*2^18 + 22*2^12 + 4*2^6 = 5071104. So v>>16 is 77 ('M'), and the low byte
    // of v>>8 is 97 ('a'). One pad drops the third byte, and char() keeps only the low 8 bits.
    out.push_back(char(v >> 16));
    if (pad < 2) out.push_back(char(v >> 8));
    if (pad < 1) out.push_back(char(v));
  }
  return out;
}

// attributes is the opening tag from "<script" up to, but not including, '>'. body is the text
// between '>' and "</script>".
struct Element {
  std::string attributes, body;
};

// Every <script ...id="ID"...>BODY</script> of the page.
std::vector<Element> elementsWithId(const std::string& page, const std::string& id) {
  // Scans tags in page order. The id must match exactly between its quotes, so "orn-scene" does
  // not match a longer id.
  std::vector<Element> out;
  size_t at = 0;
  while ((at = page.find("<script", at)) != std::string::npos) {
    const size_t close = page.find('>', at);
    // The body ends at the first "</script>" after the tag, so a body holding that text would be
    // cut short there.
    const size_t end = page.find("</script>", close);
    // An unclosed tag or element stops the scan; elements found so far are kept.
    if (close == std::string::npos || end == std::string::npos) break;
    const std::string attributes = page.substr(at, close - at);
    if (attributes.find("id=\"" + id + "\"") != std::string::npos) out.push_back({attributes, page.substr(close + 1, end - close - 1)});
    // Scanning resumes at the closing tag, so "<script" text inside a body is never taken as a
    // tag.
    at = end;
  }
  return out;
}

// Decompresses into a buffer of exactly size bytes; data that needs more room, or is not zlib,
// throws. A shorter result is trimmed to its real length, and the caller's comparison then fails.
std::string inflate(const std::string& packed, size_t size) {
  std::string out(size, '\0');
  uLongf length = size;
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(packed.data()),
                 packed.size()) != Z_OK)
    throw std::runtime_error("not zlib data of that size");
  out.resize(length);
  return out;
}

class ShareCommand : public ::testing::Test {
protected:
  testsupport::TempDir scratch_{"share_command"};
};

TEST_F(ShareCommand, TeachingSetPageHoldsSceneSurfacesAndVolume) {
  const std::string dir = TEACHING_MODEL_DIR;
  const std::string page = scratch_.file("ear.html"), glb = scratch_.file("ear.glb");
  // The page run hides Bone and asks for the gradient background; it must print nothing on either
  // stream.
  ProgramRun run = runShare({dir, "-o", page, "--hide", "Bone", "--background", "gradient"}, scratch_);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err + run.out, "");
  // A separate compressed .glb run with the same --hide gives the bytes the page's surfaces
  // element must hold in base64.
  run = runShare({dir, "-o", glb, "--compress", "--hide", "Bone"}, scratch_);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string html = readFile(page);

  // No placeholder comment may survive in the written page.
  EXPECT_EQ(html.find("<!--ORN-SCENE-->"), std::string::npos);
  EXPECT_EQ(html.find("<!--ORN-VOLUME-->"), std::string::npos);
  // The volume comes after the page's script, so the first frame need not
  // wait for the browser to read it; the scene and surfaces before it.
  const size_t script = html.find("<script>");
  ASSERT_NE(script, std::string::npos);
  EXPECT_LT(html.find("id=\"orn-surfaces\""), script);
  EXPECT_GT(html.find("id=\"orn-volume\""), script);
  EXPECT_NE(html.find("<title>Durur Ozuved teaching model</title>"), std::string::npos);
  // Each of the three elements must appear exactly once, with its type.
  const auto scene = elementsWithId(html, "orn-scene"), surfaces = elementsWithId(html, "orn-surfaces"),
             volume = elementsWithId(html, "orn-volume");
  ASSERT_EQ(scene.size(), 1u);
  ASSERT_EQ(surfaces.size(), 1u);
  ASSERT_EQ(volume.size(), 1u);
  EXPECT_NE(scene[0].attributes.find("type=\"application/json\""), std::string::npos);
  EXPECT_NE(surfaces[0].attributes.find("type=\"application/octet-stream\""), std::string::npos);
  EXPECT_NE(volume[0].attributes.find("type=\"application/octet-stream\""), std::string::npos);
  // The scene description comes before the page's own script reads it.
  EXPECT_LT(html.find("id=\"orn-scene\""), html.rfind("<script>"));

  const json j = json::parse(scene[0].body);
  EXPECT_EQ(j["format"], 1);
  EXPECT_EQ(j["title"], "Durur Ozuved teaching model");
  EXPECT_EQ(j["scaleLabel"], true);
  EXPECT_EQ(j["background"]["gradient"], true);
  // Surfaces follow the teaching-set layout order, each node named by its label and given its
  // layout opacity; only Bone is hidden.
  ASSERT_EQ(j["surfaces"].size(), teaching_set::kSurfaceCount);
  for (size_t i = 0; i < teaching_set::kSurfaceCount; ++i) {
    const json& s = j["surfaces"][i];
    EXPECT_EQ(s["label"], teaching_set::kSurfaces[i].label);
    EXPECT_EQ(s["node"], teaching_set::kSurfaces[i].label);
    EXPECT_NEAR(double(s["opacity"]), teaching_set::kSurfaces[i].opacity, 1e-6);
    EXPECT_EQ(s["shown"], std::string(teaching_set::kSurfaces[i].label) != "Bone");
  }
  // The rows stand as the viewer's teaching panel shows them: the scalae first.
  ASSERT_EQ(j["rows"].size(), teaching_set::kSurfaceCount);
  // rows holds indices into surfaces, not labels.
  EXPECT_EQ(j["surfaces"][int(j["rows"][0])]["label"], "Scala Tympani");
  EXPECT_EQ(j["surfaces"][int(j["rows"][2])]["label"], "Scala Media");
  EXPECT_EQ(j["surfaces"][int(j["rows"][11])]["label"], "Bone");
  const json& v = j["volume"];
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(v["dims"][a], teaching_set::kSectionDims[a]);
    EXPECT_NEAR(double(v["spacing"][a]), teaching_set::kSectionSpacing[a], 1e-7);
    EXPECT_EQ(v["origin"][a], 0);
  }
  // The volume takes dims and spacing from the layout with a zero origin. It is stored
  // zlib-compressed, and bytes is its raw size.
  EXPECT_EQ(v["dataType"], 0);
  EXPECT_EQ(v["encoding"], "zlib");
  EXPECT_EQ(v["bytes"], teaching_set::kSectionBytes);
  EXPECT_EQ(v["sectionNumbers"], (json{{"x", 380}, {"y", 214}, {"z", 50}}));

  // Both bodies are base64; the volume is zlib data that must inflate to the section file byte for
  // byte.
  EXPECT_EQ(fromBase64(surfaces[0].body), readFile(glb));
  const std::string raw = readFile(dir + "/" + teaching_set::kSectionFileName);
  EXPECT_TRUE(inflate(fromBase64(volume[0].body), raw.size()) == raw);
}

TEST_F(ShareCommand, SurfacePageHasNoVolumeAndItsTitleCannotEndAnElement) {
  // The upper-case .HTM ending must still select a page.
  const std::string page = scratch_.file("small.HTM");
  // The title holds "</script>", both kinds of quote and an ampersand.
  const std::string title = "Ear </script><b>\"1\" & '2'</b>";
  const ProgramRun run = runShare({kSmallWrl, "-o", page, "--title", title, "--background", "255,0,51"}, scratch_);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string html = readFile(page);
  // In <title>, each of < > " & ' becomes an entity.
  EXPECT_NE(html.find("<title>Ear &lt;/script&gt;&lt;b&gt;&quot;1&quot; &amp; &#39;2&#39;&lt;/b&gt;</title>"),
            std::string::npos);
  EXPECT_TRUE(elementsWithId(html, "orn-volume").empty());
  const auto scene = elementsWithId(html, "orn-scene");
  ASSERT_EQ(scene.size(), 1u);
  // No "</" may appear inside the JSON element, so the title cannot close it, yet parsing restores
  // the title exactly.
  EXPECT_EQ(scene[0].body.find("</"), std::string::npos);
  const json j = json::parse(scene[0].body);
  EXPECT_EQ(j["title"], title);
  EXPECT_EQ(j["scaleLabel"], false);
  EXPECT_TRUE(j["volume"].is_null());
  // 255,0,51 becomes fractions: 51/255 = 0.2.
  EXPECT_EQ(j["background"], (json{{"gradient", false}, {"colour", {1, 0, 0.2}}}));
  ASSERT_EQ(j["surfaces"].size(), 1u);
  EXPECT_EQ(j["surfaces"][0]["label"], "small_surface.wrl");
  EXPECT_EQ(j["surfaces"][0]["shown"], true);
  EXPECT_FALSE(j.contains("rows")) << "single files keep the order they were given in";
}

// A scratch tree of bad inputs, and one of outputs that must stay empty.
class ShareRefusals : public ::testing::Test {
protected:
  // Builds one input per refusal: a four-byte .orn, a VRML 1.0 header, and a network whose entry
  // does not exist. It adds a network whose opacity is a word, PNG bytes under a .txt name, and a
  // teaching directory linked entry by entry without bone.orn. Last come directories named like
  // outputs of each kind.
  void SetUp() override {
    fs::create_directory(scratch_.file("inputs"));
    // outputs must stay empty; every refusal checks that.
    fs::create_directory(scratch_.file("outputs"));
    scratch_.write("inputs/cut.orn", std::string("\x03\x00\x00\x00", 4));
    scratch_.write("inputs/old.wrl", "#VRML V1.0 ascii\n");
    scratch_.write("inputs/missing-entry.net", std::string(TEACHING_MODEL_DIR) + "/../no.wrl\n0.5\n");
    scratch_.write("inputs/bad-number.net", kSmallWrl + "\nhalf\n");
    scratch_.write("inputs/picture.txt", std::string("\x89PNG\r\n\x1a\n", 8));
    fs::create_directory(scratch_.file("inputs/no-bone"));
    for (const auto& entry : fs::directory_iterator(TEACHING_MODEL_DIR))
      if (entry.path().filename() != "bone.orn")
        fs::create_symlink(entry.path(), scratch_.file("inputs/no-bone/" + entry.path().filename().string()));
    for (const char* name : {"folder.html", "folder.glb", "folder.png"}) fs::create_directory(scratch_.file("inputs/") + name);
  }

  // Replaces every occurrence of each token in word. {EXT} lets one argument list serve .html,
  // .glb and orn-render's .png.
  std::string expand(std::string word, const std::string& extension) const {
    for (const auto& [token, value] : {std::pair<std::string, std::string>{"{DIR}", TEACHING_MODEL_DIR},
                                       {"{IN}", scratch_.file("inputs")},
                                       {"{OUT}", scratch_.file("outputs")},
                                       {"{EXT}", extension},
                                       {"{WRL}", kSmallWrl}}) {
      size_t at;
      while ((at = word.find(token)) != std::string::npos) word.replace(at, token.size(), value);
    }
    return word;
  }

  testsupport::TempDir scratch_{"share_refusals"};
};

// In the table, status is 2 for command-line faults and 1 for faults met reading or writing files.
// says is a fragment that must appear in the one-line message.
struct BadInput {
  const char* name;
  std::vector<std::string> arguments; // {EXT}: png for orn-render, html or glb here
  int status;
  const char* says;
};

// Input and output faults both programs meet: orn-share answers each as
// orn-render does, word for word but for the program's name and the ending.
const BadInput kCommonFaults[] = {
    {"no arguments", {}, 2, "no input given"},
    {"unknown option", {"{DIR}", "-o", "{OUT}/a.{EXT}", "--colour", "red"}, 2, "unknown option --colour"},
    {"option without value", {"{DIR}", "-o", "{OUT}/a.{EXT}", "--hide"}, 2, "--hide needs a value"},
    {"missing input", {"{IN}/none.orn", "-o", "{OUT}/a.{EXT}"}, 1, "none.orn: No such file or directory"},
    {"refused orn", {"{IN}/cut.orn", "-o", "{OUT}/a.{EXT}"}, 1, "cut.orn: the file ends inside the header"},
    {"refused wrl", {"{IN}/old.wrl", "-o", "{OUT}/a.{EXT}"}, 1, "old.wrl: Wrong file format"},
    {"not any input", {"{IN}/picture.txt", "-o", "{OUT}/a.{EXT}"}, 1, "not a surface, teaching directory or network"},
    {"teaching set without a file", {"{IN}/no-bone", "-o", "{OUT}/a.{EXT}"}, 1, "no-bone/bone.orn: No such file"},
    {"network entry missing", {"{IN}/missing-entry.net", "-o", "{OUT}/a.{EXT}"}, 1, "missing-entry.net: entry 1: "},
    {"network opacity not a number", {"{IN}/bad-number.net", "-o", "{OUT}/a.{EXT}"}, 1, "bad-number.net: entry 1: "},
    {"two teaching sets", {"{DIR}", "{DIR}", "-o", "{OUT}/a.{EXT}"}, 2, "must be the only input"},
    {"output directory missing", {"{DIR}", "-o", "{OUT}/none/a.{EXT}"}, 1, "none/a.{EXT}: cannot write there"},
    {"output is a directory", {"{DIR}", "-o", "{IN}/folder.{EXT}"}, 1, "folder.{EXT}: is a directory"},
    {"hidden name unknown", {"{DIR}", "-o", "{OUT}/a.{EXT}", "--hide", "Stapes"}, 2, "--hide Stapes: no surface"},
    {"opacity name unknown", {"{WRL}", "-o", "{OUT}/a.{EXT}", "--opacity", "bone=0.5"}, 2, "--opacity bone"},
    {"opacity out of range", {"{DIR}", "-o", "{OUT}/a.{EXT}", "--opacity", "bone=1.5"}, 2, "--opacity bone=1.5"},
    {"background unknown", {"{DIR}", "-o", "{OUT}/a.{EXT}", "--background", "red"}, 2, "--background red"},
    {"background channel over 255", {"{DIR}", "-o", "{OUT}/a.{EXT}", "--background=0,256,0"}, 2, "--background"},
};

// Advances past each replacement, so text produced by to is not matched again.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

TEST_F(ShareRefusals, BadInputIsRefusedAsOrnRenderRefusesItAndLeavesNoFile) {
  for (const BadInput& bad : kCommonFaults)
    for (const std::string extension : {"html", "glb"}) {
      SCOPED_TRACE(std::string(bad.name) + " ." + extension);
      std::vector<std::string> share, render;
      for (const std::string& word : bad.arguments) {
        share.push_back(expand(word, extension));
        render.push_back(expand(word, "png"));
      }
      const ProgramRun run = runShare(share, scratch_);
      EXPECT_EQ(run.status, bad.status) << run.err;
      // stderr must start with the program's name and hold exactly one line.
      EXPECT_EQ(run.err.rfind("orn-share: ", 0), 0u) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_NE(run.err.find(expand(bad.says, extension)), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "");
      // No output file may be left, even for faults found after the output name was accepted.
      EXPECT_TRUE(fs::is_empty(scratch_.file("outputs")));

      const ProgramRun reference = runProgram(ORN_RENDER, render, scratch_);
      EXPECT_EQ(run.status, reference.status);
      // orn-share's stderr must equal orn-render's once the program name and the .png ending are
      // swapped.
      EXPECT_EQ(run.err, replaced(replaced(reference.err, "orn-render", "orn-share"), ".png", "." + extension));
    }
}

// Faults of orn-share's own options.
TEST_F(ShareRefusals, ItsOwnOptionsAreCheckedBeforeAnythingIsRead) {
  // Only orn-share runs for these; no word uses {EXT}, so it expands to nothing.
  const BadInput kOwnFaults[] = {
      {"no output", {"{DIR}"}, 2, "no output given: -o OUT.html or -o OUT.glb"},
      {"output of another kind", {"{DIR}", "-o", "{OUT}/a.png"}, 2, "--output {OUT}/a.png: a page is written as .html"},
      {"output with no ending", {"{DIR}", "-o", "{OUT}/html"}, 2, "a page is written as .html and surfaces as .glb"},
      {"output given twice", {"{DIR}", "-o", "{OUT}/a.glb", "-o", "{OUT}/b.glb"}, 2, "--output is given twice"},
      {"empty title", {"{DIR}", "-o", "{OUT}/a.glb", "--title="}, 2, "--title: empty title"},
  };
  for (const BadInput& bad : kOwnFaults) {
    SCOPED_TRACE(bad.name);
    std::vector<std::string> arguments;
    for (const std::string& word : bad.arguments) arguments.push_back(expand(word, ""));
    const ProgramRun run = runShare(arguments, scratch_);
    EXPECT_EQ(run.status, bad.status) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(expand(bad.says, "")), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(scratch_.file("outputs")));
  }
}

// Help and version go to stdout with status 0, and the usage line starts the help text.
TEST_F(ShareRefusals, HelpAndVersionAnswerOnStandardOutput) {
  ProgramRun run = runShare({"--help"}, scratch_);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("Usage: orn-share INPUT... -o OUT.html|OUT.glb", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("--compress"), std::string::npos);
  EXPECT_EQ(run.err, "");
  run = runShare({"--version"}, scratch_);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(VIEWER_VERSION), std::string::npos) << run.out;
}

} // namespace
