#pragma once
// Runs a program as a user runs it from a shell, without an X display (an
// error window that tried to show would end it with the toolkit's own
// message), and keeps its exit status and what it printed.
#include "TempDir.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
  int status = -1; // the exit status, -1 if it did not exit by itself
  std::string out, err;
};

// `word` as one shell word.
inline std::string shellWord(const std::string& word) {
  std::string result = "'";
  for (char c : word) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// Runs `program` with `arguments` in the current directory, or in
// `directory` when one is given; its output goes through files in `scratch`.
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const TempDir& scratch, const std::string& directory = "") {
  std::string command = "env -u DISPLAY " + shellWord(program);
  for (const std::string& argument : arguments) command += " " + shellWord(argument);
  if (!directory.empty()) command = "cd " + shellWord(directory) + " && " + command;
  const std::string out = scratch.file(".program-stdout"), err = scratch.file(".program-stderr");
  command += " >" + shellWord(out) + " 2>" + shellWord(err);
  ProgramRun run;
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = readFile(out);
  run.err = readFile(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

} // namespace testsupport
