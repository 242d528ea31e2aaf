// orn-render: pictures of surface models without a display.
#include "OrnRender.h"

#include <iostream>

int main(int argc, char** argv) {
  render::RenderOptions options;
  std::string message;
  switch (render::parseArguments(argc, argv, options, message)) {
  case render::Command::Help: std::cout << render::helpText(); return 0;
  case render::Command::Version: std::cout << render::versionText(); return 0;
  case render::Command::Usage:
    std::cerr << "orn-render: " << message << " (see orn-render --help)" << std::endl;
    return 2;
  case render::Command::Render: break;
  }
  return render::runRender(options, std::cerr);
}
