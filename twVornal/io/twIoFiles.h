#pragma once

// The library's file access in one place: every path is checked to name a regular file (or
// nothing yet) before it is opened, since a FIFO would block the open and a device reads as endless
// data; whole files are written to a temporary file beside the target and renamed over it, so a
// failed write leaves the previous file as it was.

#include "misc/twString.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace Vornal::io {

// Throws misc::twException "Cannot <action> '<path>': it is a directory, not a regular file" (or a
// FIFO, a device, ...). A missing path passes: each caller words that its own way.
void RefuseSpecialFile(const misc::twstring& path, const wchar_t* action);

// The whole file, at most maximumSize bytes. Throws misc::twException naming the path and why.
std::vector<std::uint8_t> ReadWholeFile(const misc::twstring& path, const wchar_t* action,
                                        std::uint64_t maximumSize);

// Creates or truncates a regular file for a log written piece by piece; returns its descriptor.
// Throws on failure.
int OpenLogFile(const misc::twstring& path, const wchar_t* action);

// Writes all the bytes; false with errno set when the file takes no more.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes);

// Writes the bytes to a temporary file in the target's folder, flushes it to disk and renames it
// over the target. On any failure the temporary file is removed, the target is untouched, and
// misc::twException says why.
void WriteFileAtomically(const misc::twstring& path, std::span<const std::uint8_t> bytes,
                         const wchar_t* action);

// The text of errno for messages.
misc::twstring SystemError(int error);

} // namespace Vornal::io
