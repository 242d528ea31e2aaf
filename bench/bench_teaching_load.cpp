// The teaching-model load as the command runs it (twelve ORN reads, a fit
// and a frame after each) against reading the same bytes alone, and the
// frame of the whole teaching model against a cleared frame, all in the real
// application with its real GL window (run under Xvfb).
//
// The teaching set comes from the project's generator where it is built
// (MAKE_TEACHING_MODEL), from the directory in TEACHING_MODEL_DIR, or else
// is a stand-in set of twelve spheres written here.
#include "OrnFormat.h"
#include "Startup.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"
#include "TeachingSetLayout.h"

#include <FL/Fl.H>
#include <FL/gl.h>
#include <FL/glut.H>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {


// Standard output goes to /dev/null while a benchmark runs: the readers print
// a few lines per surface, which would otherwise time the terminal.
class QuietConsole {
public:
  QuietConsole() {
    std::fflush(stdout);
    saved_ = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietConsole() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }

private:
  int saved_;
};

// Stand-in set where the generator is not built: twelve spheres of 128 × 64
// quads each (16 512 triangles, 8 385 vertices), one colour group.
[[maybe_unused]] void writeSphereSet(const std::string& dir) {
  constexpr int kSlices = 128, kStacks = 64;
  OrnMesh mesh;
  mesh.vertexCount = (kSlices + 1) * (kStacks + 1);
  for (int j = 0; j <= kStacks; ++j) {
    for (int i = 0; i <= kSlices; ++i) {
      float theta = 3.14159265f * j / kStacks, phi = 6.2831853f * i / kSlices;
      float n[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
      for (int a = 0; a < 3; ++a) {
        mesh.positions.push_back(n[a]);
        mesh.normals.push_back(n[a]);
        mesh.inwardNormals.push_back(-n[a]);
      }
    }
  }
  std::vector<uint32_t> forward;
  for (int j = 0; j < kStacks; ++j) {
    for (int i = 0; i < kSlices; ++i) {
      uint32_t a = j * (kSlices + 1) + i, b = a + 1, c = a + kSlices + 1, d = c + 1;
      forward.insert(forward.end(), {a, c, b, b, c, d});
    }
  }
  std::vector<uint32_t> reverse;
  for (size_t t = forward.size() / 3; t-- > 0;) reverse.insert(reverse.end(), &forward[3 * t], &forward[3 * t] + 3);
  int32_t triangles = static_cast<int32_t>(forward.size() / 3);
  mesh.groupCount = 2;
  mesh.triangleCounts = {triangles, triangles};
  mesh.colours = {0.9f, 0.5f, 0.4f, 0.698039f, 0.8f, 0.8f};
  mesh.forward = {forward, forward};
  mesh.reverse = {reverse, reverse};
  if (mkdir(dir.c_str(), 0700) != 0) std::abort();
  for (int k = 0; k < 12; ++k) {
    for (size_t v = 0; v < mesh.positions.size(); v += 3) mesh.positions[v] += 0.5f; // one beside the other
    for (int a = 0; a < 3; ++a) {
      mesh.boundsMin[a] = 1e30f;
      mesh.boundsMax[a] = -1e30f;
    }
    for (size_t v = 0; v < mesh.positions.size(); ++v) {
      mesh.boundsMin[v % 3] = std::min(mesh.boundsMin[v % 3], mesh.positions[v]);
      mesh.boundsMax[v % 3] = std::max(mesh.boundsMax[v % 3], mesh.positions[v]);
    }
    std::string error;
    if (!writeOrn(mesh, (dir + "/" + teaching_set::kSurfaces[k].fileName).c_str(), error)) std::abort();
  }
}

// The application, started in a working directory holding ./Durur_Ozuved, so
// that start-up loads the set (and its sections) once.
SurfaceViewerUI* app() {
  static SurfaceViewerUI* ui = [] {
    char pattern[] = "/tmp/bench_teaching_XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
    static std::string made = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    std::string set = std::string(pattern) + "/Durur_Ozuved";
    if (const char* given = std::getenv("TEACHING_MODEL_DIR")) {
      if (symlink(given, set.c_str()) != 0) std::abort();
    } else {
#ifdef MAKE_TEACHING_MODEL
      std::string command = std::string("'") + MAKE_TEACHING_MODEL + "' '" + set + "' > /dev/null";
      if (std::system(command.c_str()) != 0) std::abort();
#else
      writeSphereSet(set);
#endif
    }
    QuietConsole quiet;
    return startViewer();
  }();
  return ui;
}

void BM_TeachingLoadCommand(benchmark::State& state) {
  SurfaceViewerUI* ui = app();
  QuietConsole quiet;
  for (auto _ : state) {
    ui->loadTeachingModel();
    benchmark::DoNotOptimize(ui->view->models.size());
  }
  if (ui->view->models.size() != 12) state.SkipWithError("the teaching set did not load");
}

void BM_TeachingReadsOnly(benchmark::State& state) {
  SurfaceViewerUI* ui = app();
  QuietConsole quiet;
  std::string dir = "./Durur_Ozuved";
  for (auto _ : state) {
    ui->view->clearModels();
    for (const auto& entry : teaching_set::kSurfaces)
      ui->view->addOrnModel((dir + "/" + entry.fileName).c_str());
    benchmark::DoNotOptimize(ui->view->models.size());
  }
  ui->loadTeachingModel(); // leave the set as the command leaves it
}

// Baseline: the same twelve files read into memory, nothing parsed.
void BM_ReadSameBytes(benchmark::State& state) {
  app();
  std::vector<char> buffer(1 << 20);
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const auto& entry : teaching_set::kSurfaces) {
      std::FILE* in = std::fopen((std::string("./Durur_Ozuved/") + entry.fileName).c_str(), "rb");
      if (!in) std::abort();
      size_t got;
      while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) bytes += static_cast<int64_t>(got);
      std::fclose(in);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(bytes);
}

