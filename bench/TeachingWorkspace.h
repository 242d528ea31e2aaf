#pragma once
// What the programs that run the real application in bench/ share: a fresh
// working directory holding ./Durur_Ozuved, where start-up looks for the
// teaching model, and a console that goes to /dev/null while they time or
// soak it (the readers print a few lines per surface).
#include "TeachingModel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// Makes /tmp/<prefix>_XXXXXX, changes into it and returns its path; it is
// removed when the process exits. ./Durur_Ozuved links to $TEACHING_MODEL_DIR
// when that is set, else it is the generated teaching model.
inline std::string enterTeachingWorkspace(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data()) || chdir(name.data()) != 0) std::abort();
  static std::string made;
  made = name.data();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
  });
  const std::string set = made + "/Durur_Ozuved";
  if (const char* given = std::getenv("TEACHING_MODEL_DIR")) {
    if (symlink(given, set.c_str()) != 0) std::abort();
  } else {
    std::string error;
    if (!teaching::writeTeachingModel(set, error)) {
      std::fprintf(stderr, "%s: %s\n", prefix, error.c_str());
      std::exit(2);
    }
  }
  return made;
}

// Standard output goes to /dev/null while it lives.
class QuietConsole {
public:
  QuietConsole() {
    std::fflush(stdout);
    saved_ = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietConsole() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }
  QuietConsole(const QuietConsole&) = delete;
  QuietConsole& operator=(const QuietConsole&) = delete;

private:
  int saved_;
};

} // namespace bench
