// The .glb that orn-share writes, read back: through assimp (as other
// programs read it) for the plain file, and decoded with meshoptimizer for
// the compressed one, against the surfaces as the viewer loads them.
#include "GlbReading.h"
#include "SceneChoices.h"
#include "SceneLoader.h"
#include "ShareRun.h"
#include "SurfaceModel.h"
#include "TeachingSetLayout.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

namespace {

using namespace glbtest;
using sharetest::runShare;
using testsupport::readFile;

// The one-surface fixture; its root node is named after the file, and it is given three times to
// test repeated labels.
const std::string kSmallWrl = std::string(VIEWER_SOURCE_DIR) + "/tests/models_vrml/fixtures/small_surface.wrl";

// What each surface should hold, from the scene as the viewer loads it with
// --hide and --opacity applied.
struct Expected {
  // The scene's label for the surface, which the .glb must use as the node name.
  std::string label;
  size_t triangles = 0;
  // One entry per group that yields at least one triangle, in group order, so its size is the
  // number of meshes expected on the node.
  std::vector<std::array<float, 3>> colours; // coloured groups with triangles
  // Expected as the alpha of every material colour of the surface.
  float opacity = 1;
  // False for a surface named by --hide; the .glb marks such a node with extras.shown false.
  bool shown = true;
};

// Loads the inputs as the viewer does and applies the same choices orn-share gets on its command
// line. It then summarises each model in scene order. A load or naming failure is reported but
// does not stop the loop, which runs on whatever the scene holds.
std::vector<Expected> expectedSurfaces(const std::vector<std::string>& inputs,
                                       const render::SceneChoices& choices = {}) {
  render::Scene scene;
  render::Refusal refusal;
  EXPECT_TRUE(render::loadInputs(inputs, scene, refusal)) << refusal.file << ": " << refusal.reason;
  std::string message;
  EXPECT_TRUE(render::applyNames(choices, scene, message)) << message;
  std::vector<Expected> out;
  for (size_t i = 0; i < scene.view.models.size(); ++i) {
    const SurfaceModel& m = *scene.view.models[i];
    Expected e;
    e.label = scene.labels[i];
    e.opacity = m.getOpacity();
    e.shown = m.isShown();
    // Only groups before the last one are counted, because the loop stops at groupCount - 1.
    for (int g = 0; g + 1 < m.groupCount; ++g) {
      // Models with vertex records keep their per-group indices in groupForward, others in
      // forwardIndices.
      const auto& lists = m.vertexRecords.empty() ? m.forwardIndices : m.groupForward;
      // The count is clamped at zero and at the indices actually present: triangleCount 10 with 24
      // indices gives 8, and -1 gives 0.
      const size_t n = std::min<size_t>(size_t(std::max(m.triangleCount[g], 0)), lists[g].size() / 3);
      // Empty groups add neither triangles nor a colour, matching a file that holds no mesh for
      // them.
      if (n == 0) continue;
      e.triangles += n;
      e.colours.push_back({m.groupColour[g][0], m.groupColour[g][1], m.groupColour[g][2]});
    }
    out.push_back(e);
  }
  return out;
}

// Depth-first search that tests the node itself first, then its children in order; returns the
// first match or nullptr.
const aiNode* childNamed(const aiNode* node, const std::string& name) {
  if (std::string(node->mName.C_Str()) == name) return node;
  for (unsigned i = 0; i < node->mNumChildren; ++i)
    if (const aiNode* found = childNamed(node->mChildren[i], name)) return found;
  return nullptr;
}

// Each test gets its own scratch directory for orn-share's output.
class ShareGlb : public ::testing::Test {
protected:
  testsupport::TempDir scratch_{"share_glb"};

