#include "library/program_library.h"
