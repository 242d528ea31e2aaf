#include "OrnFormat.h"
