#pragma once

#include "misc/twTrace.h"

#include <string_view>

// One line of the application's trace output, naming the calling source file and line.
void AppTrace(std::wstring_view message, misc::twSourcePlace where = misc::twSourcePlace::Here());
