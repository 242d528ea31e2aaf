// Meshes through assimp: every format it reads, its node transforms applied,
// its faces triangulated, one colour group per material colour.
#include "MeshImport.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace convert {

namespace {

class Progress : public Assimp::ProgressHandler {
public:
  explicit Progress(TriangleSink& sink) : sink_(sink) {}
  bool Update(float percentage) override {
    // Each whole percent once: the answer to the caller stays small.
    if (!(percentage >= 0)) return true;
    const int percent = percentage > 1 ? 100 : static_cast<int>(percentage * 100);
    if (percent != last_) {
      last_ = percent;
      sink_.progress(percent / 100.0);
    }
    return true;
  }

private:
  TriangleSink& sink_;
  int last_ = -1;
};

// The file system as assimp sees it, noting material libraries (an OBJ
// file's "mtllib") that are named but cannot be found: assimp only logs
// them, and the user would get grey surfaces without knowing why.
class WatchedFiles : public Assimp::DefaultIOSystem {
public:
  bool Exists(const char* file) const override {
    const bool there = Assimp::DefaultIOSystem::Exists(file);
    if (!there) missing(file);
    return there;
  }
  Assimp::IOStream* Open(const char* file, const char* mode) override {
    Assimp::IOStream* stream = Assimp::DefaultIOSystem::Open(file, mode);
    if (!stream) missing(file);
    else if (isMaterialLibrary(file)) found_ = true;
    return stream;
  }
  // The first material library that was missing, if none was found at all.
  std::string missingLibrary() const { return found_ ? std::string() : missing_; }

private:
  static bool isMaterialLibrary(const char* file) {
    const size_t n = file ? std::strlen(file) : 0;
    if (n < 4) return false;
    std::string end(file + n - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".mtl";
  }
  void missing(const char* file) const {
    if (missing_.empty() && isMaterialLibrary(file)) missing_ = file;
  }
  mutable std::string missing_;
  bool found_ = false;
};

std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Colour materialColour(const aiScene* scene, unsigned materialIndex) {
  if (materialIndex >= scene->mNumMaterials || !scene->mMaterials[materialIndex]) return kDefaultColour;
  const aiMaterial* material = scene->mMaterials[materialIndex];
  // The material assimp makes up for a format without any (STL, PLY, OFF).
  if (material->GetName() == aiString(AI_DEFAULT_MATERIAL_NAME)) return kDefaultColour;
  aiColor4D colour;
  // glTF and other PBR formats give a base colour; the others a diffuse one.
  if (material->Get(AI_MATKEY_BASE_COLOR, colour) != AI_SUCCESS &&
      material->Get(AI_MATKEY_COLOR_DIFFUSE, colour) != AI_SUCCESS)
    return kDefaultColour;
  auto unit = [](float v) { return v != v ? 0.0f : v < 0 ? 0.0f : v > 1 ? 1.0f : v; };
  return Colour{unit(colour.r), unit(colour.g), unit(colour.b)};
}

struct Walk {
  const aiScene* scene;
  const InputOptions& options;
  TriangleSink& sink;
  std::string& error;
  unsigned depth = 0;
};

bool addMesh(Walk& walk, const aiMesh* mesh, const aiMatrix4x4& transform) {
  if (!mesh->mVertices || !(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) return true;
  const Colour colour = walk.options.hasColour ? walk.options.colour : materialColour(walk.scene, mesh->mMaterialIndex);
  if (!walk.sink.selectColour(colour, walk.error)) return false;
  // A mirroring transform turns the winding round; swap two corners back.
  const bool mirrored = transform.Determinant() < 0;
  const bool identity = transform.IsIdentity();
  for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
    const aiFace& face = mesh->mFaces[f];
    if (face.mNumIndices != 3) continue; // points and lines
    float corner[3][3];
    for (int k = 0; k < 3; ++k) {
      const unsigned index = face.mIndices[k];
      if (index >= mesh->mNumVertices) {
        walk.error = "face " + std::to_string(f) + " refers to vertex " + std::to_string(index) + ", but its mesh has " +
                     std::to_string(mesh->mNumVertices) + " vertices";
        return false;
      }
      aiVector3D p = mesh->mVertices[index];
      if (!identity) p = transform * p;
      corner[k][0] = p.x;
      corner[k][1] = p.y;
      corner[k][2] = p.z;
    }
    if (!walk.sink.addTriangle(corner[0], mirrored ? corner[2] : corner[1], mirrored ? corner[1] : corner[2],
                                   walk.error))
      return false;
  }
  return true;
}

bool addNode(Walk& walk, const aiNode* node, const aiMatrix4x4& parent) {
  if (++walk.depth > 1000) {
    walk.error = "the scene's node tree is deeper than 1000 levels";
    return false;
  }
  const aiMatrix4x4 transform = parent * node->mTransformation;
  for (unsigned m = 0; m < node->mNumMeshes; ++m) {
    const unsigned index = node->mMeshes[m];
    if (index >= walk.scene->mNumMeshes) {
      walk.error = "a node refers to mesh " + std::to_string(index) + " of " + std::to_string(walk.scene->mNumMeshes);
      return false;
    }
    if (!addMesh(walk, walk.scene->mMeshes[index], transform)) return false;
  }
  for (unsigned c = 0; c < node->mNumChildren; ++c)
    if (!addNode(walk, node->mChildren[c], transform)) return false;
  --walk.depth;
  return true;
}

} // namespace

bool importWithAssimp(const std::string& path, const InputOptions& options, TriangleSink& sink,
                      std::string& error) {
  Assimp::Importer importer;
  importer.SetProgressHandler(new Progress(sink)); // the importer deletes it
  auto* files = new WatchedFiles;
  importer.SetIOHandler(files); // the importer deletes it
  // Read without any post-processing, so that nothing uses the scene before
  // it is checked.
  const aiScene* read = importer.ReadFile(path, 0);
  // Some importers (OBJ with a stray two-corner face) do not report every
  // kind of face they made; the check below would refuse that, and
  // triangulation would pass over polygons it was not told of. The kinds
  // are counted here from the faces themselves.
  if (read && read->mMeshes) {
    for (unsigned m = 0; m < read->mNumMeshes; ++m) {
      aiMesh* mesh = read->mMeshes[m];
      if (!mesh || !mesh->mFaces) continue; // the check says what is wrong
      unsigned types = 0;
      for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const unsigned n = mesh->mFaces[f].mNumIndices;
        types |= n == 1 ? aiPrimitiveType_POINT : n == 2 ? aiPrimitiveType_LINE : n == 3 ? aiPrimitiveType_TRIANGLE
                 : n > 3 ? aiPrimitiveType_POLYGON : 0;
      }
      if (types) mesh->mPrimitiveTypes = types;
    }
  }
  // Then check what the format's importer made (face indices inside their
  // mesh, counts that match their arrays) before anything else uses it: the
  // post-processing steps trust it. Then triangulate polygons (concave ones
  // too); nothing else: welding, normals and transforms are done here, the
  // same way for every format.
  const aiScene* scene =
      read ? importer.ApplyPostProcessing(aiProcess_ValidateDataStructure | aiProcess_Triangulate) : nullptr;
  if (!scene) {
    std::string why = importer.GetErrorString();
    error = why.empty() ? "not a mesh file that can be read" : "not read as a mesh: " + why;
    return false;
  }
  if (!scene->mRootNode || scene->mNumMeshes == 0) {
    error = "the file holds no triangles";
    return false;
  }
  const std::string library = files->missingLibrary();
  if (!library.empty() && !options.hasColour)
    sink.note("the material library " + baseName(library) + " is missing; its materials take the default colour");
  Walk walk{scene, options, sink, error};
  return addNode(walk, scene->mRootNode, aiMatrix4x4());
}

} // namespace convert
