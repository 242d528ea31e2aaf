// The installed viewer and teaching-model generator on their command line:
// --help and --version answered without a display and without writing
// anything, unknown options refused before any work is done.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The words of `arguments`, split at blanks.
std::vector<std::string> words(const std::string& arguments) {
  std::vector<std::string> out;
  std::istringstream in(arguments);
  for (std::string word; in >> word;) out.push_back(word);
  return out;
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
    // Run inside the directory, which must stay empty.
    const testsupport::ProgramRun result =
        testsupport::runProgram(c.program, words(c.arguments), directory, directory.path());
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out.rfind(c.out, 0), 0u) << result.out;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("display"), std::string::npos) << "no display was opened: " << result.err;
    EXPECT_TRUE(std::filesystem::is_empty(directory.path())) << "nothing is written";
  }
}

} // namespace
