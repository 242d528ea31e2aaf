#pragma once
// Shared pieces of the application shell's tests: a private working
// directory (so that no teaching model or help page is found by accident)
// and timers that answer dialogs the way a user would.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

// Runs the test inside a fresh temporary directory and goes back afterwards.
class TempWorkDir {
public:
  TempWorkDir() {
    char pattern[] = "/tmp/viewer-app-test-XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made)
      throw std::runtime_error("mkdtemp failed");
    path_ = made;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempWorkDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempWorkDir(const TempWorkDir &) = delete;
  TempWorkDir &operator=(const TempWorkDir &) = delete;

  const std::filesystem::path &path() const { return path_; }

private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// The shown top-level window whose title contains `text`, or null.
inline Fl_Window *shownWindowTitled(const char *text) {
  for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w))
    if (w->label() && std::strstr(w->label(), text))
      return w;
  return nullptr;
}

// While alive, closes the teaching-model directory chooser whenever one is
// up, as a user who cancels it would: start-up then goes on without a model.
class TeachingChooserCanceller {
public:
  TeachingChooserCanceller() { Fl::add_timeout(kPeriod, tick); }
  ~TeachingChooserCanceller() { Fl::remove_timeout(tick); }
  TeachingChooserCanceller(const TeachingChooserCanceller &) = delete;
  TeachingChooserCanceller &operator=(const TeachingChooserCanceller &) = delete;

private:
  static constexpr double kPeriod = 0.1;
  static void tick(void *) {
    if (Fl_Window *chooser = shownWindowTitled("Teaching Model Directory"))
      chooser->do_callback();
    Fl::repeat_timeout(kPeriod, tick);
  }
};
