// VRML reader throughput: SurfaceModel::readVrml on generated subset files of
// about 10k, 100k and 1M triangles (a torus in four colour bands), against
// the baseline of only reading the same bytes into memory. Prints bytes/s
// (wall clock: the reader uses two threads) per benchmark and, at the end,
// how many times the plain read each reader run takes.
//
//   cmake --build build --target bench_vrml && build/bench/bench_vrml
//   build/bench/bench_vrml --write-torus FILE [TRIANGLES]   only write a file
//
// See docs/perf/vrml.md for figures.
#include "FileBytes.h"
#include "SurfaceModel.h"
#include "VrmlFormat.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// Writes a file of the accepted VRML subset: a closed torus of ring x ring
// vertices and 2 ring^2 triangles in four colour bands (rows of the ring), as
// an exporter lays it out: one vertex per line, the colour list with one
// entry per line and two entries per triangle, the coordIndex list with the
// triangle's two faces (the second one reversed) on one line. ring 707 gives
// 999,698 triangles in about 110 MB.
void writeTorusFile(const std::string& path, int ring) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot write " + path);
  std::fprintf(out, "#VRML V2.0 utf8\n# torus in four colour bands\nShape {\n geometry IndexedFaceSet {\n");
  std::fprintf(out, "  coord Coordinate { point [\n");
  const double R = 2.0, r = 0.7, turn = 6.283185307179586;
  for (int i = 0; i < ring; ++i)
    for (int j = 0; j < ring; ++j) {
      double u = turn * i / ring, v = turn * j / ring;
      double x = (R + r * std::cos(v)) * std::cos(u), y = (R + r * std::cos(v)) * std::sin(u), z = r * std::sin(v);
      bool last = i == ring - 1 && j == ring - 1;
      std::fprintf(out, "   %.6f %.6f %.6f%s\n", x, y, z, last ? " ]" : ",");
    }
  std::fprintf(out, "  }\n  colorPerVertex FALSE\n  color Color { color [\n");
  const double bands[4][3] = {{0.9, 0.2, 0.2}, {0.2, 0.8, 0.3}, {0.3, 0.4, 0.9}, {0.9, 0.8, 0.2}};
  for (int i = 0; i < ring; ++i) {
    const double* c = bands[i * 4 / ring];
    for (int k = 0; k < 2 * ring; ++k) {
      bool last = i == ring - 1 && k == 2 * ring - 1;
      std::fprintf(out, "   %.3f %.3f %.3f,\n   %.3f %.3f %.3f%s\n", c[0], c[1], c[2], c[0], c[1], c[2],
                   last ? " ]" : ",");
    }
  }
  std::fprintf(out, "  }\n  # two faces per triangle, the second one reversed\n  #\n  coordIndex [\n");
  auto at = [ring](int i, int j) { return (i % ring) * ring + (j % ring); };
  for (int i = 0; i < ring; ++i)
    for (int j = 0; j < ring; ++j) {
      int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      std::fprintf(out, "   %d, %d, %d, -1, %d, %d, %d, -1,\n", a, b, c, c, b, a);
      std::fprintf(out, "   %d, %d, %d, -1, %d, %d, %d, -1,\n", a, c, d, d, c, a);
    }
  std::fprintf(out, "  ]\n }\n}\n");
  if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + path);
}

// The ring of a torus of about `triangles` triangles: 10k, 100k and 1M give
// rings of 71, 224 and 707.
int ringFor(int triangles) { return static_cast<int>(std::lround(std::sqrt(triangles / 2.0))); }

// The generated files, made once per run in a private temp directory.
class GeneratedFiles {
public:
  ~GeneratedFiles() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  const std::string& get(int triangles) {
    auto it = paths_.find(triangles);
    if (it != paths_.end()) return it->second;
    if (dir_.empty()) {
      std::string pattern = (std::filesystem::temp_directory_path() / "bench_vrml_XXXXXX").string();
      std::vector<char> name(pattern.begin(), pattern.end());
      name.push_back('\0');
      if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
      dir_ = name.data();
    }
    std::string path = (dir_ / ("torus_" + std::to_string(triangles) + ".wrl")).string();
    writeTorusFile(path, ringFor(triangles));
    return paths_.emplace(triangles, path).first->second;
  }

private:
  std::filesystem::path dir_;
  std::map<int, std::string> paths_;
};

GeneratedFiles& files() {
  static GeneratedFiles instance;
  return instance;
}

