// Measures the anatomy of a teaching set from its meshes and prints each
// figure beside its published human range. Exit status: 0 when every figure
// is in range, 1 when one is not, 2 when the set cannot be measured.
#include "TeachingAnatomy.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: %s <teaching-directory>\n", argc ? argv[0] : "anatomy_report");
    return 2;
  }
  std::string error;
  try {
    anatomy::TeachingMeshes meshes;
    anatomy::Measurement measurement;
    if (!anatomy::readTeachingMeshes(argv[1], meshes, error) ||
        !anatomy::measureTeachingSet(meshes, measurement, error)) {
      std::fprintf(stderr, "anatomy_report: %s\n", error.c_str());
      return 2;
    }
    std::fputs(anatomy::formatReport(measurement).c_str(), stdout);
    for (const anatomy::Figure& f : measurement.figures)
      if (!f.inRange()) return 1;
    return 0;
  } catch (const std::exception& e) { // e.g. out of memory on a huge mesh
    std::fprintf(stderr, "anatomy_report: %s\n", e.what());
    return 2;
  }
}
