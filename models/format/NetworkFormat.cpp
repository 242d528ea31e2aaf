#include "NetworkFormat.h"