  // Appends -o with name inside the scratch directory, runs orn-share, and requires exit status 0
  // and an empty stderr. Returns the written file's bytes; a name reused across cases is
  // overwritten.
  std::string share(const std::vector<std::string>& arguments, const std::string& name) {
    std::vector<std::string> all = arguments;
    all.push_back("-o");
    all.push_back(scratch_.file(name));
    const sharetest::ProgramRun run = runShare(all, scratch_);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return readFile(scratch_.file(name));
  }
};

// One orn-share run checked through assimp: its inputs, the choices both passed and expected, and
// the root node's name.
struct PlainCase {
  const char* name;
  std::vector<std::string> inputs;
  render::SceneChoices choices; // given to orn-share as --hide and --opacity
  const char* root;             // the root node's name: the title
};

TEST_F(ShareGlb, PlainFileReadsBackThroughAssimpAsLoaded) {
  render::SceneChoices teachingChoices;
  teachingChoices.hidden = {"bone"};
  teachingChoices.opacities = {{"Scala Media", 0.25f}};
  render::SceneChoices wrlChoices;
  wrlChoices.opacities = {{"small_surface", 0.5f}};
  const PlainCase cases[] = {
      {"teaching set", {TEACHING_MODEL_DIR}, teachingChoices, "Durur Ozuved teaching model"},
      {"one interleaved .wrl", {kSmallWrl}, wrlChoices, "small_surface.wrl"},
      {"two .orn files", {std::string(TEACHING_MODEL_DIR) + "/RWM.orn", std::string(TEACHING_MODEL_DIR) + "/CA.orn"},
       {}, "RWM.orn, CA.orn"},
  };
  for (const PlainCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = c.inputs;
    // The command line is built from the same choices the expectation uses, so both sides see
    // identical --hide and --opacity settings.
    for (const std::string& name : c.choices.hidden) arguments.insert(arguments.end(), {"--hide", name});
    for (const auto& [name, opacity] : c.choices.opacities) {
      char value[32];
      // %g writes 0.25 as "0.25" and 0.5 as "0.5", giving arguments such as Scala Media=0.25.
      std::snprintf(value, sizeof value, "%g", opacity);
      arguments.insert(arguments.end(), {"--opacity", name + "=" + value});
    }
    const std::string bytes = share(arguments, "plain.glb");
    const std::vector<Expected> expected = expectedSurfaces(c.inputs, c.choices);

    Assimp::Importer importer;
    // Flags 0 ask assimp for no post-processing, so face and mesh counts are the ones stored in
    // the file.
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "glb");
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    const aiNode* root = childNamed(scene->mRootNode, c.root);
    ASSERT_NE(root, nullptr);
    aiVector3D scale, position;
    aiQuaternion rotation;
    // The root carries a uniform 0.001 scale, checked on each axis after decomposing its matrix.
    root->mTransformation.Decompose(scale, rotation, position);
    EXPECT_NEAR(scale.x, 0.001, 1e-9);
    EXPECT_NEAR(scale.y, 0.001, 1e-9);
    EXPECT_NEAR(scale.z, 0.001, 1e-9);
    // One child node per surface, in the scene's order.
    ASSERT_EQ(root->mNumChildren, expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(expected[i].label);
      const aiNode* node = root->mChildren[i];
      EXPECT_EQ(node->mName.C_Str(), expected[i].label);
      size_t triangles = 0;
      // One mesh per non-empty group; the k-th mesh's material must carry the k-th group's colour,
      // with the surface opacity as alpha.
      ASSERT_EQ(node->mNumMeshes, expected[i].colours.size());
      for (unsigned k = 0; k < node->mNumMeshes; ++k) {
        const aiMesh* mesh = scene->mMeshes[node->mMeshes[k]];
        triangles += mesh->mNumFaces;
        EXPECT_TRUE(mesh->HasNormals());
        aiColor4D colour;
        ASSERT_EQ(scene->mMaterials[mesh->mMaterialIndex]->Get(AI_MATKEY_BASE_COLOR, colour), aiReturn_SUCCESS);
        EXPECT_NEAR(colour.r, expected[i].colours[k][0], 1e-6);
        EXPECT_NEAR(colour.g, expected[i].colours[k][1], 1e-6);
        EXPECT_NEAR(colour.b, expected[i].colours[k][2], 1e-6);
        EXPECT_NEAR(colour.a, expected[i].opacity, 1e-6);
      }
      EXPECT_EQ(triangles, expected[i].triangles);
    }

    // What assimp does not carry: blending, double sides, hidden surfaces.
    const Glb glb = parseGlb(bytes);
    // The value() defaults are glTF's defaults, so metallicFactor must be written out as 0. A
    // missing roughnessFactor reads as 1 and a missing alphaMode as OPAQUE. BLEND is required
    // exactly when alpha is below 1.
    for (const json& material : glb.document["materials"]) {
      EXPECT_TRUE(material.value("doubleSided", false));
      EXPECT_EQ(material["pbrMetallicRoughness"].value("metallicFactor", 1.0), 0.0);
      EXPECT_EQ(material["pbrMetallicRoughness"].value("roughnessFactor", 1.0), 1.0);
      const double alpha = material["pbrMetallicRoughness"]["baseColorFactor"][3];
      EXPECT_EQ(material.value("alphaMode", "OPAQUE"), alpha < 1 ? "BLEND" : "OPAQUE");
    }
    const std::vector<Surface> read = surfaces(glb);
    ASSERT_EQ(read.size(), expected.size());
    // Only hidden surfaces may carry extras.shown false; a shown surface must not.
    for (size_t i = 0; i < read.size(); ++i)
      EXPECT_EQ(read[i].node.contains("extras") && read[i].node["extras"]["shown"] == false, !expected[i].shown)
          << read[i].name;
    EXPECT_EQ(glb.document["asset"]["generator"], "orn-share");
  }
}

