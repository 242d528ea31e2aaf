#pragma once
// The page: the template built from share/web with the scene filled in, as
// three script elements that hold the scene's description (JSON), the
// compressed surfaces (.glb, base64) and the section volume (zlib, base64).
#include <cstdint>
#include <string>
#include <vector>

namespace share {

struct PageVolume {
  int dims[3] = {0, 0, 0};
  float spacing[3] = {1, 1, 1};
  float origin[3] = {0, 0, 0};
  int dataType = 0;
  int sectionNumbers[3] = {1, 1, 1}; // along x, y, z, from 1
  const std::vector<uint8_t>* bytes = nullptr;
};

struct PageSurface {
  std::string label, node;
  float opacity = 1;
  bool shown = true;
};

struct PageScene {
  std::string title;
  bool scaleLabel = false;
  bool gradient = false;
  float background[3] = {0, 0, 0};
  std::vector<PageSurface> surfaces;
  // The panel's rows top to bottom, as indices into `surfaces`; empty: in
  // the order of `surfaces` (drawing order stays that order either way).
  std::vector<int> rows;
  const PageVolume* volume = nullptr; // null: none
};

// The JSON of the orn-scene element, "</" written "<\/".
std::string sceneJson(const PageScene& scene);

// Standard base64 with padding, no line breaks.
std::string base64(const void* data, size_t size);

// zlib (RFC 1950) deflate of `size` bytes; false with `error` set.
bool zlibCompress(const void* data, size_t size, std::string& out, std::string& error);

// `text` with &, <, >, " and ' as entities.
std::string escapeHtml(const std::string& text);

// The whole page from `pageTemplate`: its title set, its scene marker
// replaced by the scene's description and surfaces, its volume marker (after
// the page's script) by the volume. False with `error` set when the template
// lacks a marker, holds one twice, or has them the wrong way round.
bool fillPage(const std::string& pageTemplate, const PageScene& scene, const std::string& compressedGlb,
              std::string& page, std::string& error);

} // namespace share
