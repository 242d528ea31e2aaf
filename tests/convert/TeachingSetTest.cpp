// make-teaching-set: a manifest with a small NRRD or NIfTI volume makes the
// twelve surfaces and the section grid in one frame; bad manifests, meshes,
// volumes and targets leave the target directory as it was.
#include "ConvertTestSupport.h"

#include "OrnFormat.h"
#include "TeachingSetBuilder.h"
#include "TeachingSetLayout.h"

#include <nifti2_io.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <sys/stat.h>

using namespace convert_test;
using convert::runMakeTeachingSet;
namespace fs = std::filesystem;

namespace {

using testsupport::readFile;

// The specimen as NIfTI-1 with an sform giving the same frame as the NRRD.
void writeNifti(const std::string& path, uint16_t background) {
  const int64_t dims[8] = {3, 30, 20, 8, 1, 1, 1, 1};
  nifti_image* image = nifti_make_new_nim(dims, DT_UINT16, 1);
  const std::vector<uint16_t> v = Specimen::voxels(background);
  std::copy(v.begin(), v.end(), static_cast<uint16_t*>(image->data));
  image->sform_code = NIFTI_XFORM_SCANNER_ANAT;
  image->qform_code = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) image->sto_xyz.m[r][c] = r == c ? (r == 3 ? 1.0 : 0.5) : 0.0;
  image->sto_xyz.m[0][3] = 10;
  image->sto_xyz.m[1][3] = 20;
  image->sto_xyz.m[2][3] = 30;
  nifti_set_filenames(image, path.c_str(), 0, 1);
  nifti_image_write(image);
  nifti_image_free(image);
}

OrnMesh readOrn(const std::string& path) {
  const std::string bytes = readFile(path);
  OrnMesh mesh;
  std::string error;
  EXPECT_TRUE(parseOrn(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), mesh, error)) << path << error;
  return mesh;
}

// Every file of a directory with its content, to see that nothing changed.
std::map<std::string, std::string> snapshot(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory))
    files[entry.path().filename().string()] = readFile(entry.path().string());
  return files;
}

class TeachingSetTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir.write("specimen.nrrd", Specimen::nrrd(0));
    writeNifti(dir.file("specimen.nii"), 0);
    dir.write("block.stl", Specimen::blockStl());
  }
  ProgramRun make(const std::string& manifestText, const std::string& output) {
    dir.write("manifest.txt", manifestText);
    return runProgram(runMakeTeachingSet, {"make-teaching-set", dir.file("manifest.txt"), "-o", output});
  }
  // No ".building-" directory left beside the output.
  void expectNoLeftovers() {
    for (const auto& entry : fs::directory_iterator(dir.path()))
      EXPECT_EQ(entry.path().filename().string().find(".building-"), std::string::npos) << entry.path();
  }
  TempDir dir{"teaching_set"};
};