// The set the frame benchmarks draw: 0 the one loaded at start-up, 1 the set
// in TEACHING_MODEL_DIR_B (another generator's output, say), loaded through
// the same command by pointing ./Durur_Ozuved at it. The two alternate in one
// run with --benchmark_enable_random_interleaving=true.
void showSet(SurfaceViewerUI* ui, int which) {
  static int shown = 0;
  if (which == shown) return;
  const char* other = std::getenv("TEACHING_MODEL_DIR_B");
  static std::string first = std::filesystem::read_symlink("./Durur_Ozuved").string();
  std::filesystem::remove("./Durur_Ozuved");
  std::filesystem::create_directory_symlink(which ? std::string(other) : first, "./Durur_Ozuved");
  QuietConsole quiet;
  ui->loadTeachingModel();
  shown = which;
}

void BM_FrameTeachingModel(benchmark::State& state) {
  SurfaceViewerUI* ui = app();
  showSet(ui, static_cast<int>(state.range(0)));
  glut_window->make_current();
  for (auto _ : state) {
    ui->view->drawScene(ui->panX, ui->panY);
    glFinish();
  }
  state.counters["models"] = static_cast<double>(ui->view->models.size());
}

// Baseline: a frame that only clears and presents.
void BM_FrameCleared(benchmark::State& state) {
  app();
  glut_window->make_current();
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
    glFinish();
  }
}

} // namespace

BENCHMARK(BM_TeachingLoadCommand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeachingReadsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameTeachingModel)->Arg(0)->Unit(benchmark::kMillisecond);
// The second set only when there is one to compare with (beside a given first one).
[[maybe_unused]] const auto* kSecondSet =
    std::getenv("TEACHING_MODEL_DIR") && std::getenv("TEACHING_MODEL_DIR_B")
        ? benchmark::RegisterBenchmark("BM_FrameTeachingModel", BM_FrameTeachingModel)
              ->Arg(1)
              ->Unit(benchmark::kMillisecond)
        : nullptr;
BENCHMARK(BM_FrameCleared)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
