// The installed viewer and teaching-model generator on their command line:
// --help and --version answered without a display and without writing
// anything, unknown options refused before any work is done.
#include "TempDir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct ProgramRun {
  int status = -1;
  std::string out, err;
};

// Runs `command` in `directory`, without DISPLAY.
ProgramRun runIn(const std::string& program, const std::string& arguments, const testsupport::TempDir& directory) {
  const std::string out = directory.file(".out"), err = directory.file(".err");
  const std::string command = "cd '" + directory.path() + "' && env -u DISPLAY '" + program + "' " + arguments +
                              " >'" + out + "' 2>'" + err + "'";
  const int status = std::system(command.c_str());
  ProgramRun result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = testsupport::readFile(out);
  result.err = testsupport::readFile(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}

TEST(ProgramOptions, HelpVersionAndUnknownOptions) {
  struct Case {
    const char* program;
    const char* arguments;
    int status;
    const char* out; // the start of standard output
    const char* err; // part of standard error
  } cases[] = {
      {SURFACE_VIEWER, "--help", 0, "Usage: surface_viewer", ""},
      {SURFACE_VIEWER, "-h", 0, "Usage: surface_viewer", ""},
      {SURFACE_VIEWER, "--version", 0, "surface_viewer " VIEWER_VERSION "\n", ""},
      {SURFACE_VIEWER, "ignored --version", 0, "surface_viewer ", ""},
      {MAKE_TEACHING_MODEL, "--help", 0, "Usage: make_teaching_model DIRECTORY", ""},
      {MAKE_TEACHING_MODEL, "-h", 0, "Usage: make_teaching_model DIRECTORY", ""},
      {MAKE_TEACHING_MODEL, "--version", 0, "make_teaching_model " VIEWER_VERSION "\n", ""},
      {MAKE_TEACHING_MODEL, "--size=3", 2, "", "make_teaching_model: unknown option --size"},
      {MAKE_TEACHING_MODEL, "", 2, "", "no output directory given"},
      {MAKE_TEACHING_MODEL, "one two", 2, "", "one output directory only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
    testsupport::TempDir directory("program_options");
    const ProgramRun result = runIn(c.program, c.arguments, directory);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out.rfind(c.out, 0), 0u) << result.out;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("display"), std::string::npos) << "no display was opened: " << result.err;
    EXPECT_TRUE(std::filesystem::is_empty(directory.path())) << "nothing is written";
  }
}

} // namespace