TEST_F(TeachingSetTest, VolumeAndSurfacesShareTheGridsFrame) {
  for (const char* volume : {"specimen.nrrd", "specimen.nii"}) {
    SCOPED_TRACE(volume);
    const std::string out = dir.file(std::string("set_") + volume);
    const ProgramRun run = make(std::string("volume ") + volume + "\nScala Media = block.stl colour 1,0,0\n", out);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // The twelve surfaces under their fixed names, and the grid.
    for (const teaching_set::Surface& s : teaching_set::kSurfaces) EXPECT_TRUE(fileExists(out + "/" + s.fileName));
    const std::string raw = readFile(out + "/RW-sections.raw");
    ASSERT_EQ(raw.size(), teaching_set::kSectionBytes);

    // The block's surface, moved by the volume's corner, lies where the
    // grid shows the bright block.
    const OrnMesh block = readOrn(out + "/Scala_media_new.orn");
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(block.boundsMin[a], Specimen::kBlockModelMin[a], 1e-5);
      EXPECT_NEAR(block.boundsMax[a], Specimen::kBlockModelMax[a], 1e-5);
    }
    EXPECT_EQ(block.colours[0], 1.0f);
    auto grey = [&](float x, float y, float z) { return static_cast<uint8_t>(raw[gridIndex(x, y, z)]); };
    EXPECT_EQ(grey(7.5f, 5, 2), 255) << "inside the block";
    // Past the centres of its outer voxels (0.25 inside its faces) the
    // interpolation takes nothing from outside.
    EXPECT_EQ(grey(5.3f, 3.3f, 1.3f), 255) << "just inside its low corner";
    EXPECT_EQ(grey(9.7f, 6.7f, 2.7f), 255) << "just inside its high corner";
    EXPECT_EQ(grey(4.6f, 5, 2), 0) << "beside it";
    EXPECT_EQ(grey(7.5f, 7.4f, 2), 0) << "beside it";
    EXPECT_EQ(grey(17, 5, 2), 0) << "outside the volume";

    // The structures the manifest leaves out are empty surfaces, and said so.
    const OrnMesh empty = readOrn(out + "/bone.orn");
    EXPECT_EQ(empty.vertexCount, 0);
    EXPECT_EQ(empty.groupCount, 1);
    EXPECT_EQ(empty.boundsMin[0], 1e38f);
    size_t notes = 0;
    for (size_t at = run.out.find("is an empty surface"); at != std::string::npos;
         at = run.out.find("is an empty surface", at + 1))
      ++notes;
    EXPECT_EQ(notes, 11u) << run.out;
    EXPECT_NE(run.out.find("Bone is not in the manifest: bone.orn is an empty surface"), std::string::npos);
    EXPECT_NE(run.out.find("make-teaching-set: wrote " + out + "\n"), std::string::npos) << run.out;
  }
  // The two files give the same grid.
  EXPECT_EQ(readFile(dir.file("set_specimen.nrrd/RW-sections.raw")), readFile(dir.file("set_specimen.nii/RW-sections.raw")));
  expectNoLeftovers();
}

TEST_F(TeachingSetTest, WindowScaleAndOriginFromTheManifest) {
  dir.write("grey.nrrd", Specimen::nrrd(300));
  struct Case {
    const char* lines;
    float probe[3];   // model point in the block
    int blockGrey;
    float blockMin[3]; // model box of the block's surface
  };
  const Case cases[] = {
      // 1000 in a window 0 .. 2000 is half way.
      {"window 0 2000\n", {7.5f, 5, 2}, 128, {5, 3, 1}},
      // Millimetres to model units of 2 mm: everything half as large.
      {"scale 0.5\n", {3.75f, 2.5f, 1}, 255, {2.5f, 1.5f, 0.5f}},
      // The grid's corner put at another world point moves both alike.
      {"origin 12.75 20.75 29.75\n", {4.5f, 4, 2}, 255, {2, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::string out = dir.file("set");
    const ProgramRun run = make(std::string("volume grey.nrrd\n") + c.lines + "Scala Media = block.stl\n", out);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string raw = readFile(out + "/RW-sections.raw");
    ASSERT_EQ(raw.size(), teaching_set::kSectionBytes);
    EXPECT_NEAR(static_cast<uint8_t>(raw[gridIndex(c.probe[0], c.probe[1], c.probe[2])]), c.blockGrey, 1);
    const OrnMesh block = readOrn(out + "/Scala_media_new.orn");
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(block.boundsMin[a], c.blockMin[a], 1e-5) << a;
  }
  // Percentiles of a grey background and a bright block: the background is
  // the 1st percentile (black), the block the 99th (white).
  const ProgramRun run = make("volume grey.nrrd\n", dir.file("set"));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string raw = readFile(dir.file("set/RW-sections.raw"));
  EXPECT_EQ(static_cast<uint8_t>(raw[gridIndex(2, 2, 2)]), 0);
  EXPECT_EQ(static_cast<uint8_t>(raw[gridIndex(7.5f, 5, 2)]), 255);
}

TEST_F(TeachingSetTest, WithoutAVolumeNoSectionFileAndTheToolSaysWhatTheViewerWillReport) {
  const std::string out = dir.file("no_volume");
  const ProgramRun run = make("bone = block.stl\n", out);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fileExists(out + "/RW-sections.raw"));
  EXPECT_NE(run.out.find("RW-sections.raw is not written"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"Unable to load section data!\""), std::string::npos) << run.out;
  // Without a volume the surfaces keep their own coordinates.
  const OrnMesh bone = readOrn(out + "/bone.orn");
  EXPECT_EQ(bone.boundsMin[0], Specimen::kBlockWorldMin[0]);

  // -q: nothing but errors.
  dir.write("manifest.txt", "bone = block.stl\n");
  const ProgramRun quiet = runProgram(runMakeTeachingSet, {"make-teaching-set", "-q", dir.file("manifest.txt"), "--output=" + out});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out + quiet.err, "");
}

