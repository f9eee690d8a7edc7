// The buffered file stream against a model of what it hands out. The input gives the ring size, the
// page size and the file's contents, then a script of calls (GetByte, ReadBlock, Read, FillLookAhead,
// AtEnd); every byte, count and end flag must match the model, whatever the sizes and the order.
#include "twFuzzSupport.h"

#include "misc/twBufferedBinaryIFStream.h"
#include "misc/twException.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <vector>

namespace {

// The stream as its interface describes it: an 8-byte look-ahead word in front of the rest of the
// file; Read drains the word first, ReadBlock also refills it once used up, FillLookAhead replaces it.
class Model {
public:
    explicit Model(std::vector<unsigned char> file) : file_(std::move(file)) { FillLookAhead(); }

    std::size_t FillLookAhead() {
        word_.clear();
        const std::size_t n = std::min<std::size_t>(8, file_.size() - next_);
        word_.insert(word_.end(), file_.begin() + next_, file_.begin() + next_ + n);
        next_ += n;
        return n;
    }
    bool GetByte(unsigned char& byte) {
        if (word_.empty() && FillLookAhead() == 0)
            return false;
        byte = word_.front();
        word_.pop_front();
        return true;
    }
    std::vector<unsigned char> Read(std::size_t n) {
        std::vector<unsigned char> out;
        while (out.size() < n && !word_.empty()) {
            out.push_back(word_.front());
            word_.pop_front();
        }
        const std::size_t rest = std::min(n - out.size(), file_.size() - next_);
        out.insert(out.end(), file_.begin() + next_, file_.begin() + next_ + rest);
        next_ += rest;
        return out;
    }
    std::vector<unsigned char> ReadBlock(std::size_t n) {
        auto out = Read(n);
        if (word_.empty())
            FillLookAhead();
        return out;
    }
    bool AtEnd() const { return word_.empty() && next_ == file_.size(); }

private:
    std::vector<unsigned char> file_;
    std::size_t next_ = 0;
    std::deque<unsigned char> word_;
};

// Shows both sides of a mismatch before failing.
void CheckSame(const std::vector<unsigned char>& got, const std::vector<unsigned char>& expected,
               const char* what) {
    if (got == expected)
        return;
    std::fprintf(stderr, "%s: stream gave '%.*s', model '%.*s'\n", what, static_cast<int>(got.size()),
                 reinterpret_cast<const char*>(got.data()), static_cast<int>(expected.size()),
                 reinterpret_cast<const char*>(expected.data()));
    fuzz::Fail(what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFile scratch(".bin");
    if (size < 4)
        return 0;
    const std::size_t bufferSize = 1 + data[0];
    const std::size_t pageSize = 1 + data[1] % bufferSize;
    const std::size_t fileSize = std::min<std::size_t>(data[2] | (data[3] << 8), size - 4);
    const std::uint8_t* file = data + 4;
    const std::uint8_t* script = file + fileSize;
    const std::uint8_t* scriptEnd = data + size;

    const misc::twstring path = scratch.Write(file, fileSize);
    // The reader's bookkeeping is what the script drives; pages are read on this thread, as a worker
    // started per input would cost more than the input (the worker's side has its unit tests).
    misc::twBufferedBinaryIFStream stream(path, bufferSize, pageSize,
                                          misc::twBufferedBinaryIFStream::ReadAhead::Never);
    Model model(std::vector<unsigned char>(file, file + fileSize));
    fuzz::Check(stream.GetFileSize() == fileSize, "file size differs");

    std::vector<unsigned char> got;
    for (const std::uint8_t* op = script; op < scriptEnd; ++op) {
        const std::size_t n = op + 1 < scriptEnd ? op[1] : 0;
        switch (*op % 6) {
        case 0:
        case 1: {
            unsigned char byte = 0, expected = 0;
            const bool more = stream.GetByte(byte);
            fuzz::Check(more == model.GetByte(expected), "GetByte end differs");
            fuzz::Check(!more || byte == expected, "GetByte byte differs");
            break;
        }
        case 2: {
            got.assign(n, 0);
            got.resize(stream.ReadBlock(got.data(), n));
            CheckSame(got, model.ReadBlock(n), "ReadBlock differs");
            ++op;
            break;
        }
        case 3: {
            got.assign(n, 0);
            got.resize(stream.Read(got.data(), n));
            CheckSame(got, model.Read(n), "Read differs");
            ++op;
            break;
        }
        case 4:
            fuzz::Check(stream.FillLookAhead() == model.FillLookAhead(), "FillLookAhead count differs");
            break;
        default:
            fuzz::Check(stream.AtEnd() == model.AtEnd(), "AtEnd differs");
            break;
        }
    }
    // Draining byte by byte gives the rest of the model.
    unsigned char byte = 0, expected = 0;
    for (;;) {
        const bool more = stream.GetByte(byte);
        fuzz::Check(more == model.GetByte(expected), "GetByte end differs while draining");
        if (!more)
            break;
        fuzz::Check(byte == expected, "GetByte byte differs while draining");
    }
    fuzz::Check(stream.AtEnd() && model.AtEnd(), "not at the end after draining");
    return 0;
}
