#include "SurfaceModel.h"
int SurfaceModel::readVrml() { return -1; }