TEST_F(TeachingSetTest, FailuresNameTheManifestLineAndLeaveTheDirectoryAsItWas) {
  const std::string out = dir.file("kept");
  ASSERT_EQ(make("volume specimen.nrrd\nScala Media = block.stl\n", out).status, 0);
  const auto before = snapshot(out);
  ASSERT_EQ(before.size(), 13u);
  dir.write("garbage.nrrd", "NRRD0004\ntype: unsigned short\ndimension: 3\nsizes: 30 20\n\n");
  dir.write("bad.stl", "solid x\n facet normal 0 0 1\n  outer loop\n   vertex 0 0\n");
  dir.write("four_d.nrrd", "NRRD0004\ntype: uchar\ndimension: 4\nsizes: 2 2 2 2\nencoding: raw\n\n" + std::string(16, 'x'));
  dir.write("not_nrrd.nrrd", "These are my notes, not a scan.\n");
  dir.write("negative.nrrd", "NRRD0004\ntype: uchar\ndimension: 3\nsizes: 30 -20 8\nencoding: raw\n\n");
  dir.write("short.nrrd", Specimen::nrrd(0).substr(0, Specimen::nrrd(0).size() - 9592)); // 4 voxels left

  struct Case {
    std::string manifest;
    std::string where; // start of the stderr line after "make-teaching-set: "
    const char* fault;
  };
  const std::string m = dir.file("manifest.txt");
  const Case cases[] = {
      {"volume specimen.nrrd\nCochlea = block.stl\n", m + ":2: ", "unknown structure"},
      {"bone = block.stl\n\nScala Media = missing.stl\n", m + ":3: " + dir.file("missing.stl") + ": ", "No such file"},
      {"bone = bad.stl\n", m + ":1: " + dir.file("bad.stl") + ": ", ""},
      {"Scala Media = block.stl\nvolume garbage.nrrd\n", m + ":2: " + dir.file("garbage.nrrd") + ": ", "NRRD"},
      {"volume four_d.nrrd\n", m + ":1: " + dir.file("four_d.nrrd") + ": ", "4 axes"},
      {"volume block.stl\n", m + ":1: " + dir.file("block.stl") + ": ", "neither a NRRD nor a NIfTI volume"},
      // What is wrong in the user's words, not the reading library's.
      {"volume not_nrrd.nrrd\n", m + ":1: " + dir.file("not_nrrd.nrrd") + ": ", "not a NRRD file"},
      {"volume negative.nrrd\n", m + ":1: " + dir.file("negative.nrrd") + ": ",
       "the header's sizes line gives -20 for axis 1"},
      {"volume short.nrrd\n", m + ":1: " + dir.file("short.nrrd") + ": ",
       "the voxel data end early: the file holds 4 of the 4800 voxels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest);
    const ProgramRun run = make(c.manifest, out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("make-teaching-set: " + c.where, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.fault), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("_nrrd", 19 + c.where.size()), std::string::npos) << "no library function names: " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(snapshot(out), before);
  }
  expectNoLeftovers();

  // A directory holding anything else is not replaced; nor is a file.
  dir.write("kept/notes.txt", "mine");
  ProgramRun run = make("bone = block.stl\n", out);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("holds notes.txt"), std::string::npos) << run.err;
  EXPECT_TRUE(fileExists(out + "/notes.txt"));
  dir.write("a_file", "x");
  run = make("bone = block.stl\n", dir.file("a_file"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("not a directory"), std::string::npos) << run.err;
  EXPECT_EQ(readFile(dir.file("a_file")), "x");
  fs::remove(out + "/notes.txt");

  // A good manifest replaces an earlier set whole: its section file goes
  // with the volume line.
  run = make("bone = block.stl\n", out);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fileExists(out + "/RW-sections.raw"));
  EXPECT_EQ(readOrn(out + "/Scala_media_new.orn").vertexCount, 0);
  EXPECT_EQ(readOrn(out + "/bone.orn").vertexCount, 24);
  expectNoLeftovers();
}

