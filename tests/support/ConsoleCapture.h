#pragma once
// Everything written to standard output (printf and std::cout alike) while
// the object lives: the descriptor itself is redirected to a temporary file.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace testsupport {

class ConsoleCapture {
public:
  ConsoleCapture() {
    std::fflush(stdout);
    std::cout.flush();
    file_ = std::tmpfile();
    saved_ = dup(1);
    dup2(fileno(file_), 1);
  }
  ~ConsoleCapture() { finish(); }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Ends the capture (if still running) and returns what was written.
  const std::string& text() {
    finish();
    return text_;
  }

private:
  void finish() {
    if (!file_) return;
    std::fflush(stdout);
    std::cout.flush();
    dup2(saved_, 1);
    close(saved_);
    std::rewind(file_);
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text_.append(buffer, got);
    std::fclose(file_);
    file_ = nullptr;
  }
  std::FILE* file_ = nullptr;
  int saved_ = -1;
  std::string text_;
};

} // namespace testsupport
