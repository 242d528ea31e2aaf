/*
 * SurfaceModel::readOrn, which returns -1, the failure value, on every call.
 */
#include "SurfaceModel.h"
int SurfaceModel::readOrn() { return -1; }
