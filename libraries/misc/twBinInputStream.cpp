/*
 * Reads exact binary blocks from a file: a read either fills the whole requested length or throws
 * twmiscException 10012, and opening fails with 3601. The cause of each error names the path and,
 * for reads, the byte offset.
 */
#include "misc/twBinInputStream.h"

#include "misc/twException.h"
#include "misc/twFileName.h"

#include <fstream>
#include <memory>

namespace misc {

void twBinInputStream::Read(unsigned char* buffer, std::size_t& length) {
    // Goes through a copy of the length, which is then written back.
    std::size_t copy = length;
    Read(reinterpret_cast<char*>(buffer), copy);
    length = copy;
}

namespace {

// The library's numbered error, so a caller catching twmiscException gets it, with the file and
// what went wrong as its cause.
[[noreturn]] void ThrowStreamError(int code, const twstring& detail) {
    const twException cause(0, detail);
    throw twmiscException(code, &cause);
}

} // namespace

twStdInputStream::twStdInputStream(const twstring& path) : path_(path) {
    CheckRegularFile(path);
    if (!IsFileReadable(path))
        ThrowStreamError(3601, L"Cannot open file '" + path + L"'");
    auto file = std::make_unique<std::ifstream>(ToNativePath(path), std::ios::in | std::ios::binary);
    if (!file->good())
        ThrowStreamError(3601, L"Cannot open file '" + path + L"'");
    // The unique_ptr holds the stream until the good() check passes, so a failed open frees it
    // when the exception leaves.
    stream_ = twAutoPointer<std::istream>(file.release());
}

void twStdInputStream::Read(char* buffer, std::size_t& length) {
    // The block's starting offset is taken before the read, so messages can name both where the
    // block began and where the data stopped.
    const std::uint64_t offset = position_;
    try {
        std::istream& stream = *stream_;
        stream.read(buffer, static_cast<std::streamsize>(length));
        const auto got = static_cast<std::uint64_t>(stream.gcount());
        position_ += got;
        // bad() marks a failed read; otherwise the stream stopped at the end of the file before
        // length bytes were read.
        if (!stream.good()) {
            if (stream.bad())
                ThrowStreamError(10012, L"Error reading file '" + path_ + L"' at byte offset " +
                                            ToString(offset + got));
            ThrowStreamError(10012, L"File '" + path_ + L"' ends at byte offset " + ToString(offset + got) +
                                        L", inside a block of " + ToString(std::uint64_t{length}) +
                                        L" bytes starting at " + ToString(offset));
        }
    } catch (const twException&) {
        // Errors this method threw itself pass on unchanged instead of being wrapped again by the
        // handler below.
        throw;
    } catch (...) {
        ThrowStreamError(10012, L"Error reading file '" + path_ + L"' at byte offset " + ToString(offset));
    }
}

} // namespace misc
