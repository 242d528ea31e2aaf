/*
 * Builds the self-contained page. fillPage checks the two markers in the template and replaces the
 * first with two script elements: the scene JSON from sceneJson and the base64 of the compressed
 * .glb. It replaces the second with a base64 zlib stream of the section volume, or with nothing
 * when there is no volume. It also puts the escaped title into the template's <title>. sceneJson,
 * base64, zlibCompress and escapeHtml are the encoders it relies on. Every fallible step runs
 * before `page` is cleared, so on failure `page` keeps its old contents.
 */
#include "SharePage.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace share {

namespace {

using ordered_json = nlohmann::ordered_json;

// Each marker must appear exactly once, with the volume marker after the scene marker. Both are
// removed from the output.
constexpr const char* kMarker = "<!--ORN-SCENE-->";
constexpr const char* kVolumeMarker = "<!--ORN-VOLUME-->";

// A float as the short decimal a person wrote (0.0253, not 0.02529999...).
double shortDecimal(float value) {
  // %.6g keeps six significant digits: 0.0253f, which as a double is 0.025299999..., prints as
  // "0.0253" and reads back as 0.0253, while 1.23456789 becomes 1.23457.
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
  return std::strtod(text, nullptr);
}

ordered_json triple(const float v[3]) {
  return ordered_json::array({shortDecimal(v[0]), shortDecimal(v[1]), shortDecimal(v[2])});
}

} // namespace

std::string sceneJson(const PageScene& scene) {
  ordered_json j;
  j["format"] = 1;
  j["title"] = scene.title;
  j["scaleLabel"] = scene.scaleLabel;
  j["background"] = {{"gradient", scene.gradient}, {"colour", triple(scene.background)}};
  j["surfaces"] = ordered_json::array();
  for (const PageSurface& s : scene.surfaces)
    j["surfaces"].push_back(
        {{"label", s.label}, {"node", s.node}, {"opacity", shortDecimal(s.opacity)}, {"shown", s.shown}});
  // Rows are left out when empty, so the page falls back to the order of "surfaces".
  if (!scene.rows.empty()) j["rows"] = scene.rows;
  if (scene.volume) {
    const PageVolume& v = *scene.volume;
    // "bytes" is the raw volume length before compression, while the orn-volume element holds the
    // zlib stream.
    j["volume"] = {{"dims", {v.dims[0], v.dims[1], v.dims[2]}},
                   {"spacing", triple(v.spacing)},
                   {"origin", triple(v.origin)},
                   {"dataType", v.dataType},
                   {"bytes", v.bytes ? v.bytes->size() : 0},
                   {"encoding", "zlib"},
                   {"sectionNumbers",
                    {{"x", v.sectionNumbers[0]}, {"y", v.sectionNumbers[1]}, {"z", v.sectionNumbers[2]}}}};
  } else {
    // With no volume, the key is still written, as an explicit null.
    j["volume"] = nullptr;
  }
  // Compact output without ASCII escaping. The replace handler puts U+FFFD in place of invalid
  // UTF-8 instead of throwing.
  const std::string text = j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  // "</" inside the element would end it: JSON reads "<\/" as the same text.
  std::string out;
  out.reserve(text.size());
  // For example, a title holding "</script>" comes out as "<\/script>", which no longer closes the
  // element it sits in.
  for (size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/') out.push_back('\\');
  }
  return out;
}

// Each 3 bytes make 4 characters. A remainder of 1 byte gives 2 characters and "==", a remainder
// of 2 gives 3 characters and "=". For example, "Ma" gives "TWE=" and zero bytes give "".
std::string base64(const void* data, size_t size) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto* p = static_cast<const unsigned char*>(data);
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  if (size - i == 1) {
    const uint32_t v = uint32_t(p[i]) << 16;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
  } else if (size - i == 2) {
    const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
  }
  return out;
}

