// ORN loading and model drawing, each beside a baseline measured in the same
// run, reported as ratios (docs/perf/orn.md):
//   - readOrn of ~10k, 100k and 1M-triangle files vs open + fread of the same
//     bytes into a fresh buffer (target: ratio <= 2);
//   - peak heap bytes during a load vs the loaded model's geometry bytes
//     (target: ratio <= 2), counted by this program's operator new, and the
//     peak RSS of a child process loading the 1M file;
//   - draw(true) of the 1M-triangle model vs glClear alone and vs one
//     glDrawElements of the same triangles (needs an X display; Xvfb is fine).
// The meshes are tori (closed, no degenerate triangles) written once with
// writeOrn into a temporary directory.
//   bench_orn [benchmark options]       run under xvfb-run for the draw part
//   bench_orn --write-tori DIR          only write torus_{10k,100k,1M}.orn into DIR
#include "OrnFormat.h"
#include "SurfaceModel.h"
#include "SurfaceView.h" // initGlState

#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/gl.h>
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// ---------------------------------------------------------------- heap count
// Every operator new of this program is counted (by usable size), so the peak
// of a load can be read off. std::vector, the model and the toolkit's widgets
// all allocate through it; stdio's small buffer does not.
namespace {
std::atomic<int64_t> heapNow{0};
std::atomic<int64_t> heapPeak{0};

void* countedAlloc(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  int64_t now = heapNow += static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = heapPeak.load();
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void countedFree(void* p) {
  if (!p) return;
  heapNow -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}
} // namespace

void* operator new(size_t size) { return countedAlloc(size); }
void* operator new[](size_t size) { return countedAlloc(size); }
void operator delete(void* p) noexcept { countedFree(p); }
void operator delete[](void* p) noexcept { countedFree(p); }
void operator delete(void* p, size_t) noexcept { countedFree(p); }
void operator delete[](void* p, size_t) noexcept { countedFree(p); }

namespace {

// ---------------------------------------------------------------- test files

struct Sizes {
  const char* label;
  int ring; // the torus has ring x ring vertices and 2 ring^2 triangles
};
const Sizes kSizes[] = {{"10k", 71}, {"100k", 224}, {"1M", 707}};

// A torus of ring x ring vertices, 4 coloured groups of rows plus the
// whole-surface group; outward normals, counter-clockwise from outside.
OrnMesh torus(int ring) {
  OrnMesh m;
  const float R = 2.0f, r = 0.7f;
  m.vertexCount = ring * ring;
  for (int i = 0; i < ring; ++i)
    for (int j = 0; j < ring; ++j) {
      float u = 6.2831853f * static_cast<float>(i) / static_cast<float>(ring);
      float v = 6.2831853f * static_cast<float>(j) / static_cast<float>(ring);
      float n[3] = {std::cos(u) * std::cos(v), std::sin(u) * std::cos(v), std::sin(v)};
      float p[3] = {(R + r * std::cos(v)) * std::cos(u), (R + r * std::cos(v)) * std::sin(u), r * std::sin(v)};
      for (int a = 0; a < 3; ++a) {
        m.positions.push_back(p[a]);
        m.normals.push_back(n[a]);
        m.inwardNormals.push_back(-n[a]);
      }
    }
  const int groups = 5;
  m.groupCount = groups;
  m.forward.resize(groups);
  std::vector<uint32_t>& whole = m.forward[groups - 1];
  auto at = [ring](int i, int j) { return static_cast<uint32_t>((i % ring) * ring + (j % ring)); };
  for (int i = 0; i < ring; ++i) {
    std::vector<uint32_t>& group = m.forward[static_cast<size_t>(i * (groups - 1) / ring)];
    for (int j = 0; j < ring; ++j) {
      const uint32_t quad[6] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)};
      group.insert(group.end(), quad, quad + 6);
      whole.insert(whole.end(), quad, quad + 6);
    }
  }
  const float colours[groups][3] = {{0.9f, 0.2f, 0.2f}, {0.2f, 0.8f, 0.3f}, {0.3f, 0.4f, 0.9f},
                                    {0.9f, 0.8f, 0.2f}, {1, 1, 1}};
  for (int g = 0; g < groups; ++g) {
    const auto& list = m.forward[g];
    m.triangleCounts.push_back(static_cast<int32_t>(list.size() / 3));
    m.colours.insert(m.colours.end(), colours[g], colours[g] + 3);
    std::vector<uint32_t> reversed;
    reversed.reserve(list.size());
    for (size_t t = list.size() / 3; t-- > 0;) reversed.insert(reversed.end(), &list[3 * t], &list[3 * t] + 3);
    m.reverse.push_back(std::move(reversed));
  }
  for (int a = 0; a < 3; ++a) {
    m.boundsMin[a] = a < 2 ? -(R + r) : -r;
    m.boundsMax[a] = a < 2 ? R + r : r;
  }
  return m;
}

