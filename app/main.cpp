#include "Startup.h"

int main(int, char**) { return runViewer(); }