TEST_F(TeachingSetTest, NrrdSpacesAreTakenIntoTheNiftiFrame) {
  // The specimen saved in each space: the same voxels, their directions and
  // origin written in that space's axes. Each must give the NIfTI file's
  // grid and put the block's surface (in NIfTI's right-anterior-superior
  // world) on the bright block.
  ASSERT_EQ(make("volume specimen.nii\n", dir.file("nifti")).status, 0);
  const std::string expected = readFile(dir.file("nifti/RW-sections.raw"));
  struct Case {
    const char* space;
    int x, y; // sign of the space's x and y axes against right and anterior
  };
  const Case cases[] = {
      {"right-anterior-superior", 1, 1},
      {"left-posterior-superior", -1, -1},
      {"left-anterior-superior", -1, 1},
      {"scanner-xyz", -1, -1}, // a patient lying as usual: DICOM's frame
  };
  const std::string raw = Specimen::nrrd(0);
  const std::string voxels = raw.substr(raw.find("\n\n") + 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.space);
    char header[400];
    std::snprintf(header, sizeof header,
                  "NRRD0004\ntype: unsigned short\ndimension: 3\nspace: %s\nsizes: 30 20 8\n"
                  "space directions: (%g,0,0) (0,%g,0) (0,0,0.5)\nspace origin: (%d,%d,30)\n"
                  "endian: little\nencoding: raw\n\n",
                  c.space, 0.5 * c.x, 0.5 * c.y, 10 * c.x, 20 * c.y);
    dir.write("spaced.nrrd", header + voxels);
    const std::string out = dir.file("spaced");
    const ProgramRun run = make("volume spaced.nrrd\nScala Media = block.stl\n", out);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(readFile(out + "/RW-sections.raw") == expected) << "the grid differs from the NIfTI file's";
    const OrnMesh block = readOrn(out + "/Scala_media_new.orn");
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(block.boundsMin[a], Specimen::kBlockModelMin[a], 1e-5);
      EXPECT_NEAR(block.boundsMax[a], Specimen::kBlockModelMax[a], 1e-5);
    }
    EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;
  }
}

