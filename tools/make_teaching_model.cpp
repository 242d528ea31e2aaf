// Writes the synthetic "Durur Ozuved" teaching model (twelve ORN surfaces and
// the raw section volume) into a directory, for the viewer to load.
#include "TeachingModel.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: %s <output-directory>\n", argc ? argv[0] : "make_teaching_model");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  bool ok = false;
  try {
    ok = teaching::writeTeachingModel(argv[1], error);
  } catch (const std::exception& e) { // e.g. out of memory
    error = e.what();
  }
  if (!ok) {
    std::fprintf(stderr, "make_teaching_model: %s\n", error.c_str());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("Teaching model written to %s in %.1f s\n", argv[1], seconds);
  return 0;
}
