/*
 * Finds an embedded shell file by exact name, scanning ShellResources linearly.
 */
#include "twVNResources.h"

const twEmbeddedFile* FindShellResource(std::string_view name) {
    for (const twEmbeddedFile& file : ShellResources())
        if (file.name == name)
            return &file;
    return nullptr;
}
