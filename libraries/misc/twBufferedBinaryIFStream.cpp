#include "misc/twBufferedBinaryIFStream.h"

#include "misc/twException.h"
#include "misc/twFileName.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/lock_types.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace misc {

namespace {

std::uint64_t CeilDiv(std::uint64_t value, std::uint64_t divisor) {
    return value / divisor + (value % divisor != 0 ? 1 : 0);
}

} // namespace

// Shared by the reading thread and the worker. The mutex guards pages filled, pages consumed, stop
// and the failure; the ring bytes are not locked: the worker writes only slots of pages not yet
// counted as filled, the reader reads only pages counted as filled and not yet consumed.
struct twBufferedBinaryIFStream::Data {
    Data(const twstring& filePath, std::uint64_t size, std::size_t bufferSize, std::size_t page)
        : path(filePath), fileSize(size), pageSize(page) {
        ringPages = std::min<std::uint64_t>(CeilDiv(bufferSize, pageSize), CeilDiv(fileSize, pageSize));
        if (ringPages > std::numeric_limits<std::uint64_t>::max() / pageSize)
            throw twException(0, L"Error! Buffer size too large");
        ringSize = ringPages * pageSize;
        // A file that fits the ring keeps page k at k * page size, below the file size, so the file
        // size bounds the bytes actually needed.
        const std::uint64_t allocation = std::min(ringSize, fileSize);
        if (allocation != 0)
            ring = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(allocation));
    }

    ~Data() {
        {
            boost::lock_guard<boost::mutex> lock(mutex);
            stop = true;
        }
        condition.notify_one();
        try {
            if (worker.joinable())
                worker.join();
        } catch (...) {
            // join only fails for a thread joining itself, which the destructor's caller never is.
        }
    }

    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    void Start() { worker = boost::thread(&Data::ReadAhead, this); }

    std::size_t Read(unsigned char* destination, std::size_t length);
    void ReadAhead();
    // Reads the page after the last one filled into its slot and counts it; false, with the failure
    // set, when the read fails or comes back short.
    bool FillNextPage(std::FILE* file);
    // Without a worker: the reader fills the page it has reached itself.
    void FillInline();
    void Fail(int code, const twstring& text);
    [[noreturn]] void ThrowFailure() const;

    const twstring path;
    std::uint64_t ringSize = 0;
    std::uint64_t ringPages = 0;
    const std::uint64_t fileSize;
    const std::size_t pageSize;
    std::uint64_t delivered = 0;
    std::size_t pageOffset = 0;
    std::uint64_t ringOffset = 0;
    std::unique_ptr<unsigned char[]> ring;
    mutable boost::mutex mutex;
    boost::condition_variable condition;
    std::uint64_t pagesFilled = 0;
    std::uint64_t pagesConsumed = 0;
    bool stop = false;
    int failureCode = 0;
    twstring failureText;
    boost::thread worker;
    // Set when no worker reads ahead; the reader's own handle, opened at its first page.
    bool readsInline = false;
    std::unique_ptr<std::FILE, FileCloser> inlineFile;
};

void twBufferedBinaryIFStream::Data::Fail(int code, const twstring& text) {
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        if (failureCode == 0) {
            failureCode = code;
            failureText = text;
        }
    }
    condition.notify_one();
}

// Called with the failure set (under the mutex or after the worker stopped writing it).
void twBufferedBinaryIFStream::Data::ThrowFailure() const {
    const twmiscException cause(failureCode, nullptr);
    throw twException(failureCode, failureText, &cause);
}

void twBufferedBinaryIFStream::Data::ReadAhead() {
    try {
        std::unique_ptr<std::FILE, FileCloser> file(OpenFile(path, "rb"));
        if (!file) {
            Fail(3601, L"Error! File does not exist or is inaccessible: " + path);
            return;
        }
        const std::uint64_t totalPages = CeilDiv(fileSize, pageSize);
        boost::unique_lock<boost::mutex> lock(mutex);
        while (pagesFilled < totalPages) {
            condition.wait(lock, [this] { return pagesFilled - pagesConsumed < ringPages || stop; });
            if (stop)
                break;
            lock.unlock();
            if (!FillNextPage(file.get()))
                return;
            lock.lock();
        }
    } catch (const twException& e) {
        Fail(10012, L"Error reading file '" + path + L"': " + e.GetErrorMessage());
    } catch (...) {
        // Nothing may leave the worker: an escaping exception would end the process.
        Fail(10012, L"Error reading file '" + path + L"'");
    }
}