// Swallows the reader's console lines while a benchmark runs.
class NullBuffer : public std::streambuf {
protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

class QuietCout {
public:
  QuietCout() : previous_(std::cout.rdbuf(&null_)) {}
  ~QuietCout() { std::cout.rdbuf(previous_); }

private:
  NullBuffer null_;
  std::streambuf* previous_;
};

int64_t fileSize(const std::string& path) { return static_cast<int64_t>(std::filesystem::file_size(path)); }

// Baseline: the same bytes read into memory, nothing else.
void BM_ReadBytes(benchmark::State& state) {
  const std::string& path = files().get(static_cast<int>(state.range(0)));
  std::string bytes, error;
  for (auto _ : state) {
    if (!readWholeFile(path.c_str(), bytes, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * fileSize(path));
}

// The sequential parser alone, on bytes already in memory (no normals, no
// reverse orders).
void BM_ParseVrml(benchmark::State& state) {
  const std::string& path = files().get(static_cast<int>(state.range(0)));
  std::string bytes, error;
  readWholeFile(path.c_str(), bytes, error);
  for (auto _ : state) {
    VrmlSurface surface = parseVrml(bytes);
    if (surface.result != 1) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(surface.triangles.data());
  }
  state.SetBytesProcessed(state.iterations() * fileSize(path));
}

// The whole reader: open, read, parse, build records, normals, reverse orders.
void BM_ReadVrml(benchmark::State& state) {
  const std::string& path = files().get(static_cast<int>(state.range(0)));
  QuietCout quiet;
  for (auto _ : state) {
    SurfaceModel model(path.c_str());
    if (model.readVrml() != 1) state.SkipWithError("readVrml failed");
    benchmark::DoNotOptimize(model.vertexRecords.data());
  }
  state.SetBytesProcessed(state.iterations() * fileSize(path));
  state.counters["triangles"] = static_cast<double>(state.range(0));
}

// The same load (loadVrml) on one thread, beside the two-thread one: what the
// second thread brings.
void BM_LoadVrmlOneThread(benchmark::State& state) {
  const std::string& path = files().get(static_cast<int>(state.range(0)));
  VrmlLoadOptions options;
  options.threads = 1;
  for (auto _ : state) {
    uint64_t size = 0;
    std::string error;
    const int fd = openRegularFd(path.c_str(), size, error);
    FileSource source(fd, size);
    VrmlMesh mesh = loadVrml(source, options);
    ::close(fd);
    if (mesh.result != 1) state.SkipWithError("loadVrml failed");
    benchmark::DoNotOptimize(mesh.records.data());
  }
  state.SetBytesProcessed(state.iterations() * fileSize(path));
}

BENCHMARK(BM_ReadBytes)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseVrml)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadVrml)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadVrmlOneThread)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Console output as usual, then one line per size: reader time / read time
// (wall-clock; the median when --benchmark_repetitions asks for several).
class RatioReporter : public benchmark::ConsoleReporter {
public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      auto& slot = times_[run.run_name.function_name][run.run_name.args];
      if (median || !medians_.count(run.run_name.str())) slot = run.GetAdjustedRealTime();
      if (median) medians_.insert(run.run_name.str());
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto& base = times_["BM_ReadBytes"];
    for (const char* name : {"BM_ParseVrml", "BM_ReadVrml", "BM_LoadVrmlOneThread"})
      for (const auto& [args, time] : times_[name])
        if (base.count(args) && base[args] > 0)
          std::printf("ratio %s/%s to BM_ReadBytes/%s: %.1f\n", name, args.c_str(), args.c_str(), time / base[args]);
    auto& one = times_["BM_LoadVrmlOneThread"];
    for (const auto& [args, time] : times_["BM_ReadVrml"])
      if (one.count(args) && time > 0)
        std::printf("ratio BM_LoadVrmlOneThread/%s to BM_ReadVrml/%s (one thread / two): %.2f\n", args.c_str(),
                    args.c_str(), one[args] / time);
  }

private:
  std::map<std::string, std::map<std::string, double>> times_;
  std::set<std::string> medians_;
};

} // namespace

int main(int argc, char** argv) {
  // bench_vrml --write-torus PATH [TRIANGLES]: only write the test file (by
  // default the 1M one), for show_file and bench/compare_f3d.sh.
  if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--write-torus") {
    int triangles = argc == 4 ? std::atoi(argv[3]) : 1000000;
    if (triangles < 2 || triangles > 100000000) {
      std::fprintf(stderr, "bench_vrml: --write-torus: TRIANGLES must be 2 ... 100000000\n");
      return 2;
    }
    try {
      writeTorusFile(argv[2], ringFor(triangles));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "bench_vrml: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
