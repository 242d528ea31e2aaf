/*
 * Packs a scene's surfaces into one binary glTF (.glb) held in a string. writeGlb checks an
 * estimated size, then surfaceArrays turns each surface into flat positions, unit normals and
 * per-group index lists. plainSurface or compressedSurface adds those as views and accessors to a
 * GltfBuilder's single buffer. Each surface becomes a node under one root scaled from millimetres
 * to metres, with one primitive and material per group. The glTF library writes the file; for a
 * compressed scene, completeCompressed then edits the JSON chunk to add what the library cannot
 * express.
 */
#include "GlbWriter.h"

#include "SurfaceModel.h"

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_USE_CPP14
#include <meshoptimizer.h>
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>

namespace share {

namespace {

using json = nlohmann::json;

// glTF lengths are 32-bit; the JSON beside the buffer needs room too.
constexpr uint64_t kMaxBufferBytes = 0xFFFFFFFFull - (64ull << 20);

// One surface as the file holds it: positions, outward unit normals, and the
// forward triangles of each coloured group that has any.
struct SurfaceArrays {
  std::vector<float> positions; // x y z per vertex
  // Same length as positions; each triple is of unit length, or (0, 0, 1) where the model gives no
  // direction.
  std::vector<float> normals;
  struct Group {
    int number = 0; // the model's group index
    float colour[3] = {0, 0, 0};
    // Three indices per triangle, each below vertexCount(); never empty and always a multiple of
    // 3.
    std::vector<uint32_t> indices;
  };
  std::vector<Group> groups;
  size_t vertexCount() const { return positions.size() / 3; }
};

// The group's forward list as the viewer draws it: the interleaved layout's
// first, then the separate arrays', no more than 3 × its triangle count.
const std::vector<uint32_t>* forwardList(const SurfaceModel& m, int g) {
  // g is checked against each vector's size, not groupCount: a model may hold fewer lists than
  // groups, and then null comes back.
  if (static_cast<size_t>(g) < m.groupForward.size()) return &m.groupForward[g];
  if (static_cast<size_t>(g) < m.forwardIndices.size()) return &m.forwardIndices[g];
  return nullptr;
}

void unitNormal(const float* in, float* out) {
  const double length = std::sqrt(double(in[0]) * in[0] + double(in[1]) * in[1] + double(in[2]) * in[2]);
  if (!(length > 1e-12) || !std::isfinite(length)) {
    // A vertex of degenerate triangles only has no direction; any unit
    // vector keeps the file valid and the vertex draws as it did.
    out[0] = 0, out[1] = 0, out[2] = 1;
    return;
  }
  for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(in[c] / length);
}

bool surfaceArrays(const SharedSurface& surface, SurfaceArrays& out, std::string& error) {
  const SurfaceModel& m = *surface.model;
  const bool interleaved = !m.vertexRecords.empty();
  const size_t count = interleaved ? m.vertexRecords.size() : m.positions.size() / 3;
  out.positions.resize(count * 3);
  out.normals.resize(count * 3);
  for (size_t v = 0; v < count; ++v) {
    const float* p = interleaved ? m.vertexRecords[v].position : &m.positions[3 * v];
    static const float kNone[3] = {0, 0, 0};
    // A separate normals array shorter than the positions leaves the remaining vertices with a
    // zero normal, which unitNormal turns into (0, 0, 1).
    const float* n = interleaved ? m.vertexRecords[v].normal : (3 * v + 2 < m.normals.size() ? &m.normals[3 * v] : kNone);
    for (int c = 0; c < 3; ++c) {
      // One non-finite coordinate refuses the whole surface; the message numbers vertices from 1.
      if (!std::isfinite(p[c])) {
        error = surface.label + ": vertex " + std::to_string(v + 1) + " is not a finite point";
        return false;
      }
      out.positions[3 * v + c] = p[c];
    }
    unitNormal(n, &out.normals[3 * v]);
  }
  // Only groups below min(groupCount, kMaxGroups) - 1 are exported; a groupCount of 0 or 1 exports
  // none.
  const int coloured = std::min(m.groupCount, SurfaceModel::kMaxGroups) - 1;
  for (int g = 0; g < coloured; ++g) {
    const std::vector<uint32_t>* list = forwardList(m, g);
    if (!list) continue;
    // Example: triangleCount 5 with a list of 13 indices gives 15, capped to 13, trimmed to 12,
    // i.e. 4 whole triangles; a negative count gives 0 and the group is skipped.
    size_t n = 3 * static_cast<size_t>(std::max(m.triangleCount[g], 0));
    n = std::min(n, list->size());
    n -= n % 3;
    if (n == 0) continue;
    SurfaceArrays::Group group;
    group.number = g;
    for (int c = 0; c < 3; ++c) group.colour[c] = std::clamp(m.groupColour[g][c], 0.0f, 1.0f);
    group.indices.assign(list->begin(), list->begin() + static_cast<std::ptrdiff_t>(n));
    // Only the indices kept after trimming are checked; the message gives the offending index as
    // stored, counted from 0.
    for (uint32_t i : group.indices)
      if (i >= count) {
        error = surface.label + ": a triangle names vertex " + std::to_string(i) + " of " + std::to_string(count);
        return false;
      }
    out.groups.push_back(std::move(group));
  }
  return true;
}

// The model and its one buffer, filled view by view.
class GltfBuilder {
public:
  tinygltf::Model model;
  // Compressed views: bufferView index -> the extension object.
  std::map<int, json> compressedViews;
  // Length of the fallback buffer (index 1), which carries no bytes: the sum of the decoded view
  // lengths, each started on a 4-byte boundary.
  uint64_t fallbackBytes = 0;