TEST_F(TeachingSetTest, StructuresTheSectionsMissAreWarnedAbout) {
  // A cube beside the specimen: inside the grid (model x 16..19), outside the volume (x 0..15).
  std::vector<Triangle> beside = cubeTriangles();
  for (Triangle& t : beside)
    for (auto& p : t.p) {
      p[0] = p[0] ? 28.75f : 25.75f;
      p[1] = p[1] ? 26.75f : 22.75f;
      p[2] = p[2] ? 32.75f : 30.75f;
    }
  dir.write("beside.stl", binaryStl(beside));
  struct Case {
    const char* manifest;
    std::string warning; // "" for none
  };
  const Case cases[] = {
      {"volume specimen.nrrd\nScala Media = block.stl\n", ""},
      // The origin line puts the grid's corner 40 mm off: the block's surface
      // leaves the grid (the volume goes with it, and the grid shows the
      // volume's empty corner).
      {"volume specimen.nrrd\norigin -30 20 30\n\nScala Media = block.stl\n",
       "make-teaching-set: warning: Scala Media (line 4) lies mostly outside the section grid: its box is "
       "x 44.8..49.8, y 2.75..6.75, z 0.75..2.75 and the grid's x 0..19.8, y 0..11.3, z 0..4.04 (model units); "
       "check that the meshes are in the volume's frame, and the origin and scale lines\n"},
      {"volume specimen.nrrd\nBone = beside.stl\n",
       "make-teaching-set: warning: Bone (line 2) has 100% of its vertices outside the volume, so the sections show "
       "nothing there; check that the meshes are in the volume's frame, and the origin and scale lines\n"},
      // Without a volume there are no sections to miss.
      {"origin -30 20 30\nBone = beside.stl\n", ""},
      // But the size still tells a scale line gone wrong.
      {"scale 0.001\nBone = beside.stl\n",
       "make-teaching-set: warning: Bone (line 2): the surface is 0.004 units across, and the viewer's unit is the "
       "millimetre: the manifest line scale 1 makes it 4 mm across\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest);
    const std::string out = dir.file("set");
    const ProgramRun run = make(c.manifest, out);
    EXPECT_EQ(run.status, 0) << "a warning only: " << run.err;
    EXPECT_EQ(run.err, "");
    const size_t at = run.out.find("make-teaching-set: warning:");
    EXPECT_EQ(at == std::string::npos ? "" : run.out.substr(at, run.out.find('\n', at) + 1 - at), c.warning);
    EXPECT_NE(run.out.find("make-teaching-set: wrote " + out + "\n"), std::string::npos) << run.out;
  }
}

TEST_F(TeachingSetTest, AReadOnlyTargetIsRefusedAndAWritableOneKeepsItsPermissions) {
  const std::string readOnly = dir.file("read_only");
  ASSERT_EQ(::mkdir(readOnly.c_str(), 0555), 0);
  ::chmod(readOnly.c_str(), 0555); // whatever the umask
  ProgramRun run = make("bone = block.stl\n", readOnly);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "make-teaching-set: " + dir.file("manifest.txt") + ": " + readOnly +
                         ": is read-only: make it writable (chmod u+w) or give another directory\n");
  struct stat info {};
  ASSERT_EQ(::stat(readOnly.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0555u);
  EXPECT_TRUE(fs::is_empty(readOnly));
  ::chmod(readOnly.c_str(), 0755);

  // An empty directory, then an earlier set: both keep their mode.
  const std::string shared = dir.file("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0750), 0);
  for (mode_t mode : {02750, 0700}) {
    SCOPED_TRACE(mode);
    ::chmod(shared.c_str(), mode);
    run = make("bone = block.stl\n", shared);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(::stat(shared.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_TRUE(fileExists(shared + "/bone.orn"));
  }
  expectNoLeftovers();
}

TEST_F(TeachingSetTest, UsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* expected;
  };
  const Case cases[] = {
      {{}, 2, "no manifest"},
      {{"m.txt"}, 2, "no output directory"},
      {{"a.txt", "b.txt", "-o", "x"}, 2, "one manifest only"},
      {{"m.txt", "-o", "x", "--volume=v.nrrd"}, 2, "unknown option --volume"},
      {{"--help"}, 0, "Scala Tympani = st.stl"},
      {{"--version"}, 0, "make-teaching-set 1."},
      {{dir.file("none.txt"), "-o", dir.file("x")}, 1, "none.txt: No such file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"make-teaching-set"};
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(c.expected);
    const ProgramRun run = runProgram(runMakeTeachingSet, args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.expected), std::string::npos) << run.out << run.err;
  }
}

} // namespace
