#include "VrmlFormat.h"
