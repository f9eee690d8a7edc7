#include "misc/twBinInputStream.h"

#include "misc/twException.h"
#include "misc/twFileName.h"

#include <fstream>
#include <memory>

namespace misc {

void twBinInputStream::Read(unsigned char* buffer, std::size_t& length) {
    std::size_t copy = length;
    Read(reinterpret_cast<char*>(buffer), copy);
    length = copy;
}

twStdInputStream::twStdInputStream(const twstring& path) : path_(path) {
    // OpenFile's checks are the ones every reader uses: a directory is never a readable file.
    if (!IsFileReadable(path)) {
        const twmiscException cause(3601, nullptr);
        throw twException(3601, L"Cannot open file '" + path + L"'", &cause);
    }
    auto file = std::make_unique<std::ifstream>(ToNativePath(path), std::ios::in | std::ios::binary);
    if (!file->good()) {
        const twmiscException cause(3601, nullptr);
        throw twException(3601, L"Cannot open file '" + path + L"'", &cause);
    }
    stream_ = twAutoPointer<std::istream>(file.release());
}

void twStdInputStream::Read(char* buffer, std::size_t& length) {
    try {
        std::istream& stream = *stream_;
        stream.read(buffer, static_cast<std::streamsize>(length));
        if (!stream.good()) {
            const twmiscException cause(10012, nullptr);
            throw twException(10012, L"Error reading file '" + path_ + L"'", &cause);
        }
    } catch (const twException&) {
        throw;
    } catch (...) {
        const twmiscException cause(10012, nullptr);
        throw twException(10012, L"Error reading file '" + path_ + L"'", &cause);
    }
}

} // namespace misc
