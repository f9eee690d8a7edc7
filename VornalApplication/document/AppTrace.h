#pragma once

#include <source_location>
#include <string_view>

// One line of the application's trace output, naming the calling source file and line.
void AppTrace(std::wstring_view message, std::source_location where = std::source_location::current());