// Compressed and plain files of the same inputs: the same surfaces and
// triangles, positions within one quantisation step, normals within the
// 8-bit steps. Assimp 5.2 does not decode EXT_meshopt_compression, so the
// compressed file is decoded here with meshoptimizer.
TEST_F(ShareGlb, CompressedHoldsThePlainTriangles) {
  // No case passes --hide or --opacity, so the expectations come from default choices.
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"teaching set", {TEACHING_MODEL_DIR}},
      {"one interleaved .wrl", {kSmallWrl}},
      {"one .orn", {std::string(TEACHING_MODEL_DIR) + "/RWM.orn"}},
  };
  for (const auto& [name, inputs] : cases) {
    SCOPED_TRACE(name);
    const Glb plain = parseGlb(share(inputs, "plain.glb"));
    std::vector<std::string> compressedArguments = inputs;
    compressedArguments.push_back("--compress");
    const Glb compressed = parseGlb(share(compressedArguments, "compressed.glb"));
    // Each extension must be listed both as used and as required.
    for (const char* extension : {"KHR_mesh_quantization", "EXT_meshopt_compression"}) {
      EXPECT_NE(std::find(compressed.document["extensionsUsed"].begin(), compressed.document["extensionsUsed"].end(),
                          extension),
                compressed.document["extensionsUsed"].end());
      EXPECT_NE(std::find(compressed.document["extensionsRequired"].begin(),
                          compressed.document["extensionsRequired"].end(), extension),
                compressed.document["extensionsRequired"].end());
    }
    // Tiny files gain nothing from compression; the teaching set must.
    if (inputs.front() == TEACHING_MODEL_DIR) {
      // The compressed binary chunk must be under a third of the plain one.
      EXPECT_LT(compressed.bin.size() * 3, plain.bin.size());
    }
    // a holds the plain file's surfaces and b the compressed file's; only the plain side is
    // checked against the scene.
    const std::vector<Surface> a = surfaces(plain), b = surfaces(compressed);
    const std::vector<Expected> expected = expectedSurfaces(inputs);
    ASSERT_EQ(a.size(), expected.size());
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) {
      SCOPED_TRACE(a[i].name);
      EXPECT_EQ(a[i].name, expected[i].label);
      EXPECT_EQ(b[i].name, a[i].name);
      EXPECT_EQ(a[i].triangles(), expected[i].triangles);
      ASSERT_EQ(b[i].primitives.size(), a[i].primitives.size());
      for (size_t p = 0; p < a[i].primitives.size(); ++p)
        EXPECT_EQ(canonicalTriangles(b[i].primitives[p].indices), canonicalTriangles(a[i].primitives[p].indices));
      ASSERT_EQ(b[i].positions.size(), a[i].positions.size());
      // Bounding box of the plain positions; the flat array is x,y,z per vertex, so k % 3 picks
      // the axis.
      double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
      for (size_t k = 0; k < a[i].positions.size(); ++k) {
        low[k % 3] = std::min(low[k % 3], a[i].positions[k]);
        high[k % 3] = std::max(high[k % 3], a[i].positions[k]);
      }
      const double extent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
      // worstNormal starts at 1 and only falls, keeping the smallest cosine seen.
      double worstPosition = 0, worstNormal = 1;
      for (size_t k = 0; k < a[i].positions.size(); ++k)
        worstPosition = std::max(worstPosition, std::abs(b[i].positions[k] - a[i].positions[k]));
      // dot is divided by the compressed normal's length only, so it is the cosine when the plain
      // normal has unit length.
      for (size_t v = 0; v + 2 < a[i].normals.size(); v += 3) {
        double dot = 0, length = 0;
        for (int c = 0; c < 3; ++c) {
          dot += a[i].normals[v + c] * b[i].normals[v + c];
          length += b[i].normals[v + c] * b[i].normals[v + c];
        }
        worstNormal = std::min(worstNormal, dot / std::sqrt(length));
      }
      // The allowance is half a 16-bit step of the largest extent plus 1e-5 of it. An extent of 10
      // allows 10/65535*0.5 + 1e-4, about 1.76e-4.
      EXPECT_LE(worstPosition, extent / 65535 * 0.5 + 1e-5 * extent);
      // A cosine of 0.995 is about 5.7 degrees.
      EXPECT_GT(worstNormal, 0.995);
    }
  }
}

TEST_F(ShareGlb, RepeatedLabelsGetNumberedNodeNames) {
  // Three copies of one input share a label, so the second and third nodes get " (2)" and " (3)".
  const Glb glb = parseGlb(share({kSmallWrl, kSmallWrl, kSmallWrl}, "three.glb"));
  const std::vector<Surface> read = surfaces(glb);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].name, "small_surface.wrl");
  EXPECT_EQ(read[1].name, "small_surface.wrl (2)");
  EXPECT_EQ(read[2].name, "small_surface.wrl (3)");
  // Each node's mesh carries the node's numbered name too.
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(glb.document["meshes"][int(read[i].node["mesh"])]["name"], read[i].name);
}

} // namespace
