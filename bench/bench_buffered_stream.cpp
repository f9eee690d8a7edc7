// Byte-by-byte reading through the buffered read-ahead stream against plain C stdio loops over the
// same file in the same run, each with the same work per byte: a byte sum (the least a reader can
// do), an FNV-1a hash step (a dependent step per byte) and a table-driven automaton step (what the
// parsers do with each byte). The fread loop is measured twice: as the compiler builds it (it turns
// the byte sum into vector code, which no byte-at-a-time reader can be) and one byte at a time.
#include "misc/twBufferedBinaryIFStream.h"
#include "misc/twException.h"
#include "misc/twString.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t FileSize = std::uint64_t{256} << 20;
constexpr int Rounds = 3;

// The generated file lives only as long as the run.
class TemporaryFile {
public:
    TemporaryFile() {
        path_ = std::filesystem::temp_directory_path() /
                ("bench_buffered_stream_" + std::to_string(::getpid()) + ".bin");
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        if (file == nullptr)
            throw std::system_error(errno, std::generic_category(), path_.string());
        std::vector<unsigned char> chunk(1 << 20);
        std::uint32_t state = 1;
        for (std::uint64_t written = 0; written < FileSize; written += chunk.size()) {
            for (auto& b : chunk) {
                state = state * 1664525u + 1013904223u;
                // Mostly text-like bytes with a line feed now and then.
                b = static_cast<unsigned char>((state >> 24) % 97 == 0 ? '\n' : 32 + (state >> 25) % 90);
            }
            std::fwrite(chunk.data(), 1, chunk.size(), file);
        }
        std::fclose(file);
    }
    ~TemporaryFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct Sum {
    static constexpr const char* Name = "byte sum";
    std::uint64_t value = 0;
    void operator()(unsigned char b) { value += b; }
};

struct Fnv1a {
    static constexpr const char* Name = "FNV-1a hash step";
    std::uint64_t value = 0xcbf29ce484222325ull;
    void operator()(unsigned char b) { value = (value ^ b) * 0x100000001b3ull; }
};

// A 16-state automaton over bytes, stepped once per byte as the grammar runtime does.
struct Automaton {
    static constexpr const char* Name = "automaton step";
    std::array<std::uint8_t, 16 * 256> table{};
    std::uint32_t state = 0;
    std::uint64_t value = 0;
    Automaton() {
        for (std::size_t s = 0; s < 16; ++s)
            for (std::size_t b = 0; b < 256; ++b)
                table[s * 256 + b] = static_cast<std::uint8_t>((s * 7 + b * 13 + (b == '\n' ? 5 : 0)) % 16);
    }
    void operator()(unsigned char b) {
        state = table[state * 256 + b];
        value += state;
    }
};

template <class Consumer>
std::uint64_t ViaFread(const std::filesystem::path& path) {
    Consumer consumer;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::vector<unsigned char> buffer(64 << 10);
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) != 0)
        for (std::size_t i = 0; i < n; ++i)
            consumer(buffer[i]);
    std::fclose(file);
    return consumer.value;
}

// The same loop kept scalar: one byte at a time, as every other reader here consumes them.
template <class Consumer>
__attribute__((optimize("no-tree-vectorize"))) std::uint64_t
ViaFreadBytewise(const std::filesystem::path& path) {
    Consumer consumer;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::vector<unsigned char> buffer(64 << 10);
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) != 0)
        for (std::size_t i = 0; i < n; ++i)
            consumer(buffer[i]);
    std::fclose(file);
    return consumer.value;
}

template <class Consumer>
std::uint64_t ViaGetc(const std::filesystem::path& path) {
    Consumer consumer;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    int c = 0;
    while ((c = std::getc(file)) != EOF)
        consumer(static_cast<unsigned char>(c));
    std::fclose(file);
    return consumer.value;
}

template <class Consumer>
std::uint64_t ViaGetByte(const std::filesystem::path& path) {
    Consumer consumer;
    misc::twBufferedBinaryIFStream stream(misc::FromUtf8(path.string()), 0x100000, 0x20000);
    unsigned char b = 0;
    while (stream.GetByte(b))
        consumer(b);
    return consumer.value;
}

// Best of a few rounds, in MB/s; every round must see the same bytes.
template <class F>
double Throughput(F&& run, std::uint64_t& result) {
    double best = 0.0;
    for (int round = 0; round < Rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const std::uint64_t value = run();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (round == 0)
            result = value;
        else if (value != result)
            std::fprintf(stderr, "result changed between rounds\n");
        best = std::max(best, static_cast<double>(FileSize) / 1e6 / elapsed.count());
    }
    return best;
}

template <class Consumer>
bool Compare(const std::filesystem::path& path) {
    std::uint64_t fromFread = 0, fromBytewise = 0, fromGetc = 0, fromStream = 0;
    const double fread = Throughput([&] { return ViaFread<Consumer>(path); }, fromFread);
    const double bytewise = Throughput([&] { return ViaFreadBytewise<Consumer>(path); }, fromBytewise);
    const double getc = Throughput([&] { return ViaGetc<Consumer>(path); }, fromGetc);
    const double stream = Throughput([&] { return ViaGetByte<Consumer>(path); }, fromStream);
    const bool same = fromFread == fromBytewise && fromFread == fromGetc && fromFread == fromStream;
    std::printf("%s per byte:\n", Consumer::Name);
    std::printf("  fread 64 KiB loop, as compiled      %8.0f MB/s\n", fread);
    std::printf("  fread 64 KiB loop, byte at a time   %8.0f MB/s\n", bytewise);
    std::printf("  getc loop                           %8.0f MB/s\n", getc);
    std::printf(
        "  twBufferedBinaryIFStream::GetByte   %8.0f MB/s   %.2f x fread as compiled, %.2f x fread byte "
        "at a time, %.2f x getc%s\n",
        stream, stream / fread, stream / bytewise, stream / getc, same ? "" : "   RESULTS DIFFER");
    return same;
}

} // namespace

int main() {
    try {
        const TemporaryFile file;
        std::printf("byte-by-byte reading of a %llu MiB file, best of %d rounds\n"
                    "target: GetByte at no less than 0.5 x the fread loop with the same work per byte\n",
                    static_cast<unsigned long long>(FileSize >> 20), Rounds);
        const bool sumOk = Compare<Sum>(file.Path());
        const bool fnvOk = Compare<Fnv1a>(file.Path());
        const bool automatonOk = Compare<Automaton>(file.Path());
        return sumOk && fnvOk && automatonOk ? 0 : 1;
    } catch (const misc::twException& e) {
        std::fprintf(stderr, "bench_buffered_stream: %s\n", misc::DescribeException(e).c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_buffered_stream: %s\n", e.what());
        return 1;
    }
}
