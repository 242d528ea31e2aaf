#include "FileBytes.h"