// The filler is the only writer of pages filled, so it may read the count without the mutex.
bool twBufferedBinaryIFStream::Data::FillNextPage(std::FILE* file) {
    const std::uint64_t page = pagesFilled;
    const std::uint64_t begin = page * pageSize;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(pageSize, fileSize - begin));
    unsigned char* slot = ring.get() + (page % ringPages) * pageSize;
    const std::size_t got = std::fread(slot, 1, want, file);
    if (got != want) {
        // The page is not counted as filled, so none of its bytes reach the reader.
        if (std::ferror(file))
            Fail(10012, L"Error reading file '" + path + L"' at byte offset " + ToString(begin + got));
        else
            Fail(10012, L"File '" + path + L"' ended at byte offset " + ToString(begin + got) +
                            L" before its size of " + ToString(fileSize) +
                            L" bytes; it changed while it was read");
        return false;
    }
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        ++pagesFilled;
    }
    condition.notify_one();
    return true;
}

void twBufferedBinaryIFStream::Data::FillInline() {
    if (pagesConsumed < pagesFilled || failureCode != 0)
        return;
    if (!inlineFile) {
        inlineFile.reset(OpenFile(path, "rb"));
        if (!inlineFile) {
            Fail(3601, L"Error! File does not exist or is inaccessible: " + path);
            return;
        }
    }
    FillNextPage(inlineFile.get());
}

std::size_t twBufferedBinaryIFStream::Data::Read(unsigned char* destination, std::size_t length) {
    if (delivered == fileSize)
        return 0;
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize - delivered, length));
    const std::size_t total = n;
    while (n > 0) {
        std::size_t chunk = 0;
        if (pageOffset == 0) {
            if (readsInline)
                FillInline();
            boost::unique_lock<boost::mutex> lock(mutex);
            condition.wait(lock, [this] { return pagesConsumed < pagesFilled || failureCode != 0; });
            if (pagesConsumed >= pagesFilled) {
                // Bytes already copied are good data: hand them out now, throw on the next call.
                if (n != total)
                    return total - n;
                ThrowFailure();
            }
            chunk = std::min(pageSize, n);
        } else {
            chunk = std::min(pageSize - pageOffset, n);
        }
        std::memcpy(destination, ring.get() + ringOffset, chunk);
        delivered += chunk;
        pageOffset += chunk;
        ringOffset += chunk;
        destination += chunk;
        n -= chunk;
        if (pageOffset == pageSize)
            pageOffset = 0;
        if (ringOffset == ringSize)
            ringOffset = 0;
        if (pageOffset == 0) {
            {
                boost::lock_guard<boost::mutex> lock(mutex);
                ++pagesConsumed;
            }
            condition.notify_one();
        }
    }
    return total;
}

twBufferedBinaryIFStream::twBufferedBinaryIFStream(const twstring& path, std::size_t bufferSize,
                                                   std::size_t pageSize, ReadAhead readAhead) {
    if (bufferSize < pageSize)
        throw twException(0, L"Error! Buffer page size cannot be larger than the overall buffer size");
    if (bufferSize == 0)
        throw twException(0, L"Error! Buffer size cannot be zero");
    if (pageSize == 0)
        throw twException(0, L"Error! Buffer page size cannot be zero");
    const twstring missing = L"Error! File does not exist or is inaccessible";
    if (const std::optional<twException> cause = IrregularFileCause(path))
        throw twException(0, missing, &*cause);
    const std::int64_t fileSize = GetFileSize64(path);
    if (fileSize < 0) {
        const twException cause(0, L"File '" + path + L"'");
        throw twException(0, missing, &cause);
    }
    data_ = std::make_unique<Data>(path, static_cast<std::uint64_t>(fileSize), bufferSize, pageSize);
    // A file that fits the ring would be read by the worker in one go anyway; for the many small files
    // (programs, tool meshes) starting a thread costs more than reading them.
    const bool largerThanRing = CeilDiv(data_->fileSize, pageSize) > data_->ringPages;
    data_->readsInline = readAhead == ReadAhead::Never || !largerThanRing;
    if (!data_->readsInline)
        data_->Start();
    // Should this throw, data_ is destroyed with the half-built stream, which stops and joins the
    // worker.
    valid_ = static_cast<std::uint32_t>(FillLookAhead());
    taken_ = 0;
}

