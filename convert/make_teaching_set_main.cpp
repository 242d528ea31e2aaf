// make-teaching-set: a whole teaching-model directory from a manifest.
#include "TeachingSetBuilder.h"

int main(int argc, char** argv) { return convert::runMakeTeachingSet(argc, argv, stdout, stderr); }
