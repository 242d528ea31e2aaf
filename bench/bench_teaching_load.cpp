// The teaching-model load as the command runs it (twelve ORN reads, a fit
// and a frame after each) against reading the same bytes alone, and the
// frame of the whole teaching model against a cleared frame, all in the real
// application with its real GL window (run under Xvfb).
//
// The teaching set is the project's generated one, or the directory in
// TEACHING_MODEL_DIR.
#include "OrnFormat.h"
#include "Startup.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"
#include "TeachingWorkspace.h"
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

// The application, started in a working directory holding ./Durur_Ozuved, so
// that start-up loads the set (and its sections) once.
SurfaceViewerUI* app() {
  static SurfaceViewerUI* ui = [] {
    bench::enterTeachingWorkspace("bench_teaching");
    bench::QuietConsole quiet;
    return startViewer();
  }();
  return ui;
}

void BM_TeachingLoadCommand(benchmark::State& state) {
  SurfaceViewerUI* ui = app();
  bench::QuietConsole quiet;
  for (auto _ : state) {
    ui->loadTeachingModel();
    benchmark::DoNotOptimize(ui->view->models.size());
  }
  if (ui->view->models.size() != 12) state.SkipWithError("the teaching set did not load");
}

void BM_TeachingReadsOnly(benchmark::State& state) {
  SurfaceViewerUI* ui = app();
  bench::QuietConsole quiet;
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
  bench::QuietConsole quiet;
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
