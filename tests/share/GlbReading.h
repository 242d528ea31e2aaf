/*
 * Reads a glTF 2 binary into its JSON document and BIN bytes, then turns the surfaces under the
 * first scene's root node into flat position, normal and index arrays that tests can compare.
 * parseGlb checks the header and chunk layout. surfaces then asks accessorValues for each
 * attribute and index list. accessorValues gets its bytes from viewBytes, which decodes a
 * meshopt-compressed view first, and converts each element with component. canonicalTriangles puts
 * index lists into an order-free form so two files' triangles compare equal, and any layout the
 * reader does not expect throws std::runtime_error.
 */
#pragma once
// A .glb read back by the tests themselves, plain or meshopt-compressed: the
// container, its JSON, and each surface node's triangles with positions in
// millimetres (the node's own dequantisation applied) and unit normals.
#include <meshoptimizer.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace glbtest {

using nlohmann::json;

// The parsed JSON chunk and the BIN chunk's bytes; bin stays empty when the file has no BIN chunk.
struct Glb {
  json document;
  std::string bin;
};

// Copies four bytes from `at` into a uint32_t in host byte order.
inline uint32_t u32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

inline Glb parseGlb(const std::string& bytes) {
  // A 12-byte header (magic, version 2, total length) and an 8-byte JSON chunk header come first,
  // so anything under 20 bytes is refused.
  if (bytes.size() < 20 || bytes.compare(0, 4, "glTF") != 0 || u32(bytes, 4) != 2)
    throw std::runtime_error("not a glTF 2 binary");
  if (u32(bytes, 8) != bytes.size()) throw std::runtime_error("header length is not the file's");
  const uint32_t jsonLength = u32(bytes, 12);
  // The JSON chunk must carry the JSON type, lie inside the file and have a length padded to a
  // multiple of four.
  if (u32(bytes, 16) != 0x4E4F534Au || 20 + size_t(jsonLength) > bytes.size() || jsonLength % 4)
    throw std::runtime_error("bad JSON chunk");
  Glb glb;
  glb.document = json::parse(bytes.substr(20, jsonLength));
  size_t at = 20 + jsonLength;
  // A BIN chunk is optional, but when present it must be the last chunk and end exactly at the
  // file's end.
  if (at < bytes.size()) {
    const uint32_t binLength = u32(bytes, at);
    if (u32(bytes, at + 4) != 0x004E4942u || at + 8 + binLength != bytes.size()) throw std::runtime_error("bad BIN chunk");
    glb.bin = bytes.substr(at + 8, binLength);
  }
  return glb;
}

// The bytes a buffer view stands for: decoded when it is meshopt-compressed.
inline std::string viewBytes(const Glb& glb, int index) {
  const json& view = glb.document["bufferViews"][index];
  // A compressed view holds encoded bytes in the BIN, and the decoded size is count × byteStride,
  // e.g. 100 vertices of 12 bytes give 1200.
  if (view.contains("extensions") && view["extensions"].contains("EXT_meshopt_compression")) {
    const json& e = view["extensions"]["EXT_meshopt_compression"];
    const size_t count = e["count"], stride = e["byteStride"];
    const size_t offset = e.value("byteOffset", 0), length = e["byteLength"];
    if (e["buffer"] != 0 || offset + length > glb.bin.size()) throw std::runtime_error("compressed view outside BIN");
    std::string out(count * stride, '\0');
    const auto* source = reinterpret_cast<const unsigned char*>(glb.bin.data() + offset);
    // Triangle index data goes to the index decoder and other modes to the vertex decoder; both
    // return 0 on success.
    const int result = e["mode"] == "TRIANGLES"
                           ? meshopt_decodeIndexBuffer(out.data(), count, stride, source, length)
                           : meshopt_decodeVertexBuffer(out.data(), count, stride, source, length);
    if (result != 0) throw std::runtime_error("meshopt could not decode view " + std::to_string(index));
    return out;
  }
  // Plain views are slices of the BIN chunk, which is buffer 0 in a .glb.
  if (view["buffer"] != 0) throw std::runtime_error("plain view outside BIN");
  const size_t offset = view.value("byteOffset", 0), length = view["byteLength"];
  if (offset + length > glb.bin.size()) throw std::runtime_error("view outside BIN");
  return glb.bin.substr(offset, length);
}

// Reads one component by its glTF type code; normalized integers are scaled to 0..1 if unsigned or
// -1..1 if signed.
inline double component(const std::string& bytes, size_t at, int type, bool normalized) {
  switch (type) {
  case 5126: { float f; std::memcpy(&f, bytes.data() + at, 4); return f; }
  case 5123: { uint16_t v; std::memcpy(&v, bytes.data() + at, 2); return normalized ? v / 65535.0 : v; }
  // Signed values are clamped at -1: int16 -32768 / 32767 is about -1.00003 and is returned as -1.
  case 5122: { int16_t v; std::memcpy(&v, bytes.data() + at, 2); return normalized ? std::max(v / 32767.0, -1.0) : v; }
  case 5121: { uint8_t v; std::memcpy(&v, bytes.data() + at, 1); return normalized ? v / 255.0 : v; }
  case 5120: { int8_t v; std::memcpy(&v, bytes.data() + at, 1); return normalized ? std::max(v / 127.0, -1.0) : v; }
  case 5125: { uint32_t v; std::memcpy(&v, bytes.data() + at, 4); return v; }
  }
  throw std::runtime_error("unknown component type");
}