class Files {
public:
  Files() {
    char pattern[] = "/tmp/bench_orn_XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    dir_ = pattern;
    for (const Sizes& s : kSizes) {
      std::string path = dir_ + "/torus_" + s.label + ".orn";
      std::string error;
      if (!writeOrn(torus(s.ring), path.c_str(), error)) {
        std::fprintf(stderr, "writeOrn: %s\n", error.c_str());
        std::abort();
      }
      paths_.push_back(path);
    }
  }
  ~Files() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::string& path(int64_t index) const { return paths_[static_cast<size_t>(index)]; }

private:
  std::string dir_;
  std::vector<std::string> paths_;
};

Files* files = nullptr;

// readOrn prints four lines per load: sent nowhere while benchmarking.
class QuietConsole {
public:
  QuietConsole() : saved_(std::cout.rdbuf(&sink_)) {}
  ~QuietConsole() { std::cout.rdbuf(saved_); }

private:
  std::stringbuf sink_;
  std::streambuf* saved_;
};

std::unique_ptr<SurfaceModel> load(const std::string& path) {
  QuietConsole quiet;
  auto model = std::make_unique<SurfaceModel>(path.c_str());
  if (model->readOrn() != 0) std::abort();
  return model;
}

// ---------------------------------------------------------------- loading

// Memory modes of the load benchmarks (second argument):
//   0 fresh: every large block comes from new pages (mmap), so both sides pay
//     for first touching their memory, as a load into a running viewer does;
//   1 reused: large blocks are recycled from the heap and the baseline reads
//     into one buffer touched beforehand: the pure copying and checking cost.
const char* const kModes[] = {"fresh memory", "reused memory"};

void setMemoryMode(int64_t mode) {
  if (mode == 0) {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  } else {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024); // glibc's largest
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  }
}

void label(benchmark::State& state) {
  state.SetLabel(std::string(kSizes[state.range(0)].label) + " triangles, " + kModes[state.range(1)]);
}

// Baseline: open, and read every byte into a buffer.
void BM_FreadBaseline(benchmark::State& state) {
  setMemoryMode(state.range(1));
  const std::string& path = files->path(state.range(0));
  const auto size = static_cast<size_t>(std::filesystem::file_size(path));
  std::unique_ptr<uint8_t[]> reused;
  if (state.range(1) == 1) {
    reused.reset(new uint8_t[size]);
    std::memset(reused.get(), 0, size);
  }
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> fresh(reused ? nullptr : new uint8_t[size]);
    uint8_t* buffer = reused ? reused.get() : fresh.get();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    size_t got = std::fread(buffer, 1, size, f);
    std::fclose(f);
    if (got != size) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  label(state);
}

