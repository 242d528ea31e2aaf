// orn-render: pictures of surface models without a display.
#include "OrnRender.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
  render::RenderOptions options;
  std::string message;
  const int answered = cli::answerArguments(render::parseArguments(argc, argv, options, message), "orn-render",
                                            render::helpText(), message, stdout, stderr);
  // A non-negative answer ends the program with that status; only a negative one goes on to
  // render, with its messages sent to standard error.
  if (answered >= 0) return answered;
  return render::runRender(options, std::cerr);
}
