#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// Files compiled into the program at build time (tools/embed): the toolbar and bar images, the
// application icon and the desktop templates.
struct twEmbeddedFile {
    std::string_view name;
    const unsigned char* data;
    std::size_t size;
};

std::span<const twEmbeddedFile> ShellResources();
// The file of that name (without folder), or null.
const twEmbeddedFile* FindShellResource(std::string_view name);
