#include "app/language_texts.h"
