#include "app/language_list.h"
