// orn-convert against assimp's own import, in one run (docs/PERFORMANCE.md):
//   - converting a generated 1M-triangle binary STL into an .orn file (read
//     through assimp, weld, normals, groups, write) against assimp reading
//     the same file with aiProcess_JoinIdenticalVertices (target: ratio <= 1.5);
//   - the peak resident memory of the orn-convert program doing that
//     conversion, against the size of the ORN file it writes (target <= 3).
#include "OrnConvert.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

// A UV sphere of 1000 x 501 quads cut in two: exactly 1,000,000 triangles
// over 500,002 distinct vertices. Calls triangle(a, b, c) for each, in
// order, with its three corners.
template <typename Triangle>
void forEachSphereTriangle(Triangle&& triangle) {
  const int segments = 1000, bands = 501;
  const double pi = 3.14159265358979323846;
  auto point = [&](int b, int s, float* out) {
    const double theta = pi * b / bands, phi = 2 * pi * (s % segments) / segments;
    out[0] = b == 0 || b == bands ? 0.0f : static_cast<float>(10 * std::sin(theta) * std::cos(phi));
    out[1] = b == 0 || b == bands ? 0.0f : static_cast<float>(10 * std::sin(theta) * std::sin(phi));
    out[2] = static_cast<float>(10 * std::cos(theta));
  };
  for (int b = 0; b < bands; ++b)
    for (int s = 0; s < segments; ++s) {
      float p00[3], p01[3], p10[3], p11[3];
      point(b, s, p00), point(b, s + 1, p01), point(b + 1, s, p10), point(b + 1, s + 1, p11);
      if (b != bands - 1) triangle(p00, p10, p11);
      if (b != 0) triangle(p00, p11, p01);
    }
}

// That sphere as binary STL (face normal and three corners per record, as
// every exporter writes them).
const std::string& sphereStl() {
  static const std::string path = [] {
    static std::string dir = (std::filesystem::temp_directory_path() / "bench_convert_XXXXXX").string();
    if (!::mkdtemp(dir.data())) std::abort();
    std::atexit([] { std::filesystem::remove_all(dir); });
    const std::string file = dir + "/sphere_1m.stl";
    std::vector<char> bytes(84, 0);
    uint32_t count = 0;
    forEachSphereTriangle([&](const float* a, const float* b, const float* c) {
      const float normal[3] = {0, 0, 1};
      const char* parts[4] = {reinterpret_cast<const char*>(normal), reinterpret_cast<const char*>(a),
                              reinterpret_cast<const char*>(b), reinterpret_cast<const char*>(c)};
      for (const char* p : parts) bytes.insert(bytes.end(), p, p + 12);
      bytes.insert(bytes.end(), 2, 0);
      ++count;
    });
    std::memcpy(bytes.data() + 80, &count, 4);
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }();
  return path;
}

void BM_AssimpImportJoinIdenticalVertices(benchmark::State& state) {
  const std::string& file = sphereStl();
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file, aiProcess_JoinIdenticalVertices);
    if (!scene) state.SkipWithError(importer.GetErrorString());
    benchmark::DoNotOptimize(scene);
  }
  state.counters["triangles"] = 1e6;
}
BENCHMARK(BM_AssimpImportJoinIdenticalVertices)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OrnConvert(benchmark::State& state) {
  convert::OrnConvertOptions options;
  options.inputs = {sphereStl()};
  options.output = std::filesystem::path(sphereStl()).replace_extension(".orn").string();
  for (auto _ : state) {
    OrnMesh mesh;
    std::string file, error;
    if (!convert::convertInputs(options, mesh, file, error) || !convert::writeConvertedSurface(options, mesh, error))
      state.SkipWithError(error.c_str());
    state.counters["vertices"] = mesh.vertexCount;
  }
}
BENCHMARK(BM_OrnConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

// The assembly's last step alone on the same sphere's triangles (added
// untimed): the crease split, the inside-out check, normals and groups.
void BM_MeshAssemblyFinish(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    convert::MeshAssembly assembly;
    std::string error;
    forEachSphereTriangle([&](const float* a, const float* b, const float* c) { assembly.addTriangle(a, b, c, error); });
    state.ResumeTiming();
    const OrnMesh mesh = assembly.finish();
    state.counters["vertices"] = mesh.vertexCount;
  }
}
BENCHMARK(BM_MeshAssemblyFinish)->Unit(benchmark::kMillisecond)->UseRealTime();

// The high-water mark of a process's resident set (VmHWM), in bytes; 0 once
// it has exited. Read from /proc while it runs, because the rusage of a
// spawned child also counts the memory of the process that spawned it
// (its maximum is carried across exec).
double residentField(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == field) {
      double kib = 0;
      status >> kib;
      return kib * 1024;
    }
    std::getline(status, key);
  }
  return 0;
}
double residentHighWater(pid_t pid) { return residentField(pid, "VmHWM:"); }

// The processes `pid` has started (the import's guarded child), from /proc.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  pid_t child;
  while (list >> child) children.push_back(child);
  return children;
}

// The orn-convert program itself, in a process of its own: its peak resident
// set against the ORN file it wrote. The file is read in a child process
// (the import's guard) while the program builds the surface from what it
// sends: the peak is the largest sum of the two resident sets seen (every
// 2 ms); each one's own high-water mark is shown beside it (their sum is an
// upper bound: the two peaks do not come at the same time).
void BM_OrnConvertPeakMemory(benchmark::State& state) {
  const std::string output = std::filesystem::path(sphereStl()).replace_extension(".peak.orn").string();
  double peakBytes = 0, ornBytes = 0, programBytes = 0, importerBytes = 0;
  for (auto _ : state) {
    const char* argv[] = {ORN_CONVERT_PROGRAM, sphereStl().c_str(), "-q", "-o", output.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, ORN_CONVERT_PROGRAM, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("cannot start orn-convert");
      return;
    }
    int status = 0;
    // The marks only grow, so the last readings before the exit hold them
    // (the last milliseconds write the file, far below the peak).
    while (waitpid(pid, &status, WNOHANG) == 0) {
      programBytes = std::max(programBytes, residentHighWater(pid));
      double together = residentField(pid, "VmRSS:");
      for (pid_t child : childrenOf(pid)) {
        importerBytes = std::max(importerBytes, residentHighWater(child));
        together += residentField(child, "VmRSS:");
      }
      peakBytes = std::max(peakBytes, together);
      usleep(2000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("orn-convert failed");
      return;
    }
    ornBytes = static_cast<double>(std::filesystem::file_size(output));
  }
  state.counters["peak_MB"] = peakBytes / 1e6;
  state.counters["program_MB"] = programBytes / 1e6;
  state.counters["importer_MB"] = importerBytes / 1e6;
  state.counters["orn_MB"] = ornBytes / 1e6;
  state.counters["peak/orn"] = peakBytes / ornBytes;
}
BENCHMARK(BM_OrnConvertPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Prints the usual table, then the conversion's time as a ratio of assimp's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
        times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    double convert = 0, assimp = 0;
    for (const auto& [name, time] : times_) {
      if (name.rfind("BM_OrnConvert/", 0) == 0 || name == "BM_OrnConvert/real_time") convert = time;
      if (name.rfind("BM_AssimpImportJoinIdenticalVertices", 0) == 0) assimp = time;
    }
    if (convert > 0 && assimp > 0)
      std::printf("\norn-convert of 1M triangles / assimp import with JoinIdenticalVertices: %.2f (target <= 1.5)\n",
                  convert / assimp);
  }

private:
  std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
