// Soak run of the real application (run it under Xvfb): many cycles of the
// teaching-set load, Remove All, and opening and removing single files, with
// the resident memory reported every few cycles. Memory that a cycle leaves
// behind shows as growth from report to report.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/soak [--cycles N] [--every N] [--max-growth-mb M]
//                                                            [--driver-threads]
//
// One cycle, each step through the command the menus run:
//   1. "Load Durur Ozuved Model": the twelve surfaces and the section volume;
//   2. "Remove All";
//   3. "Load .orn file" with one of the teaching surfaces, then "Open a
//      single .wrl file" with a generated surface of 5000 triangles: two rows;
//   4. a refused .wrl (its Error! window is closed with its OK) and a refused
//      .orn;
//   5. each row removed with its Remove button.
// File dialogs are answered from a timer, as a user would. Standard output
// (the readers' lines) goes to /dev/null; the report goes to standard error.
// Columns: resident memory (VmRSS); the same once the allocator has given
// its free pages back (malloc_trim); everything live on the heap, the GL
// driver's buffers included; and what lives through operator new, which is
// the program's own objects (models, widgets, strings) but not the driver's.
// Mesa's software rasterizer runs on the drawing thread (LP_NUM_THREADS=0,
// unless set already) unless --driver-threads is given: its worker threads
// hold scene memory that varies from frame to frame and would hide the
// program's own. Exits 1 if, over the second half of the cycles, the trimmed
// resident memory grew by more than --max-growth-mb (default 5) or the
// program's own memory by more than 1 MB; 2 on wrong usage or when a step
// did not do what it should.
//
// The teaching set is the project's generated one, or the directory in
// TEACHING_MODEL_DIR.
#include "Startup.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"
#include "TeachingWorkspace.h"
#include "TeachingSetLayout.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Window.H>
#include <FL/gl.h>
#include <FL/glut.H>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

namespace {

struct Options {
  int cycles = 300;
  int every = 50;
  double maxGrowthMb = 5.0;
  bool driverThreads = false;
};

// --cycles N, --every N, --max-growth-mb M (with "=" or a space),
// --driver-threads. False on anything else.
bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i], value;
    if (arg == "--driver-threads") {
      options.driverThreads = true;
      continue;
    }
    std::size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return false;
    }
    char* end = nullptr;
    double number = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || !(number > 0) || number > 1e6) return false;
    if (arg == "--cycles") options.cycles = static_cast<int>(number);
    else if (arg == "--every") options.every = static_cast<int>(number);
    else if (arg == "--max-growth-mb") options.maxGrowthMb = number;
    else return false;
  }
  return options.cycles > 0 && options.every > 0;
}

// Bytes live through operator new: the program's own objects (models,
// widgets, strings), not the GL driver's, which allocates with malloc.
std::atomic<long long> liveNewBytes{0};

double newHeapMb() { return static_cast<double>(liveNewBytes.load()) / (1024.0 * 1024.0); }

// Bytes the allocator has handed out and not got back, in MB: everything the
// process holds on the heap, the GL driver's buffers included, whatever the
// allocator keeps mapped for reuse.
double heapInUseMb() {
  struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Resident memory of this process in MB (VmRSS of /proc/self/status).
double residentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return -1;
}

// The answer every file dialog gets while a command runs.
std::string dialogAnswer;
int dialogsAnswered = 0;

void answerDialogs(void*) {
  if (theUI && theUI->fileChooser && theUI->fileChooser->shown()) {
    theUI->fileChooser->value(dialogAnswer.c_str());
    theUI->fileChooser->hide();
    ++dialogsAnswered;
  }
  Fl::repeat_timeout(0.005, answerDialogs);
}

// A flat grid of 50 × 50 quads, as the VRML reader takes it: every triangle
// twice (both faces), two colour entries per triangle.
void writeGridVrml(const std::string& path) {
  constexpr int kQuads = 50;
  std::ofstream out(path);
  out << "#VRML V2.0 utf8\nShape {\n geometry IndexedFaceSet {\n  coord Coordinate {\n   point [\n";
  for (int j = 0; j <= kQuads; ++j)
    for (int i = 0; i <= kQuads; ++i) out << "    " << i * 0.1 << ' ' << j * 0.1 << ' ' << (i * j % 7) * 0.01 << ",\n";
  out << "   ]\n  }\n  color Color {\n   color [\n";
  // Two colour runs: the reader takes at most 49.
  for (int t = 0; t < 2 * kQuads * kQuads; ++t) out << (t < kQuads * kQuads ? "    0 0.5 1, 0 0.5 1,\n" : "    1 0 0, 1 0 0,\n");
  out << "   ]\n  }\n  colorPerVertex FALSE\n  solid FALSE\n  coordIndex [\n";
  for (int j = 0; j < kQuads; ++j) {
    for (int i = 0; i < kQuads; ++i) {
      int a = j * (kQuads + 1) + i, b = a + 1, c = a + kQuads + 1, d = c + 1;
      out << "   " << a << ", " << b << ", " << c << ", -1, " << a << ", " << c << ", " << b << ", -1,\n";
      out << "   " << b << ", " << d << ", " << c << ", -1, " << b << ", " << c << ", " << d << ", -1,\n";
    }
  }
  out << "  ]\n }\n}\n";
}

// Presses OK on every shown Error! window, as the user would.
int closeErrorWindows() {
  std::vector<Fl_Window*> popups;
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
    if (w->label() && std::strcmp(w->label(), "Error!") == 0) popups.push_back(w);
  for (Fl_Window* popup : popups) static_cast<Fl_Group*>(popup)->child(1)->do_callback();
  Fl::wait(0); // the popups are freed from the event loop
  return static_cast<int>(popups.size());
}