  GltfBuilder() {
    model.asset.version = "2.0";
    model.asset.generator = "orn-share";
    model.buffers.emplace_back();
  }

  std::vector<unsigned char>& bytes() { return model.buffers[0].data; }

  size_t append(const void* data, size_t size) {
    std::vector<unsigned char>& buffer = bytes();
    while (buffer.size() % 4) buffer.push_back(0);
    const size_t offset = buffer.size();
    const auto* p = static_cast<const unsigned char*>(data);
    buffer.insert(buffer.end(), p, p + size);
    return offset;
  }

  int view(const void* data, size_t size, int target, int stride = 0) {
    tinygltf::BufferView v;
    v.buffer = 0;
    v.byteOffset = append(data, size);
    v.byteLength = size;
    v.byteStride = static_cast<size_t>(stride);
    v.target = target;
    model.bufferViews.push_back(v);
    return static_cast<int>(model.bufferViews.size()) - 1;
  }

  // A view whose data lives meshopt-encoded in the buffer and decoded in the
  // fallback buffer, which holds no bytes of its own.
  int compressedView(const std::vector<unsigned char>& encoded, size_t count, int stride, bool indices) {
    // The encoded bytes go into buffer 0; the view itself points into the fallback buffer, where a
    // decoder writes the decoded data.
    const size_t compressedOffset = append(encoded.data(), encoded.size());
    while (fallbackBytes % 4) ++fallbackBytes;
    tinygltf::BufferView v;
    v.buffer = 1;
    v.byteOffset = fallbackBytes;
    // Decoded length: count elements of stride bytes, e.g. 1000 vertices of 8-byte quantized
    // positions take 8000 bytes.
    v.byteLength = count * static_cast<size_t>(stride);
    // glTF forbids a byteStride on index views, so only attribute views keep one; the decoder's
    // stride travels in the extension object below.
    v.byteStride = indices ? 0 : static_cast<size_t>(stride);
    v.target = indices ? TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER : TINYGLTF_TARGET_ARRAY_BUFFER;
    fallbackBytes += v.byteLength;
    model.bufferViews.push_back(v);
    const int index = static_cast<int>(model.bufferViews.size()) - 1;
    // Where the encoded data sits in buffer 0; completeCompressed writes this object into the
    // view's EXT_meshopt_compression extension.
    compressedViews[index] = json{{"buffer", 0},
                                  {"byteOffset", compressedOffset},
                                  {"byteLength", encoded.size()},
                                  {"byteStride", stride},
                                  {"count", count},
                                  {"mode", indices ? "TRIANGLES" : "ATTRIBUTES"}};
    return index;
  }

