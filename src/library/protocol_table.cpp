#include "library/protocol_table.h"
