#pragma once
// Runs orn-share (and orn-render, for the refusals both must give alike) as
// a user does, with no display.
#include "TempDir.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace sharetest {

struct ProgramRun {
  int status = -1;
  std::string out, err;
};

inline std::string quoted(const std::string& word) {
  std::string result = "'";
  for (char c : word) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const testsupport::TempDir& scratch) {
  std::string command = "env -u DISPLAY " + quoted(program);
  for (const std::string& argument : arguments) command += " " + quoted(argument);
  const std::string out = scratch.file("stdout.txt"), err = scratch.file("stderr.txt");
  command += " >" + quoted(out) + " 2>" + quoted(err);
  ProgramRun run;
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = testsupport::readFile(out);
  run.err = testsupport::readFile(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

inline ProgramRun runShare(const std::vector<std::string>& arguments, const testsupport::TempDir& scratch) {
  return runProgram(ORN_SHARE, arguments, scratch);
}

} // namespace sharetest