  int accessor(int view, int componentType, size_t count, int type, bool normalized = false,
               std::vector<double> min = {}, std::vector<double> max = {}) {
    tinygltf::Accessor a;
    a.bufferView = view;
    a.byteOffset = 0;
    a.componentType = componentType;
    a.count = count;
    a.type = type;
    a.normalized = normalized;
    a.minValues = std::move(min);
    a.maxValues = std::move(max);
    model.accessors.push_back(a);
    return static_cast<int>(model.accessors.size()) - 1;
  }
};

void boxOf(const std::vector<float>& positions, double min[3], double max[3]) {
  for (int c = 0; c < 3; ++c) min[c] = 1e300, max[c] = -1e300;
  for (size_t i = 0; i < positions.size(); ++i) {
    const int c = static_cast<int>(i % 3);
    min[c] = std::min(min[c], double(positions[i]));
    max[c] = std::max(max[c], double(positions[i]));
  }
}

struct Accessors {
  int position = -1, normal = -1;
  std::vector<int> indices; // one per group
};

Accessors plainSurface(GltfBuilder& b, const SurfaceArrays& s) {
  Accessors out;
  const size_t n = s.vertexCount();
  double min[3], max[3];
  boxOf(s.positions, min, max);
  out.position = b.accessor(b.view(s.positions.data(), s.positions.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                            TINYGLTF_COMPONENT_TYPE_FLOAT, n, TINYGLTF_TYPE_VEC3, false, {min[0], min[1], min[2]},
                            {max[0], max[1], max[2]});
  out.normal = b.accessor(b.view(s.normals.data(), s.normals.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                          TINYGLTF_COMPONENT_TYPE_FLOAT, n, TINYGLTF_TYPE_VEC3);
  // 16-bit indices where every index fits below the restart value 65535.
  const bool shortIndices = n <= 65535;
  for (const SurfaceArrays::Group& g : s.groups) {
    int view;
    if (shortIndices) {
      // Narrowing is exact: every index was checked to be below the vertex count, here at most
      // 65535.
      std::vector<uint16_t> narrow(g.indices.begin(), g.indices.end());
      view = b.view(narrow.data(), narrow.size() * 2, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    } else {
      view = b.view(g.indices.data(), g.indices.size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    }
    // One view and accessor per group, in the order of s.groups, so entry g of out.indices belongs
    // to group g.
    out.indices.push_back(b.accessor(view,
                                     shortIndices ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT
                                                  : TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                     g.indices.size(), TINYGLTF_TYPE_SCALAR));
  }
  return out;
}

// Positions become 16-bit integers over the surface's box (the node's
// translation and uniform scale give millimetres back), normals 8-bit
// normalized; both streams and every index list meshopt-encoded.
Accessors compressedSurface(GltfBuilder& b, const SurfaceArrays& s, double translation[3], double& scale) {
  Accessors out;
  const size_t n = s.vertexCount();
  double min[3], max[3];
  boxOf(s.positions, min, max);
  double extent = 0;
  // One scale for all three axes, from the largest extent, keeps the surface's proportions; an
  // extent of 0 or NaN (flat or empty box) becomes 1.
  for (int c = 0; c < 3; ++c) extent = std::max(extent, max[c] - min[c]);
  if (!(extent > 0)) extent = 1;
  constexpr double kSteps = 65535.0;
  // Example: a largest extent of 131.07 mm gives 0.002 mm per step, so a coordinate 10 mm above
  // the box minimum is stored as 5000.
  scale = extent / kSteps;
  for (int c = 0; c < 3; ++c) translation[c] = n ? min[c] : 0;

  // Four slots per vertex, the fourth left 0: strides of 8 and 4 bytes, the multiples of 4 that
  // glTF vertex attributes and meshopt's vertex encoder need.
  std::vector<uint16_t> positions(4 * n, 0);
  std::vector<int8_t> normals(4 * n, 0);
  double qmin[3] = {65535, 65535, 65535}, qmax[3] = {0, 0, 0};
  for (size_t v = 0; v < n; ++v)
    for (int c = 0; c < 3; ++c) {
      const double q = std::clamp(std::round((double(s.positions[3 * v + c]) - min[c]) / scale), 0.0, kSteps);
      positions[4 * v + c] = static_cast<uint16_t>(q);
      qmin[c] = std::min(qmin[c], q);
      qmax[c] = std::max(qmax[c], q);
      // Normal components map to -127 … 127, which a normalized BYTE reads back as value / 127.
      normals[4 * v + c] = static_cast<int8_t>(std::lround(std::clamp(s.normals[3 * v + c], -1.0f, 1.0f) * 127.0f));
    }
  auto encodeVertices = [&](const void* data, size_t stride) {
    std::vector<unsigned char> encoded(meshopt_encodeVertexBufferBound(n, stride));
    encoded.resize(meshopt_encodeVertexBuffer(encoded.data(), encoded.size(), data, n, stride));
    return encoded;
  };
  out.position = b.accessor(b.compressedView(encodeVertices(positions.data(), 8), n, 8, false),
                            TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, n, TINYGLTF_TYPE_VEC3, false,
                            {qmin[0], qmin[1], qmin[2]}, {qmax[0], qmax[1], qmax[2]});
  out.normal = b.accessor(b.compressedView(encodeVertices(normals.data(), 4), n, 4, false),
                          TINYGLTF_COMPONENT_TYPE_BYTE, n, TINYGLTF_TYPE_VEC3, true);
  const bool shortIndices = n <= 65535;
  for (const SurfaceArrays::Group& g : s.groups) {
    // Cache order first: the same triangles, fewer bytes once encoded.
    std::vector<uint32_t> ordered(g.indices.size());
    // Reorders whole triangles only, so the count stays a multiple of 3, as
    // meshopt_encodeIndexBuffer requires.
    meshopt_optimizeVertexCache(ordered.data(), g.indices.data(), g.indices.size(), n);
    std::vector<unsigned char> encoded(meshopt_encodeIndexBufferBound(ordered.size(), n));
    encoded.resize(meshopt_encodeIndexBuffer(encoded.data(), encoded.size(), ordered.data(), ordered.size()));
    const int size = shortIndices ? 2 : 4;
    out.indices.push_back(b.accessor(b.compressedView(encoded, ordered.size(), size, true),
                                     shortIndices ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT
                                                  : TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                     ordered.size(), TINYGLTF_TYPE_SCALAR));
  }
  return out;
}

uint32_t readU32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

void appendU32(std::string& bytes, uint32_t value) {
  bytes.append(reinterpret_cast<const char*>(&value), 4);
}

// What the glTF library cannot say itself: the fallback buffer's length with
// no bytes behind it, and the extension objects of buffers and views. The
// library's JSON chunk is parsed, completed and packed again with its BIN
// chunk unchanged.
bool completeCompressed(const GltfBuilder& b, std::string& glb, std::string& error) {
  // A GLB opens with a 12-byte header (magic, version, total length); the first chunk's length
  // follows at 12 and its type at 16, and that chunk must be the JSON one.
  if (glb.size() < 20 || readU32(glb, 16) != 0x4E4F534Au) {
    error = "the glTF library wrote no JSON chunk";
    return false;
  }
  const size_t jsonLength = readU32(glb, 12);
  if (20 + jsonLength > glb.size()) {
    error = "the glTF library wrote a short JSON chunk";
    return false;
  }
  json document = json::parse(glb.substr(20, jsonLength));
  const std::string bin = glb.substr(20 + jsonLength);
  json& fallback = document["buffers"][1];
  // The fallback buffer has no bytes to point to, so any uri is dropped and its length set from
  // the decoded views.
  fallback.erase("uri");
  fallback["byteLength"] = b.fallbackBytes;
  // fallback: true tells loaders this buffer is filled by decoding the compressed views.
  fallback["extensions"]["EXT_meshopt_compression"] = json{{"fallback", true}};
  for (const auto& [index, extension] : b.compressedViews)
    document["bufferViews"][static_cast<size_t>(index)]["extensions"]["EXT_meshopt_compression"] = extension;
  std::string text = document.dump();
  while (text.size() % 4) text.push_back(' ');
  std::string out = "glTF";
  appendU32(out, 2);
  // Total: 12-byte header, 8-byte JSON chunk header, the JSON text, then the BIN chunk as written.
  appendU32(out, static_cast<uint32_t>(12 + 8 + text.size() + bin.size()));
  appendU32(out, static_cast<uint32_t>(text.size()));
  appendU32(out, 0x4E4F534Au);
  out += text;
  out += bin; // chunk header and padding as the library wrote them
  glb.swap(out);
  return true;
}

} // namespace

std::vector<std::string> uniqueNames(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  std::map<std::string, int> seen;
  for (const std::string& name : names) {
    std::string candidate = name;
    int number = ++seen[name];
    if (number > 1) {
      // " (2)" may itself be a name given later or earlier: skip those too.
      do {
        candidate = name + " (" + std::to_string(number) + ")";
        ++number;
      } while (std::find(names.begin(), names.end(), candidate) != names.end() ||
               std::find(out.begin(), out.end(), candidate) != out.end());
      // Remembers the last number used, so a later copy continues after it. Example: a, a, a (2)
      // give a, a (3), a (2), since the third name holds (2).
      seen[name] = number - 1;
    }
    out.push_back(candidate);
  }
  return out;
}

std::string validUtf8(const std::string& text) {
  // The JSON dump with error_handler_t::replace turns each invalid UTF-8 sequence into U+FFFD, and
  // parsing gives the string back; valid text comes back unchanged.
  return json::parse(json(text).dump(-1, ' ', false, json::error_handler_t::replace)).get<std::string>();
}

bool writeGlb(const SharedScene& scene, bool compress, std::string& glb, std::string& error) {
  // Sizes first, before anything large is made: the plain layout is the
  // larger one (floats), and a compressed scene's fallback buffer has it too.
  uint64_t total = 0;
  for (const SharedSurface& s : scene.surfaces) {
    const SurfaceModel& m = *s.model;
    // Per vertex 24 bytes of float position and normal, plus 8 per surface for view alignment;
    // each index list 4 bytes per index plus 4 of padding, with both list kinds counted.
    const uint64_t vertices = m.vertexRecords.empty() ? m.positions.size() / 3 : m.vertexRecords.size();
    total += vertices * 24 + 8;
    for (const auto* lists : {&m.groupForward, &m.forwardIndices})
      for (const auto& list : *lists) total += list.size() * 4 + 4;
  }
  if (total > kMaxBufferBytes) {
    error = "the surfaces need " + std::to_string(total) + " bytes, over the 4 GiB a .glb can hold";
    return false;
  }

  GltfBuilder b;
  if (compress) {
    b.model.buffers.emplace_back(); // the fallback, completed below
    b.model.extensionsUsed = {"KHR_mesh_quantization", "EXT_meshopt_compression"};
    // Required, not only used: a loader that cannot decode meshopt cannot read the fallback views.
    b.model.extensionsRequired = b.model.extensionsUsed;
  }
  tinygltf::Node root;
  root.name = validUtf8(scene.title);
  root.scale = {0.001, 0.001, 0.001}; // millimetres to metres
  for (const SharedSurface& surface : scene.surfaces) {
    SurfaceArrays arrays;
    if (!surfaceArrays(surface, arrays, error)) return false;
    tinygltf::Node node;
    node.name = validUtf8(surface.node);
    // A hidden surface is still exported, marked by an extras entry shown: false.
    if (!surface.shown) node.extras = tinygltf::Value(tinygltf::Value::Object{{"shown", tinygltf::Value(false)}});
    if (!arrays.groups.empty()) {
      Accessors accessors;
      if (compress) {
        double translation[3], scale = 1;
        accessors = compressedSurface(b, arrays, translation, scale);
        // glTF applies scale before translation, so a stored q becomes min + q × scale in
        // millimetres, which the root's 0.001 turns into metres.
        node.translation = {translation[0], translation[1], translation[2]};
        node.scale = {scale, scale, scale};
      } else {
        accessors = plainSurface(b, arrays);
      }
      tinygltf::Mesh mesh;
      mesh.name = node.name;
      const float opacity = std::clamp(surface.opacity, 0.0f, 1.0f);
      // accessors.indices[g] belongs to arrays.groups[g]; every primitive shares the surface's
      // position and normal accessors.
      for (size_t g = 0; g < arrays.groups.size(); ++g) {
        tinygltf::Material material;
        // Named by the model's group index counted from 1, so a skipped group leaves a gap in the
        // numbering.
        material.name = validUtf8(surface.label) + " " + std::to_string(arrays.groups[g].number + 1);
        const float* colour = arrays.groups[g].colour;
        material.pbrMetallicRoughness.baseColorFactor = {colour[0], colour[1], colour[2], opacity};
        material.pbrMetallicRoughness.metallicFactor = 0;
        material.pbrMetallicRoughness.roughnessFactor = 1;
        material.doubleSided = true;
        material.alphaMode = opacity < 1 ? "BLEND" : "OPAQUE";
        b.model.materials.push_back(material);
        tinygltf::Primitive primitive;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        primitive.attributes["POSITION"] = accessors.position;
        primitive.attributes["NORMAL"] = accessors.normal;
        primitive.indices = accessors.indices[g];
        primitive.material = static_cast<int>(b.model.materials.size()) - 1;
        mesh.primitives.push_back(primitive);
      }
      b.model.meshes.push_back(mesh);
      node.mesh = static_cast<int>(b.model.meshes.size()) - 1;
    }
    b.model.nodes.push_back(node);
    root.children.push_back(static_cast<int>(b.model.nodes.size()) - 1);
  }
  // The root goes in after its children, so its index is the last and the scene lists it alone.
  b.model.nodes.push_back(root);
  tinygltf::Scene gltfScene;
  gltfScene.nodes = {static_cast<int>(b.model.nodes.size()) - 1};
  b.model.scenes.push_back(gltfScene);
  b.model.defaultScene = 0;
  // The sizes actually built, buffer 0 and the decoded fallback, checked against the same limit as
  // the estimate.
  if (b.bytes().size() > kMaxBufferBytes || b.fallbackBytes > kMaxBufferBytes) {
    error = "the surfaces need more than the 4 GiB a .glb can hold";
    return false;
  }

  std::ostringstream stream;
  tinygltf::TinyGLTF writer;
  // Arguments false, true: compact JSON and binary .glb output.
  if (!writer.WriteGltfSceneToStream(&b.model, stream, false, true)) {
    error = "the glTF library could not write the scene";
    return false;
  }
  glb = stream.str();
  if (compress && !completeCompressed(b, glb, error)) return false;
  // The GLB header holds the total length in 32 bits.
  if (glb.size() > 0xFFFFFFFFull) {
    error = "the .glb would be over 4 GiB";
    return false;
  }
  return true;
}

} // namespace share