twBufferedBinaryIFStream::~twBufferedBinaryIFStream() = default;

std::size_t twBufferedBinaryIFStream::Take(unsigned char* destination, std::size_t n) {
    const std::size_t fromWindow = std::min(n, static_cast<std::size_t>(windowEnd_ - window_));
    if (fromWindow != 0) {
        std::memcpy(destination, window_, fromWindow);
        window_ += fromWindow;
    }
    if (fromWindow == n)
        return n;
    return fromWindow + data_->Read(destination + fromWindow, n - fromWindow);
}

void twBufferedBinaryIFStream::OpenWindow() {
    Data& data = *data_;
    if (window_ != windowEnd_ || data.pageOffset == 0)
        return;
    const std::uint64_t leftInFile = data.fileSize - data.delivered;
    const std::size_t leftInPage = data.pageSize - data.pageOffset;
    // A page that the file fills to its end is finished by the ring when its last byte is read.
    const std::size_t length =
        leftInFile < leftInPage ? static_cast<std::size_t>(leftInFile) : leftInPage - 1;
    window_ = data.ring.get() + data.ringOffset;
    windowEnd_ = window_ + length;
    data.pageOffset += length;
    data.ringOffset += length;
    data.delivered += length;
}

std::size_t twBufferedBinaryIFStream::Read(void* buffer, std::size_t length) {
    // Bytes still waiting in the word come first: skipping them would hand the file out of order to a
    // caller that mixes Read with GetByte. The word is left used up, so the next pull refills it
    // behind the bytes read here.
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t total = 0;
    while (total < length && taken_ < valid_) {
        out[total++] = static_cast<unsigned char>(lookAhead_ >> (8 * taken_));
        ++taken_;
    }
    // A short count from Take means the end of the file or a failure, which the next call throws;
    // so a short count from here always means the end of the file.
    while (total < length) {
        const std::size_t n = Take(out + total, length - total);
        if (n == 0)
            break;
        total += n;
    }
    return total;
}

std::size_t twBufferedBinaryIFStream::FillLookAhead() {
    if (windowEnd_ - window_ < 8) {
        unsigned char bytes[8];
        const std::size_t n = Take(bytes, sizeof bytes);
        std::uint64_t word = 0;
        for (std::size_t i = n; i-- > 0;)
            word = (word << 8) | bytes[i];
        lookAhead_ = word;
        // The new word starts fresh, also when called from outside: bytes left in the old one are
        // dropped, and none beyond the n read may be handed out.
        valid_ = static_cast<std::uint32_t>(n);
        taken_ = 0;
        OpenWindow();
        return n;
    }
    lookAhead_ = LoadWord(window_);
    window_ += 8;
    valid_ = 8;
    taken_ = 0;
    return 8;
}

bool twBufferedBinaryIFStream::Resume() {
    Refill();
    return valid_ != 0;
}

void twBufferedBinaryIFStream::RefillAfterBlock() noexcept {
    try {
        Refill();
    } catch (...) {
        // The ring keeps the failure: the next pull asks again and throws it.
        valid_ = 0;
        taken_ = 0;
    }
}

bool twBufferedBinaryIFStream::AtEnd() const {
    return taken_ == valid_ && window_ == windowEnd_ && data_->delivered == data_->fileSize;
}

std::size_t twBufferedBinaryIFStream::ReadBlock(void* buffer, std::size_t n) {
    const std::size_t count = Read(buffer, n);
    if (taken_ == valid_)
        RefillAfterBlock();
    return count;
}

const twstring& twBufferedBinaryIFStream::GetPath() const {
    return data_->path;
}
std::uint64_t twBufferedBinaryIFStream::GetFileSize() const {
    return data_->fileSize;
}
std::uint64_t twBufferedBinaryIFStream::GetRingSize() const {
    return data_->ringSize;
}
std::uint64_t twBufferedBinaryIFStream::GetRingPages() const {
    return data_->ringPages;
}
std::size_t twBufferedBinaryIFStream::GetPageSize() const {
    return data_->pageSize;
}

std::uint64_t twBufferedBinaryIFStream::GetPagesFilled() const {
    boost::lock_guard<boost::mutex> lock(data_->mutex);
    return data_->pagesFilled;
}

std::uint64_t twBufferedBinaryIFStream::GetPagesConsumed() const {
    boost::lock_guard<boost::mutex> lock(data_->mutex);
    return data_->pagesConsumed;
}

} // namespace misc