// The whole load as the program does it: a new model, readOrn, the model freed.
void BM_ReadOrn(benchmark::State& state) {
  setMemoryMode(state.range(1));
  const std::string& path = files->path(state.range(0));
  const auto size = static_cast<size_t>(std::filesystem::file_size(path));
  for (auto _ : state) {
    auto model = load(path);
    benchmark::DoNotOptimize(model.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  label(state);
}

// Peak heap of one load over the loaded model's geometry bytes.
void BM_LoadPeakMemory(benchmark::State& state) {
  const std::string& path = files->path(state.range(0));
  double ratio = 0, peakBytes = 0, modelBytes = 0;
  for (auto _ : state) {
    const int64_t before = heapNow.load();
    heapPeak = before;
    auto model = load(path);
    peakBytes = static_cast<double>(heapPeak.load() - before);
    modelBytes = static_cast<double>(model->geometryBytes());
    ratio = peakBytes / modelBytes;
  }
  state.counters["peak_MB"] = peakBytes / 1e6;
  state.counters["model_MB"] = modelBytes / 1e6;
  state.counters["peak/model"] = ratio;
  state.SetLabel(kSizes[state.range(0)].label);
}

// Baseline and load side by side for each size and mode, so that the noise of
// a shared machine hits both alike.
void loadArgs(benchmark::internal::Benchmark* b) {
  for (int64_t mode : {0, 1})
    for (int64_t size : {0, 1, 2}) b->Args({size, mode});
}
BENCHMARK(BM_FreadBaseline)->Apply(loadArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadOrn)->Apply(loadArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadPeakMemory)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---------------------------------------------------------------- drawing

constexpr int kWindow = 512;

struct GlScene {
  Fl_Gl_Window* window = nullptr;
  std::unique_ptr<SurfaceModel> model;
};
GlScene* scene = nullptr;

// GL state as the view's initGlState, a camera that fits the
// torus into the window, and the client state the view enables before draw.
void setUpGl() {
  initGlState();
  glViewport(0, 0, kWindow, kWindow);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.414, 0.414, -0.414, 0.414, 1.0, 1000.0); // 45 degrees, as the view
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -1.6f * 5.4f);
  glRotatef(35, 1, 0, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnable(GL_CULL_FACE);
}

bool haveGl(benchmark::State& state) {
  if (scene) return true;
  state.SkipWithError("no X display: run under xvfb-run");
  return false;
}

void BM_FrameClearOnly(benchmark::State& state) {
  if (!haveGl(state)) return;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
  }
}

// One glDrawElements of the whole-surface group: every triangle once, one pass.
void BM_FrameOneDrawElements(benchmark::State& state) {
  if (!haveGl(state)) return;
  const SurfaceModel& m = *scene->model;
  const auto& whole = m.forwardIndices[static_cast<size_t>(m.groupCount - 1)];
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glVertexPointer(3, GL_FLOAT, 0, m.positions.data());
    glNormalPointer(GL_FLOAT, 0, m.normals.data());
    glCullFace(GL_BACK);
    glColor4f(0.9f, 0.2f, 0.2f, 1.0f);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(whole.size()), GL_UNSIGNED_INT, whole.data());
    glFinish();
  }
  state.counters["triangles"] = static_cast<double>(whole.size() / 3);
}

// SurfaceModel::draw: two passes (inside grey, outside coloured), one call per group.
void BM_FrameModelDraw(benchmark::State& state) {
  if (!haveGl(state)) return;
  const bool forward = state.range(0) != 0;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene->model->draw(forward);
    glFinish();
  }
  state.SetLabel(forward ? "forward" : "reverse");
}

BENCHMARK(BM_FrameClearOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameOneDrawElements)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameModelDraw)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------- ratios

