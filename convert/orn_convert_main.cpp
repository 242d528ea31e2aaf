// orn-convert: users' mesh files into one surface for the viewer.
#include "OrnConvert.h"

int main(int argc, char** argv) { return convert::runOrnConvert(argc, argv, stdout, stderr); }
