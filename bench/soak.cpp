// Soak run of the real application (run it under Xvfb): many cycles of the
// teaching-set load, Remove All, and opening and removing single files, with
// the resident memory reported every few cycles. Memory that a cycle leaves
// behind shows as growth from report to report.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/soak [--cycles N] [--every N] [--max-growth-mb M]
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
// Exits 1 if the memory grew by more than --max-growth-mb (default 5) between
// the first report after cycle 0 and the last, 2 on wrong usage or when a
// step did not do what it should.
//
// The teaching set comes from the project's generator (MAKE_TEACHING_MODEL)
// or from the directory in TEACHING_MODEL_DIR.
#include "Startup.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"
#include "TeachingSetLayout.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Window.H>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Options {
  int cycles = 300;
  int every = 50;
  double maxGrowthMb = 5.0;
};

// --cycles N, --every N, --max-growth-mb M (with "=" or a space). False on
// anything else.
bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i], value;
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

// Bytes the allocator has handed out and not got back, in MB: what the
// program holds, whatever the allocator keeps mapped for reuse.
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

// Standard output to /dev/null while the soak runs.
void quietConsole() {
  std::fflush(stdout);
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, 1);
    close(null);
  }
}

std::string prepareWorkingDirectory() {
  char pattern[] = "/tmp/viewer_soak_XXXXXX";
  if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
  std::string dir = pattern;
  std::string set = dir + "/Durur_Ozuved";
  if (const char* given = std::getenv("TEACHING_MODEL_DIR")) {
    if (symlink(given, set.c_str()) != 0) std::abort();
  } else {
#ifdef MAKE_TEACHING_MODEL
    std::string command = std::string("'") + MAKE_TEACHING_MODEL + "' '" + set + "' > /dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
#else
    std::fprintf(stderr, "soak: set TEACHING_MODEL_DIR (the generator is not built)\n");
    std::exit(2);
#endif
  }
  writeGridVrml(dir + "/grid.wrl");
  std::ofstream(dir + "/bad.wrl") << "#VRML V2.0 utf8\nnot a surface\n";
  std::ofstream(dir + "/bad.orn") << "not a mesh";
  return dir;
}

} // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: soak [--cycles N] [--every N] [--max-growth-mb M]\n");
    return 2;
  }
  const std::string dir = prepareWorkingDirectory();
  quietConsole();
  Fl::add_timeout(0.005, answerDialogs);
  SurfaceViewerUI* ui = startViewer(); // loads the set once, as start-up does
  ui->removeAll();
  Fl::wait(0);

  const auto start = std::chrono::steady_clock::now();
  std::fprintf(stderr, "cycle %4d: resident %7.1f MB, heap in use %7.1f MB (after start-up)\n", 0, residentMb(),
               heapInUseMb());
  double firstReport = -1, lastReport = -1;
  int status = 0;
  for (int cycle = 1; cycle <= options.cycles; ++cycle) {
    if (!runCycle(ui, dir)) {
      status = 2;
      break;
    }
    if (cycle % options.every == 0 || cycle == options.cycles) {
      double mb = residentMb();
      if (firstReport < 0) firstReport = mb;
      lastReport = mb;
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::fprintf(stderr, "cycle %4d: resident %7.1f MB (%+.1f MB since cycle %d), heap in use %7.1f MB, %.0f s\n",
                   cycle, mb, mb - firstReport, options.every, heapInUseMb(), seconds);
    }
  }
  if (status == 0 && lastReport - firstReport > options.maxGrowthMb) {
    std::fprintf(stderr, "soak: resident memory grew by %.1f MB, more than %.1f MB\n", lastReport - firstReport,
                 options.maxGrowthMb);
    status = 1;
  }
  std::fprintf(stderr, "%d file dialogs answered\n", dialogsAnswered);
  std::error_code ignored;
  if (chdir("/tmp") == 0) std::filesystem::remove_all(dir, ignored);
  return status;
}