inline int componentSize(int type) { return type == 5126 || type == 5125 ? 4 : (type == 5123 || type == 5122) ? 2 : 1; }

// An accessor's values, `width` per element.
inline std::vector<double> accessorValues(const Glb& glb, int index, int width) {
  const json& a = glb.document["accessors"][index];
  const int type = a["componentType"];
  const bool normalized = a.value("normalized", false);
  const size_t count = a["count"];
  const std::string bytes = viewBytes(glb, a["bufferView"]);
  const json& view = glb.document["bufferViews"][int(a["bufferView"])];
  // Without a byteStride the elements are packed, e.g. three floats give a stride of 12.
  const size_t stride = view.value("byteStride", size_t(width * componentSize(type)));
  const size_t offset = a.value("byteOffset", 0);
  std::vector<double> out;
  for (size_t i = 0; i < count; ++i)
    for (int c = 0; c < width; ++c) {
      // Each component must lie wholly inside the view's bytes, or the read throws.
      const size_t at = offset + i * stride + c * componentSize(type);
      if (at + componentSize(type) > bytes.size()) throw std::runtime_error("accessor outside its view");
      out.push_back(component(bytes, at, type, normalized));
    }
  return out;
}

struct Primitive {
  // -1 when the primitive names no material.
  int material = -1;
  std::vector<uint32_t> indices;
};

struct Surface {
  std::string name;
  json node;
  std::vector<double> positions; // mm, the node's translation and scale applied
  std::vector<double> normals;
  std::vector<Primitive> primitives;
  size_t triangles() const {
    size_t n = 0;
    for (const Primitive& p : primitives) n += p.indices.size() / 3;
    return n;
  }
};

// The root's children, in order. Every primitive of a surface must share its
// vertex accessors.
inline std::vector<Surface> surfaces(const Glb& glb) {
  const json& d = glb.document;
  // The root is the first node of the first scene; each of its children becomes one Surface, in
  // order.
  const json& root = d["nodes"][int(d["scenes"][0]["nodes"][0])];
  std::vector<Surface> out;
  for (int child : root["children"]) {
    const json& node = d["nodes"][child];
    Surface s;
    s.name = node.value("name", "");
    s.node = node;
    // A child without a mesh is kept with empty arrays, so list positions still match the
    // children.
    if (node.contains("mesh")) {
      const json& mesh = d["meshes"][int(node["mesh"])];
      const int position = mesh["primitives"][0]["attributes"]["POSITION"];
      const int normal = mesh["primitives"][0]["attributes"]["NORMAL"];
      s.positions = accessorValues(glb, position, 3);
      s.normals = accessorValues(glb, normal, 3);
      // Positions are flat x, y, z triples, so i % 3 picks the axis: with x translation 10 and x
      // scale 2, x 0.5 becomes 11. Normals are not transformed.
      const std::vector<double> t = node.value("translation", std::vector<double>{0, 0, 0});
      const std::vector<double> k = node.value("scale", std::vector<double>{1, 1, 1});
      for (size_t i = 0; i < s.positions.size(); ++i) s.positions[i] = t[i % 3] + k[i % 3] * s.positions[i];
      for (const json& p : mesh["primitives"]) {
        // Vertex arrays are read once, from the first primitive, so any primitive that points at
        // other accessors is refused.
        if (p["attributes"]["POSITION"] != position || p["attributes"]["NORMAL"] != normal)
          throw std::runtime_error(s.name + ": primitives do not share their vertices");
        Primitive primitive;
        primitive.material = p.value("material", -1);
        // Index values come back as doubles and are narrowed to uint32_t.
        for (double v : accessorValues(glb, p["indices"], 1)) primitive.indices.push_back(static_cast<uint32_t>(v));
        s.primitives.push_back(std::move(primitive));
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Triangles as index triples turned so the smallest index leads (winding
// kept), sorted: two lists of the same triangles in any order compare equal.
inline std::vector<std::array<uint32_t, 3>> canonicalTriangles(const std::vector<uint32_t>& indices) {
  std::vector<std::array<uint32_t, 3>> out;
  // A trailing group of fewer than three indices is dropped.
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    std::array<uint32_t, 3> t{indices[i], indices[i + 1], indices[i + 2]};
    while (t[0] > t[1] || t[0] > t[2]) t = {t[1], t[2], t[0]};
    out.push_back(t);
  }
  std::sort(out.begin(), out.end());
  return out;
}

} // namespace glbtest
