#include "Startup.h"

#include <cstdio>

int main(int argc, char **argv) {
  // --help and --version are answered before the display is opened, so that
  // they work without one; every other argument is ignored.
  const int answered = answerInfoRequest(argc, argv, stdout);
  if (answered >= 0)
    return answered;
  return runViewer();
}
