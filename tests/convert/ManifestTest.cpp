// The manifest parser alone: what a good manifest gives, and the line and
// fault named for every kind of bad line.
#include "Manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using convert::Manifest;
using convert::parseManifest;
using convert::structureIndex;

// Each test feeds manifest text to parseManifest through parse, which passes the string's bytes
// and length and gets back a filled Manifest, or the failing line number and a message. The first
// test reads a full manifest with comments, quoted paths, a CRLF ending and several spellings of
// structure names, then checks the volume, window, scale and origin sections and the structure
// slots by index. The second test maps names to slot indices with structureIndex alone. The third
// feeds bad texts and expects a refusal, the named line (0 for a fault that no line is named for)
// and a fragment of the message.
bool parse(const std::string& text, Manifest& m, int& line, std::string& error) {
  return parseManifest(text.data(), text.size(), m, line, error);
}

TEST(ManifestTest, CompleteManifest) {
  const std::string text = "# specimen 7\n"
                           "volume  \"ct scans/ear.nrrd\"   # the CT\n"
                           "window -200 2400.5\n"
                           "scale 1000\n"
                           "origin 1.5 -2 3e1\n"
                           "\n"
                           "Scala Tympani = st.stl st_apex.ply colour 0.2,0.5,0.9\r\n"
                           "  bone=\"bone parts/b.obj\"\n"
                           "scala_MEDIA_new =sm.orn color 1,1,0\n"
                           "RWM.orn = rwm.wrl";
  // The same Manifest is parsed again at the end with empty text, so the test expects the second
  // parse to clear what the first set: volume empty and scale back to 1.
  Manifest m;
  int line = -1;
  std::string error;
  ASSERT_TRUE(parse(text, m, line, error)) << line << ": " << error;
  EXPECT_EQ(m.volume, "ct scans/ear.nrrd");
  // The volume line comes after a comment line, so line numbers count from 1 and include comment
  // and blank lines.
  EXPECT_EQ(m.volumeLine, 2);
  EXPECT_TRUE(m.hasWindow);
  EXPECT_EQ(m.windowLow, -200);
  EXPECT_EQ(m.windowHigh, 2400.5);
  EXPECT_EQ(m.scale, 1000);
  EXPECT_TRUE(m.hasOrigin);
  // The third origin value "3e1" is read as 30, so exponent notation is accepted.
  EXPECT_EQ(m.origin[2], 30);

  const auto& st = m.structures[2];
  ASSERT_TRUE(st.given);
  EXPECT_EQ(st.line, 7);
  EXPECT_EQ(st.files, (std::vector<std::string>{"st.stl", "st_apex.ply"}));
  ASSERT_TRUE(st.hasColour);
  EXPECT_FLOAT_EQ(st.colour.blue, 0.9f);
  // Slot 11 is bone (the name table test confirms it); the quoted path keeps its space, and the
  // indent before "bone" is skipped.
  EXPECT_EQ(m.structures[11].files, std::vector<std::string>{"bone parts/b.obj"});
  EXPECT_FALSE(m.structures[11].hasColour);
  // "scala_MEDIA_new" folds case, and "color" is taken as well as "colour".
  EXPECT_EQ(m.structures[0].files, std::vector<std::string>{"sm.orn"});
  EXPECT_TRUE(m.structures[0].hasColour);
  // "RWM.orn" lands in slot 4, as "rwm" does: a trailing ".orn" on the name is dropped before the
  // lookup.
  EXPECT_EQ(m.structures[4].files, std::vector<std::string>{"rwm.wrl"});
  int given = 0;
  for (const auto& s : m.structures) given += s.given;
  // Only the four named structures have given set; every other slot is left untouched.
  EXPECT_EQ(given, 4);

  // An empty manifest is a set of twelve empty surfaces without sections.
  ASSERT_TRUE(parse("", m, line, error));
  EXPECT_TRUE(m.volume.empty());
  // With no scale line, the scale is 1.
  EXPECT_EQ(m.scale, 1);
}

TEST(ManifestTest, StructureNamesFromTheTeachingSetTable) {
  struct Case {
    const char* name;
    int index;
  };
  const Case cases[] = {
      {"Scala Media", 0},          {"scala_media_new", 0},       {"Scala_media_new.orn", 0},
      {"Durur Ozuved Membrane", 4}, {"rwm", 4},                  {"Cochlear-Aqueduct", 5},
      {"Venous  System", 10},       {"venous_system", 10},        {"BONE", 11},
      {"Inferior Cochlear Vein", 9}, {"vein", 9},                 {"Scala", -1},
      {"", -1},                     {".orn", -1},                 {"Bone Marrow", -1},
  };
  // Case, spaces, underscores, hyphens, doubled spaces and a trailing ".orn" do not change the
  // match, and short names such as "rwm" and "vein" are accepted; a bare "Scala", an empty name,
  // ".orn" alone or an extra word gives -1.
  for (const Case& c : cases) EXPECT_EQ(structureIndex(c.name), c.index) << c.name;
}

TEST(ManifestTest, BadLinesAreNamedByNumber) {
  struct Case {
    std::string text;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"bone = b.stl\nCochlea = c.stl\n", 2, "unknown structure \"cochlea\""},
      {"bone = b.stl\nBone = c.stl\n", 2, "already given on line 1"},
      {"bone =\n", 1, "no mesh file"},
      {"bone = colour 1,0,0\n", 1, "no mesh file"},
      {"bone = b.stl colour 1,0\n", 1, "a colour is three numbers"},
      {"bone = b.stl colour 1.5,0,0\n", 1, "a colour is three numbers"},
      {"bone = b.stl colour 1,0,0 c.stl\n", 1, "ends the line"},
      {"bone = \"b.stl\n", 1, "quote is not closed"},
      {"\n\nvolume a.nrrd b.nrrd\n", 3, "\"volume\" takes one path"},
      {"volume a.nrrd\nvolume b.nrrd\n", 2, "already given on line 1"},
      {"window 10\n", 1, "\"window\" takes two numbers"},
      {"window 10 5\n", 1, "below its second"},
      {"window 0 nan\n", 1, "\"window\" takes two numbers"},
      {"scale -1\n", 1, "above 0"},
      {"scale 1x\n", 1, "above 0"},
      {"scale 2\nscale 2\n", 2, "already given"},
      {"origin 1 2\n", 1, "three numbers"},
      {"colour 1,0,0\n", 1, "is neither volume"},
      {std::string("bone = b.stl\n") + std::string(5000, 'x') + "\n", 2, "longer than 4096"},
      {std::string("bone = b\0.stl\n", 14), 0, "NUL byte"},
      {std::string(Manifest::kMaxBytes + 1, '#'), 0, "more than a manifest holds"},
  };
  for (const Case& c : cases) {
    Manifest m;
    int line = -1;
    std::string error;
    // A fresh Manifest for each case keeps one case's partial results from carrying into the next.
    EXPECT_FALSE(parse(c.text, m, line, error)) << c.message;
    EXPECT_EQ(line, c.line) << c.message << ": " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // Too many files for one structure.
  std::string many = "bone =";
  // The loop runs kMaxFilesPerStructure + 1 times (f0 up to fN), one file over the limit; the
  // expected message names 256, so the test expects that limit to be 256.
  for (size_t i = 0; i <= Manifest::kMaxFilesPerStructure; ++i) many += " f" + std::to_string(i);
  Manifest m;
  int line = 0;
  std::string error;
  EXPECT_FALSE(parse(many, m, line, error));
  EXPECT_NE(error.find("more than 256 files"), std::string::npos) << error;
}

} // namespace