template <class Command>
void withAnswer(const std::string& path, Command command) {
  dialogAnswer = path;
  command();
  dialogAnswer.clear();
}

// One cycle; false (with a line on stderr) if a step did not do what it should.
bool runCycle(SurfaceViewerUI* ui, const std::string& dir) {
  auto fail = [](const char* what) {
    std::fprintf(stderr, "soak: %s\n", what);
    return false;
  };
  ui->loadTeachingModel();
  if (ui->view->models.size() != 12 || !ui->view->volumeLoaded()) return fail("the teaching set did not load");
  ui->removeAll();
  if (!ui->view->models.empty()) return fail("Remove All left models");

  withAnswer(dir + "/Durur_Ozuved/CA.orn", [&] { ui->openOrnFile(); });
  withAnswer(dir + "/grid.wrl", [&] { ui->openVrmlFile(); });
  if (ui->view->models.size() != 2 || ui->modelPack->children() != 2) return fail("the single files did not open");

  withAnswer(dir + "/bad.wrl", [&] { ui->openVrmlFile(); });
  withAnswer(dir + "/bad.orn", [&] { ui->openOrnFile(); });
  if (ui->view->models.size() != 2) return fail("a refused file changed the model list");
  if (closeErrorWindows() != 1) return fail("the refused .wrl showed no Error! window of its own");

  while (ui->modelPack->children() > 0) {
    Fl_Group* row = ui->modelPack->child(0)->as_group();
    row->child(2)->do_callback(); // its Remove button
    Fl::wait(0);                  // the row is deleted from the event loop
  }
  if (!ui->view->models.empty()) return fail("the Remove buttons left models");
  Fl::wait(0);
  return true;
}

// Lets the program go idle before memory is read: pending redraws drawn,
// the GL driver done with the last frame's buffers.
void settle() {
  for (int i = 0; i < 5; ++i) Fl::wait(0.02);
  if (glut_window) {
    glut_window->make_current();
    glFinish();
  }
}

struct Sample {
  double resident;     // VmRSS
  double trimmed;      // VmRSS once the allocator has given its free pages back
  double mallocHeap;   // everything live on the heap
  double newHeap;      // live through operator new
};

Sample measure() {
  Sample sample;
  sample.resident = residentMb();
  sample.mallocHeap = heapInUseMb();
  sample.newHeap = newHeapMb();
  malloc_trim(0);
  sample.trimmed = residentMb();
  return sample;
}

void report(int cycle, const Sample& s, double seconds) {
  std::fprintf(stderr, "%5d  %8.1f  %7.1f  %11.1f  %8.1f  %7.0f\n", cycle, s.resident, s.trimmed, s.mallocHeap,
               s.newHeap, seconds);
}

std::string prepareWorkingDirectory() {
  const std::string dir = bench::enterTeachingWorkspace("viewer_soak");
  writeGridVrml(dir + "/grid.wrl");
  std::ofstream(dir + "/bad.wrl") << "#VRML V2.0 utf8\nnot a surface\n";
  std::ofstream(dir + "/bad.orn") << "not a mesh";
  return dir;
}

} // namespace

// Every other operator new and delete form of the library ends in these.
// They pair malloc with free themselves; GCC's check cannot see that once
// library code that calls them is inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  liveNewBytes += static_cast<long long>(malloc_usable_size(p));
  return p;
}

void operator delete(void* p) noexcept {
  if (!p) return;
  liveNewBytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: soak [--cycles N] [--every N] [--max-growth-mb M] [--driver-threads]\n");
    return 2;
  }
  // Mesa's software rasterizer keeps scene memory in its worker threads
  // that rises and falls by up to about 150 MB from frame to frame; on the
  // drawing thread it keeps none, so what stays is the program's.
  if (!options.driverThreads) setenv("LP_NUM_THREADS", "0", 0);
  const std::string dir = prepareWorkingDirectory();
  bench::QuietConsole quiet; // the readers' lines; the report goes to standard error
  Fl::add_timeout(0.005, answerDialogs);
  SurfaceViewerUI* ui = startViewer(); // loads the set once, as start-up does
  ui->removeAll();
  Fl::wait(0);

  const auto start = std::chrono::steady_clock::now();
  std::fprintf(stderr, "cycle  resident  trimmed  malloc heap  new heap  seconds\n");
  settle();
  report(0, measure(), 0);
  // The second half: from the first report at or after half the cycles.
  Sample halfway{}, last{};
  bool halfwaySeen = false;
  int status = 0;
  for (int cycle = 1; cycle <= options.cycles; ++cycle) {
    if (!runCycle(ui, dir)) {
      status = 2;
      break;
    }
    if (cycle % options.every == 0 || cycle == options.cycles) {
      settle();
      const Sample sample = measure();
      if (!halfwaySeen && 2 * cycle >= options.cycles) {
        halfway = sample;
        halfwaySeen = true;
      }
      last = sample;
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      report(cycle, sample, seconds);
    }
  }
  if (status == 0 && halfwaySeen) {
    const double resident = last.trimmed - halfway.trimmed, own = last.newHeap - halfway.newHeap;
    std::fprintf(stderr, "second half: resident (trimmed) %+.1f MB, the program's own memory %+.2f MB\n", resident,
                 own);
    if (resident > options.maxGrowthMb || own > 1.0) {
      std::fprintf(stderr, "soak: memory grew in the second half (limits %.1f MB resident, 1 MB own)\n",
                   options.maxGrowthMb);
      status = 1;
    }
  }
  std::fprintf(stderr, "%d file dialogs answered\n", dialogsAnswered);
  std::error_code ignored;
  if (chdir("/tmp") == 0) std::filesystem::remove_all(dir, ignored);
  return status;
}