// Prints the usual table, then the ratios of each measurement to its baseline.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The median when the run is repeated, else the one measurement.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Iteration && !medians_.count(run.run_name.str()))
        times_[run.run_name.str()] = run.GetAdjustedRealTime();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[run.run_name.str()] = run.GetAdjustedRealTime();
        medians_.insert(run.run_name.str());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nRatios (same run; medians when repeated):\n");
    for (int mode = 0; mode < 2; ++mode)
      for (int i = 0; i < 3; ++i) {
        const std::string args = std::to_string(i) + "/" + std::to_string(mode) + "/";
        double base = time("BM_FreadBaseline/" + args), orn = time("BM_ReadOrn/" + args);
        if (base > 0 && orn > 0)
          std::printf("  readOrn / fread, %-4s triangles, %-13s: %.2f  (%.3f ms vs %.3f ms)\n", kSizes[i].label,
                      kModes[mode], orn / base, orn, base);
      }
    double clear = time("BM_FrameClearOnly"), one = time("BM_FrameOneDrawElements");
    double forward = time("BM_FrameModelDraw/1"), reverse = time("BM_FrameModelDraw/0");
    if (clear > 0 && one > 0 && forward > 0) {
      std::printf("  draw(true) frame / clear-only frame:           %.2f  (%.2f ms vs %.2f ms)\n", forward / clear,
                  forward, clear);
      std::printf("  draw(true) frame / one-glDrawElements frame:   %.2f  (%.2f ms vs %.2f ms)\n", forward / one,
                  forward, one);
      std::printf("  draw(false) frame / draw(true) frame:          %.2f\n", reverse / forward);
    }
    std::fflush(stdout);
  }

private:
  double time(const std::string& prefix) const {
    for (const auto& [name, t] : times_)
      if (name.rfind(prefix, 0) == 0) return t;
    return 0;
  }
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

// Peak resident memory of one load of the 1M file, seen by the kernel: this
// program runs itself again (a new process, whose heap holds nothing to
// reuse), which reads VmRSS, loads the file, reads the peak VmHWM and prints
// the growth beside the model's geometry bytes.
long procStatusKb(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long value = -1;
  const size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, length) == 0) value = std::strtol(line + length, nullptr, 10);
  std::fclose(f);
  return value;
}

constexpr const char* kRssFlag = "--measure-load-rss";

int measureLoadRss(const char* path) {
  const long before = procStatusKb("VmRSS:");
  auto model = load(path);
  const long peak = procStatusKb("VmHWM:");
  std::printf("%ld %ld %ld\n", before, peak, static_cast<long>(model->geometryBytes() / 1024));
  return 0;
}

void reportRss(const std::string& path) {
  const std::string command = "/proc/" + std::to_string(::getpid()) + "/exe " + kRssFlag + " " + path;
  std::FILE* child = ::popen(command.c_str(), "r");
  if (!child) return;
  long before = -1, peak = -1, modelKb = -1;
  int fields = std::fscanf(child, "%ld %ld %ld", &before, &peak, &modelKb);
  ::pclose(child);
  if (fields != 3 || before < 0 || peak < 0 || modelKb <= 0) return;
  std::printf("  peak RSS growth of a 1M load (new process): %ld KiB, model %ld KiB: ratio %.2f\n",
              peak - before, modelKb, static_cast<double>(peak - before) / static_cast<double>(modelKb));
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kRssFlag) == 0) return measureLoadRss(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--write-tori") == 0) { // the test files, kept, for show_file
    std::string error;
    for (const Sizes& s : kSizes) {
      const std::string path = std::string(argv[2]) + "/torus_" + s.label + ".orn";
      if (!writeOrn(torus(s.ring), path.c_str(), error)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return 1;
      }
      std::printf("%s\n", path.c_str());
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Files generated;
  files = &generated;

  GlScene gl;
  if (std::getenv("DISPLAY")) {
    gl.window = new Fl_Gl_Window(kWindow, kWindow, "bench_orn");
    gl.window->mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
    gl.window->end();
    gl.window->show();
    while (!gl.window->shown()) Fl::wait(0.01);
    Fl::flush();
    gl.window->make_current();
    setUpGl();
    gl.model = load(generated.path(2));
    scene = &gl;
  }

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reportRss(generated.path(2));
  scene = nullptr;
  delete gl.window;
  benchmark::Shutdown();
  return 0;
}