bool zlibCompress(const void* data, size_t size, std::string& out, std::string& error) {
  // avail_in and avail_out are uInt. Capping the input at half of uInt's range keeps both the
  // input size and deflateBound's slightly larger bound within it.
  if (size > std::numeric_limits<uInt>::max() / 2) {
    error = "the section volume is too large to compress in one piece";
    return false;
  }
  z_stream stream{};
  // Level 9 is zlib's strongest compression.
  if (deflateInit(&stream, 9) != Z_OK) {
    error = "zlib could not start";
    return false;
  }
  // deflateBound sizes the buffer for the whole stream, so a single deflate call with Z_FINISH is
  // expected to end it; total_out then trims the buffer.
  out.resize(deflateBound(&stream, static_cast<uLong>(size)));
  stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  // The stream is released before the result is checked, so it is freed on both outcomes.
  deflateEnd(&stream);
  if (result != Z_STREAM_END) {
    error = "zlib could not compress the section volume";
    return false;
  }
  return true;
}

// Works byte by byte. The bytes of multibyte UTF-8 never equal these ASCII characters, so they
// pass through unchanged.
std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default: out.push_back(c);
    }
  }
  return out;
}

namespace {

// Where `marker` stands in `text`, or npos unless it stands there exactly once.
size_t onlyPlace(const std::string& text, const char* marker) {
  // The second search starts one past the first hit, so a marker that appears twice gives npos.
  const size_t at = text.find(marker);
  if (at == std::string::npos || text.find(marker, at + 1) != std::string::npos) return std::string::npos;
  return at;
}

} // namespace

bool fillPage(const std::string& pageTemplate, const PageScene& scene, const std::string& compressedGlb,
              std::string& page, std::string& error) {
  const size_t marker = onlyPlace(pageTemplate, kMarker);
  const size_t volumeMarker = onlyPlace(pageTemplate, kVolumeMarker);
  if (marker == std::string::npos || volumeMarker == std::string::npos || volumeMarker < marker) {
    error = "the page template must hold the scene marker once, and the volume marker once after it";
    return false;
  }
  // The title inside this JSON is already protected by sceneJson's "<\/" rewriting.
  std::string elements = "<script type=\"application/json\" id=\"orn-scene\">" + sceneJson(scene) + "</script>\n";
  elements += "<script type=\"application/octet-stream\" id=\"orn-surfaces\">" +
              base64(compressedGlb.data(), compressedGlb.size()) + "</script>\n";
  // The volume stands after the page's script: the first frame does not
  // wait for the browser to read it.
  std::string volume;
  // Without a volume or its bytes, `volume` stays empty and the volume marker is simply dropped.
  if (scene.volume && scene.volume->bytes) {
    std::string packed;
    if (!zlibCompress(scene.volume->bytes->data(), scene.volume->bytes->size(), packed, error)) return false;
    volume = "<script type=\"application/octet-stream\" id=\"orn-volume\">" + base64(packed.data(), packed.size()) +
             "</script>\n";
  }
  // Only the part before the scene marker is searched, and only its first <title>…</title> pair
  // gets the title; 7 is the length of "<title>". If either tag is missing, the head is kept as it
  // is.
  std::string head = pageTemplate.substr(0, marker);
  const size_t open = head.find("<title>");
  const size_t close = open == std::string::npos ? std::string::npos : head.find("</title>", open);
  if (open != std::string::npos && close != std::string::npos)
    head.replace(open + 7, close - open - 7, escapeHtml(scene.title));
  const size_t middle = marker + std::strlen(kMarker);
  page.clear();
  // The rest of the template is at most pageTemplate.size() - marker bytes, so this reserve
  // slightly overestimates, by the two markers' lengths.
  page.reserve(head.size() + elements.size() + volume.size() + pageTemplate.size() - marker);
  page += head;
  page += elements;
  // The template text between the two markers is copied unchanged.
  page.append(pageTemplate, middle, volumeMarker - middle);
  page += volume;
  page.append(pageTemplate, volumeMarker + std::strlen(kVolumeMarker), std::string::npos);
  return true;
}

} // namespace share
