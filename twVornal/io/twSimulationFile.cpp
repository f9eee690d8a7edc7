/*
 * Packs a simulation document into a file of zstd-compressed, checksummed sections and reads it
 * back, checking every link between its parts. Saving runs WriteSections, which encodes each
 * section through one object table, into SectionPacker, which compresses the contents in 1 MiB
 * pieces as they come and patches each section's header once its lengths and checksum are known.
 * Loading first runs ReadSectionHeaders over the whole file: it checks the container header, the
 * fixed order of the sections, every checksum and the sum of the claimed lengths against a memory
 * budget, before anything is unpacked. DocumentReader then decodes the sections in that same
 * order, each through a FrameSource that unpacks its frame while it is read, so a later section
 * can check links against identifiers met in an earlier one. Every error becomes a twException
 * that names the simulation, the section and the byte where the damage lies.
 */
#include "twVornal/io/twSimulationFile.h"

#include "twVornal/io/twValueCodec.h"
#include "twVornal/model/twModelChecks.h"
#include "twVornal/stock/twStockBuild.h"

#include "misc/twException.h"
#include "misc/twIoFiles.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace Vornal::io {

namespace {

// Far beyond any simulation we save (a million-triangle stock mesh takes about 40 MB); a larger
// claim is damage, refused before anything is allocated.
constexpr std::uint64_t kMaximumContents = std::uint64_t(1) << 30;
// The most bytes LoadSimulationDocument reads from disk: four times what the contents of a single
// section may take.
constexpr std::uint64_t kMaximumFile = std::uint64_t(4) << 30;
// The level used for every section's zstd frame; it affects only the size and the speed of saving.
constexpr int kCompressionLevel = 3;

// The order in which sections are written and must be found. DocumentReader::Section picks its
// input by the section identifier less one, and its inputs are built in this order.
constexpr twSectionId kOrder[kSectionCount] = {twSectionId::Processes,
                                               twSectionId::Workpieces,
                                               twSectionId::Channels,
                                               twSectionId::Tools,
                                               twSectionId::Operations,
                                               twSectionId::Moves,
                                               twSectionId::SynchronousPositions,
                                               twSectionId::Kinematics,
                                               twSectionId::CollisionSettings,
                                               twSectionId::DrawSettings};

// zlib's CRC-32, continued from an earlier one over more bytes.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t start = 0) {
    // zlib takes lengths as uInt, so the span is fed in pieces of at most 1 GiB. Starting from 0
    // gives a fresh CRC. Starting from an earlier result continues it as if the bytes had been
    // joined.
    uLong crc = start;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto piece = static_cast<uInt>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        crc = crc32(crc, bytes.data() + done, piece);
        done += piece;
    }
    return static_cast<std::uint32_t>(crc);
}

// Words a section for messages, e.g. section "tools".
misc::twstring Quoted(twSectionId id) {
    return L"section \"" + misc::FromUtf8(SectionName(id)) + L"\"";
}

// Every load error ends here, so each message reads as name, place and reason, e.g. Cannot load
// the simulation 'a.sim': at byte 0: the file is not a saved simulation.
[[noreturn]] void Refuse(const misc::twstring& name, const misc::twstring& where,
                         const misc::twstring& reason) {
    throw misc::twException(0,
                            L"Cannot load the simulation '" + name + L"': " + where + L": " + reason + L".");
}

// Lets unique_ptr release a decompression context through zstd.
struct DCtxFree {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

// Damage found in a section's stored bytes: the offset is the file's, where those bytes begin.
class twStoredDamage : public twFormatException {
public:
    using twFormatException::twFormatException;
};

// The contents of one section, unpacked from its zstd frame as the reader asks for them: a frame
// that claims more than the section's counts take is refused before the rest is unpacked.
class FrameSource final : public twByteSource {
public:
    // stored is the section's frame, length is the contents its header claims, and fileOffset is
    // where stored begins in the file; fileOffset is the only offset its errors carry.
    FrameSource(std::span<const std::uint8_t> stored, std::uint64_t length, std::uint64_t fileOffset)
        : in_{stored.data(), stored.size(), 0}, length_(length), fileOffset_(fileOffset) {
        // A frame that declares its size must declare exactly the section's length. A frame
        // written without a size, as large sections are, is checked while it is read.
        const unsigned long long declared = ZSTD_getFrameContentSize(stored.data(), stored.size());
        if (declared == ZSTD_CONTENTSIZE_ERROR)
            Fail(L"the stored data is not a zstd frame");
        if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != length)
            Fail(L"the compressed frame holds " + misc::ToString(static_cast<std::uint64_t>(declared)) +
                 L" bytes where the section says " + misc::ToString(length));
        context_.reset(ZSTD_createDCtx());
        if (!context_)
            Fail(L"no memory to decompress");
    }

    // Returns at least one byte and never zero. zstd may consume input without producing output,
    // so Step repeats until something comes out. Reaching the frame's end before the reader has
    // taken length bytes means the frame is shorter than the section claims.
    std::size_t Read(std::uint8_t* into, std::size_t room) override {
        ZSTD_outBuffer out{into, room, 0};
        while (out.pos == 0) {
            if (ended_)
                Fail(L"the compressed frame holds " + misc::ToString(produced_) +
                     L" bytes where the section says " + misc::ToString(length_));
            Step(out);
        }
        // produced_ counts the bytes handed out, for the short-frame message.
        produced_ += out.pos;
        return out.pos;
    }

    // Once the reader has taken the section's length: the frame must end there, and the stored
    // bytes with it.
    void Finish() {
        // Asks for one byte at a time until zstd reports the frame's end; any byte produced here
        // lies beyond the section's length.
        while (!ended_) {
            std::uint8_t probe = 0;
            ZSTD_outBuffer extra{&probe, 1, 0};
            Step(extra);
            if (extra.pos != 0)
                Fail(L"the compressed frame holds more than the section says");
        }
        // The stored length must cover the frame exactly: a second frame or trailing bytes count
        // as damage.
        if (in_.pos != in_.size)
            Fail(L"bytes follow the compressed frame");
    }

private:
    // A result of 0 marks the end of the frame. When the output did not grow and no input is left,
    // the frame cannot go on: the stored bytes ran out inside it.
    void Step(ZSTD_outBuffer& out) {
        const std::size_t before = out.pos;
        const std::size_t result = ZSTD_decompressStream(context_.get(), &out, &in_);
        if (ZSTD_isError(result))
            Fail(L"the compressed data is damaged (" + misc::FromUtf8(ZSTD_getErrorName(result)) + L")");
        if (result == 0)
            ended_ = true;
        else if (out.pos == before && in_.pos == in_.size)
            Fail(L"the compressed frame is cut short");
    }
    // Damage is thrown with the stored bytes' file offset; the callers' catches turn it into a
    // message that names the section.
    [[noreturn]] void Fail(const misc::twstring& reason) const { throw twStoredDamage(fileOffset_, reason); }

    std::unique_ptr<ZSTD_DCtx, DCtxFree> context_;
    // Position in the stored bytes; Finish compares it with their size.
    ZSTD_inBuffer in_;
    std::uint64_t length_;
    std::uint64_t fileOffset_;
    std::uint64_t produced_ = 0;
    // Set once zstd reports the frame complete; any read that still needs bytes after that fails.
    bool ended_ = false;
};

// What an entry of one of the model's maps takes beside its value: the tree's links and colour.
template <class Value, class Key = std::int32_t>
constexpr std::size_t MapEntryBytes() {
    // A fixed allowance of 32 bytes plus the key-value pair, passed as builtBytes when list items
    // are charged against the budget.
    return 32 + sizeof(std::pair<const Key, Value>);
}

// The fewest bytes a move takes in the moves section: a reference to a move written before.
constexpr std::size_t kLeastMoveBytes = 5;

// What the objects of one loaded simulation, and the contents of its sections together, may take.
// memoryLimit 0: a quarter of the machine's memory.
twMemoryBudget LoadBudget(std::uint64_t memoryLimit) {
    // limitText is the wording the size errors quote after the limit in MB.
    return {build::MemoryLimit(memoryLimit), 0,
            memoryLimit == 0 ? L"a quarter of this machine's memory" : L"the limit set for this load"};
}

std::uint64_t Megabytes(std::uint64_t bytes) {
    // Rounds up: 1 byte gives 1 MB, 1048576 bytes give 1 MB, and 1048577 bytes give 2 MB.
    return (bytes + (1 << 20) - 1) >> 20;
}

// A section as the file stores it; its contents are unpacked only while it is decoded.
struct StoredSection {
    twSectionId id;
    // Where the section's header starts in the file.
    std::uint64_t fileOffset = 0;
    // The contents' length as the header claims it; FrameSource checks it against the frame.
    std::uint64_t length = 0;
    // The compressed frame, a view into the file's bytes, which must outlive it.
    std::span<const std::uint8_t> stored;
    // Where the frame starts in the file; damage inside it is reported at this offset.
    std::uint64_t storedOffset = 0;
};

// The container's header and every section's header and checksum; nothing is unpacked. The
// lengths the sections claim together may not pass the budget.
std::vector<StoredSection> ReadSectionHeaders(std::span<const std::uint8_t> bytes, const misc::twstring& name,
                                              std::uint64_t memoryLimit = 0) {
    twByteReader r(bytes);
    auto atByte = [](std::uint64_t offset) { return L"at byte " + misc::ToString(offset); };
    // The size check runs first, so a file shorter than the header is refused before its magic is
    // compared.
    if (bytes.size() < kSimulationHeaderSize ||
        !std::equal(std::begin(kSimulationMagic), std::end(kSimulationMagic), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
        Refuse(name, atByte(0), L"the file is not a saved simulation");
    r.Bytes(sizeof kSimulationMagic);
    const std::uint32_t version = r.U32();
    if (version > kSimulationFormatVersion)
        Refuse(name, atByte(8),
               L"it was saved in format " + misc::ToString(version) +
                   L" by a newer version; this library reads format " +
                   misc::ToString(kSimulationFormatVersion) + L" and older");
    const std::uint32_t count = r.U32();
    const std::uint32_t crc = r.U32();
    // The header checksum covers the first 16 bytes: the magic, the version at byte 8 and the
    // count at byte 12.
    if (crc != Crc32(bytes.first(16)))
        Refuse(name, atByte(16), L"the checksum of the file header does not match");
    // Together with the check above, the accepted versions run from 1 to kSimulationFormatVersion.
    if (version == 0)
        Refuse(name, atByte(8), L"format 0 does not exist");
    // The count must be exact: every accepted format has the same sections.
    if (count != kSectionCount)
        Refuse(name, atByte(12),
               L"the file has " + misc::ToString(count) + L" sections instead of " +
                   misc::ToString(kSectionCount));

    const twMemoryBudget budget = LoadBudget(memoryLimit);
    std::uint64_t total = 0;
    std::vector<StoredSection> sections;
    // Exactly kSectionCount headers are read, each at the place kOrder gives it, and each takes
    // its stored bytes from the file.
    for (twSectionId expected : kOrder) {
        const std::uint64_t at = r.Offset();
        const misc::twstring where = Quoted(expected) + L" " + atByte(at);
        if (r.Remaining() < kSectionHeaderSize)
            Refuse(name, where, L"the file ends inside the section's header");
        const std::uint32_t id = r.U32();
        if (id != static_cast<std::uint32_t>(expected))
            Refuse(name, where,
                   L"a section with identifier " + misc::ToString(id) +
                       L" stands where this section belongs");
        const std::uint64_t length = r.U64();
        const std::uint64_t storedLength = r.U64();
        const std::uint32_t sectionCrc = r.U32();
        // Each section is capped at 1 GiB before it joins the total, so ten sections cannot make
        // the sum wrap.
        if (length > kMaximumContents)
            Refuse(name, where,
                   L"it claims " + misc::ToString(length) +
                       L" bytes of contents, more than a section may hold");
        // The claimed lengths add up across sections. E.g. with a 2048 MB limit, sections of 1000,
        // 1000 and 100 MB are refused at the third, whose running total is 2100 MB.
        total += length;
        if (total > budget.limit)
            Refuse(name, where,
                   L"the sections up to this one unpack to " + misc::ToString(Megabytes(total)) +
                       L" MB, more than the " + misc::ToString(budget.limit >> 20) + L" MB (" +
                       budget.limitText + L") a saved simulation may take");
        // The stored length is checked against what is left before the bytes are taken, so r.Bytes
        // never runs past the file.
        if (storedLength > r.Remaining())
            Refuse(name, where,
                   L"it claims " + misc::ToString(storedLength) + L" stored bytes but the file has " +
                       misc::ToString(r.Remaining()) + L" left");
        const std::uint64_t dataAt = r.Offset();
        const auto stored = r.Bytes(static_cast<std::size_t>(storedLength));
        // The section checksum is one CRC over the header without its checksum field, continued
        // over the stored bytes. This is what SectionPacker::End writes, and it is checked before
        // anything is decompressed.
        if (Crc32(stored, Crc32(bytes.subspan(static_cast<std::size_t>(at), kSectionHeaderSize - 4))) !=
            sectionCrc)
            Refuse(name, where, L"the checksum of the section does not match");
        // Nothing is unpacked here; stored points into bytes.
        sections.push_back({expected, at, length, stored, dataAt});
    }
    // The file must end with the last section; trailing bytes are refused.
    if (!r.AtEnd())
        Refuse(name, atByte(r.Offset()), misc::ToString(r.Remaining()) + L" bytes follow the last section");
    return sections;
}

} // namespace

// Names a section in messages; a value outside the enumeration gives "unknown".
const char* SectionName(twSectionId id) {
    switch (id) {
    case twSectionId::Processes:
        return "processes";
    case twSectionId::Workpieces:
        return "workpieces";
    case twSectionId::Channels:
        return "channels";
    case twSectionId::Tools:
        return "tools";
    case twSectionId::Operations:
        return "operations";
    case twSectionId::Moves:
        return "moves";
    case twSectionId::SynchronousPositions:
        return "synchronous positions";
    case twSectionId::Kinematics:
        return "kinematics";
    case twSectionId::CollisionSettings:
        return "collision settings";
    case twSectionId::DrawSettings:
        return "draw settings";
    }
    return "unknown";
}

namespace {

// Packs sections into file bytes as their contents come: the contents are compressed piece by
// piece and the stored bytes handed on at once, so that neither is ever held whole. A section's
// header, whose lengths and checksum are known only at its end, is written into the room kept for
// it. The contents reach the compressor in whole pieces, so the stored bytes depend on the contents
// alone, not on how they came.
class SectionPacker {
public:
    using Patch = std::function<void(std::uint64_t, std::span<const std::uint8_t>)>;

    // write appends file bytes; patch overwrites bytes written before, at their offset in the file.
    // The name words the errors.
    SectionPacker(std::uint32_t sectionCount, twByteWriter::Sink write, Patch patch, misc::twstring name)
        : write_(std::move(write)), patch_(std::move(patch)), name_(std::move(name)),
          context_(ZSTD_createCCtx()), out_(ZSTD_CStreamOutSize()) {
        // Without a compression context nothing can be saved, so the packer is refused before any
        // byte is written.
        if (!context_)
            throw misc::twException(0,
                                    L"Cannot save the simulation '" + name_ + L"': no memory to compress.");
        // The container header goes out at once: magic, version, section count, and a CRC over
        // those three, the same fields ReadSectionHeaders checks.
        twByteWriter header;
        for (char c : kSimulationMagic)
            header.U8(static_cast<std::uint8_t>(c));
        header.U32(kSimulationFormatVersion);
        header.U32(sectionCount);
        header.U32(Crc32(header.Data()));
        Write(header.Data());
    }

    // Starts a section: it notes where the section's header goes and writes zeros there. It resets
    // zstd, so that each section is a frame of its own.
    void Begin(twSectionId id) {
        id_ = id;
        headerAt_ = written_;
        length_ = 0;
        storedLength_ = 0;
        storedCrc_ = 0;
        piece_.clear();
        // Resetting the parameters too drops anything set before, so the level is set again below.
        Check(ZSTD_CCtx_reset(context_.get(), ZSTD_reset_session_and_parameters));
        Check(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_compressionLevel, kCompressionLevel));
        // Room for the header; End overwrites it through patch_, so the sink must accept writes at
        // offsets it has already passed.
        const std::uint8_t room[kSectionHeaderSize] = {};
        Write(room);
    }

    void Add(std::span<const std::uint8_t> contents) {
        // The contents are counted before they are compressed, so an oversized section is refused
        // as soon as it passes 1 GiB.
        length_ += contents.size();
        if (length_ > kMaximumContents)
            throw misc::twException(0, L"Cannot save the simulation '" + name_ + L"': its " + Quoted(id_) +
                                           L" takes more than " + misc::ToString(kMaximumContents) +
                                           L" bytes, the most a section may hold.");
        // Fills piece_ to exactly 1 MiB before compressing. E.g. two adds of 700000 bytes compress
        // one piece of 1048576 bytes and keep 351424 for End, just as one add of 1400000 bytes
        // would.
        while (!contents.empty()) {
            const std::size_t taken = std::min(contents.size(), kPieceBytes - piece_.size());
            piece_.insert(piece_.end(), contents.begin(),
                          contents.begin() + static_cast<std::ptrdiff_t>(taken));
            contents = contents.subspan(taken);
            if (piece_.size() == kPieceBytes) {
                Compress(ZSTD_e_continue);
                piece_.clear();
            }
        }
    }

    // Compresses the last partial piece and ends the frame, then writes the real header where
    // Begin left room.
    void End() {
        Compress(ZSTD_e_end);
        twByteWriter head;
        head.U32(static_cast<std::uint32_t>(id_));
        head.U64(length_);
        head.U64(storedLength_);
        // The checksum covers the header fields and the stored bytes: damage anywhere in the
        // section is found before anything is decompressed.
        static_assert(sizeof(z_off_t) >= sizeof(std::uint64_t),
                      "a section's stored length fits zlib's offsets");
        // crc32_combine joins the CRC of the header fields with the CRC of the stored bytes as if
        // both had been computed in a row. This matches the continued CRC that ReadSectionHeaders
        // computes.
        head.U32(static_cast<std::uint32_t>(
            crc32_combine(Crc32(head.Data()), storedCrc_, static_cast<z_off_t>(storedLength_))));
        patch_(headerAt_, head.Data());
    }

private:
    // At most a piece of contents at a time; the first call with ZSTD_e_end of a small section
    // compresses it in one pass, with its length in the frame.
    void Compress(ZSTD_EndDirective mode) {
        ZSTD_inBuffer in{piece_.data(), piece_.size(), 0};
        // With ZSTD_e_continue the loop ends once the whole piece has been taken. With ZSTD_e_end
        // it runs until zstd reports nothing left to flush, which may take several output buffers.
        for (bool done = false; !done;) {
            ZSTD_outBuffer out{out_.data(), out_.size(), 0};
            const std::size_t left = Check(ZSTD_compressStream2(context_.get(), &out, &in, mode));
            const std::span<const std::uint8_t> stored(out_.data(), out.pos);
            // Every compressed chunk is checksummed and counted before it is written, so End knows
            // the stored length and CRC without keeping the bytes.
            storedCrc_ = Crc32(stored, storedCrc_);
            storedLength_ += stored.size();
            Write(stored);
            done = mode == ZSTD_e_end ? left == 0 : in.pos == in.size;
        }
    }

    // written_ tracks the file offset, so Begin knows where its header lies.
    void Write(std::span<const std::uint8_t> bytes) {
        if (bytes.empty())
            return;
        write_(bytes);
        written_ += bytes.size();
    }

    std::size_t Check(std::size_t result) const {
        if (ZSTD_isError(result))
            throw misc::twException(0, L"Cannot save the simulation '" + name_ + L"': cannot compress the " +
                                           Quoted(id_) + L" (" + misc::FromUtf8(ZSTD_getErrorName(result)) +
                                           L").");
        return result;
    }

    struct CCtxFree {
        void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
    };
    // The piece size is what makes the stored bytes independent of how the contents were split.
    static constexpr std::size_t kPieceBytes = std::size_t(1) << 20;

    twByteWriter::Sink write_;
    Patch patch_;
    misc::twstring name_;
    std::unique_ptr<ZSTD_CCtx, CCtxFree> context_;
    // Sized by zstd's suggested output size and reused for every call.
    std::vector<std::uint8_t> out_;
    // Contents not yet compressed; between calls it holds fewer than kPieceBytes bytes.
    std::vector<std::uint8_t> piece_;
    twSectionId id_ = twSectionId::Processes;
    std::uint64_t written_ = 0;
    std::uint64_t headerAt_ = 0;
    std::uint64_t length_ = 0;
    std::uint64_t storedLength_ = 0;
    std::uint32_t storedCrc_ = 0;
};

} // namespace

// Packs sections that are already encoded into one vector. The patch lambda overwrites header room
// inside the vector, which exists because the room was appended first.
std::vector<std::uint8_t> PackSections(const std::vector<twSection>& sections) {
    std::vector<std::uint8_t> file;
    SectionPacker packer(
        static_cast<std::uint32_t>(sections.size()),
        [&](std::span<const std::uint8_t> bytes) { file.insert(file.end(), bytes.begin(), bytes.end()); },
        [&](std::uint64_t at, std::span<const std::uint8_t> bytes) {
            std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
        },
        L"in memory");
    for (const twSection& section : sections) {
        packer.Begin(section.id);
        packer.Add(section.contents);
        packer.End();
    }
    return file;
}

// Checks the container with the default budget, then unpacks each section whole and keeps its file
// offset for later messages.
std::vector<twUnpackedSection> UnpackSections(std::span<const std::uint8_t> bytes,
                                              const misc::twstring& name) {
    std::vector<twUnpackedSection> sections;
    for (const StoredSection& stored : ReadSectionHeaders(bytes, name)) {
        try {
            FrameSource source(stored.stored, stored.length, stored.storedOffset);
            std::vector<std::uint8_t> contents;
            // The contents grow by at most 1 MiB a step and shrink back to what was read, so a
            // length the frame does not back is never allocated at once. Read returns at least one
            // byte or throws, so the loop always advances.
            while (contents.size() < stored.length) {
                const std::size_t done = contents.size();
                contents.resize(
                    done + static_cast<std::size_t>(std::min<std::uint64_t>(stored.length - done, 1 << 20)));
                contents.resize(done + source.Read(contents.data() + done, contents.size() - done));
            }
            source.Finish();
            sections.push_back({{stored.id, std::move(contents)}, stored.fileOffset});
        } catch (const twStoredDamage& damage) {
            // Damage inside a frame is worded with the file offset of its stored bytes.
            Refuse(name, Quoted(stored.id) + L" at byte " + misc::ToString(damage.GetOffset()),
                   damage.GetReason());
        }
    }
    return sections;
}

// ---- The document's sections ----

namespace {

// The document's sections in the file's order: section(id, write) gives a writer over one object
// table for all of them, has write fill it, and takes the bytes.
template <class Section>
void WriteSections(const twSimulationDocument& d, Section section) {
    // The processes section starts with the six identifier counters, which DocumentReader::Read
    // takes back in the same order.
    section(twSectionId::Processes, [&](twValueWriter& w) {
        for (std::int32_t next : d.nextIdentifiers)
            w.I32(next);
        // The order of the fields here is the format: DocumentReader::Read takes the same fields
        // in the same order, so both must change together.
        w.Count(d.processes.size());
        for (const auto& p : d.processes) {
            Put(w, p.id);
            w.String(p.name);
            w.String(p.sourceFile);
            Put(w, p.target);
            Put(w, p.origins);
            Put(w, p.fixtures);
            // Written as a plain identifier; the reader checks it only once the operations section
            // has been read.
            Put(w, p.operation);
            w.Bool(p.chunkProcess);
        }
    });
    section(twSectionId::Workpieces, [&](twValueWriter& w) {
        w.Count(d.workpieces.size());
        for (const auto& wp : d.workpieces) {
            Put(w, wp.process);
            Put(w, wp.settings);
            Put(w, wp.geometry);
            w.Bool(wp.initialized);
        }
    });
    section(twSectionId::Channels, [&](twValueWriter& w) {
        w.Count(d.channels.size());
        for (const auto& c : d.channels) {
            Put(w, c.id);
            w.String(c.name);
            Put(w, c.transform);
            Put(w, c.process);
        }
    });
    section(twSectionId::Tools, [&](twValueWriter& w) {
        w.Count(d.tools.size());
        for (const auto& t : d.tools) {
            Put(w, t.id);
            Put(w, t.tool);
            Put(w, t.channel);
            Put(w, t.origin);
            // The flag comes before the list, so an empty list and no list read back differently.
            w.Bool(t.processesSet);
            Put(w, t.processes);
            Put(w, t.operation);
        }
    });
    section(twSectionId::Operations, [&](twValueWriter& w) {
        w.Count(d.operations.size());
        for (const auto& o : d.operations) {
            Put(w, o.id);
            Put(w, o.tool);
            w.I32(o.kind);
            w.F32(o.startTime);
        }
    });
    section(twSectionId::Moves, [&](twValueWriter& w) {
        // The moves repeat the operations' count and order, and each entry starts with its
        // operation's identifier; the reader checks both.
        w.Count(d.operations.size());
        for (const auto& o : d.operations) {
            Put(w, o.id);
            if (!o.makeMove) {
                Put(w, o.moves);
                continue;
            }
            // The count is known before any move is made. The moves are built one at a time and
            // passed straight to the writer, with writing-once on only for them and off again
            // before the next operation.
            w.Count(o.moveCount);
            w.SetWritingOnce(true);
            for (std::size_t k = 0; k < o.moveCount; ++k)
                Put(w, o.makeMove(k));
            w.SetWritingOnce(false);
        }
    });
    section(twSectionId::SynchronousPositions, [&](twValueWriter& w) { Put(w, d.positions); });
    // Chains with their elements come before the nodes, so the reader knows every chain when it
    // checks what a node names.
    section(twSectionId::Kinematics, [&](twValueWriter& w) {
        w.Count(d.chains.size());
        for (const auto& c : d.chains) {
            Put(w, c.id);
            w.Bool(c.visible);
            Put(w, c.origins);
            Put(w, c.operation);
            w.I32(c.nextElement);
            w.Count(c.elements.size());
            for (const auto& e : c.elements) {
                Put(w, e.id);
                Put(w, e.mesh);
                Put(w, e.color);
                w.Bool(e.wire);
                w.I32(e.flags);
            }
        }
        w.Count(d.nodes.size());
        for (const auto& n : d.nodes) {
            Put(w, n.id);
            Put(w, n.node);
        }
    });
    section(twSectionId::CollisionSettings, [&](twValueWriter& w) {
        for (std::int32_t mode : d.collisionModes)
            w.I32(mode);
        w.Bool(d.removeUnfixedChunks);
        w.Bool(d.removeFixedChunks);
        w.F32(d.chunkMinimumVolume);
        w.Count(d.collisionObjects.size());
        for (const auto& c : d.collisionObjects) {
            w.I32(c.kind);
            w.I32(c.id);
            w.I32(c.element);
            w.Bool(c.checked);
            w.Bool(c.inScene);
            Put(w, c.safetyDistances);
        }
    });
    section(twSectionId::DrawSettings, [&](twValueWriter& w) {
        Put(w, d.operationColors);
        Put(w, d.deviationColors);
        w.F32(d.updateRate);
        // The per-process draw settings carry each process's identifier again, so the reader can
        // check that they line up with the processes section.
        w.Count(d.processes.size());
        for (const auto& p : d.processes) {
            Put(w, p.id);
            w.Bool(p.drawSettingsSet);
            Put(w, p.drawSettings);
            w.Bool(p.useRenderer);
        }
    });
}

} // namespace

// One object table serves every section, just as DocumentReader's single table does when decoding.
std::vector<twSection> EncodeDocument(const twSimulationDocument& document) {
    twObjectTable objects;
    std::vector<twSection> sections;
    WriteSections(document, [&](twSectionId id, const auto& write) {
        twValueWriter w(objects, true);
        write(w);
        // Each section's contents are taken whole from the writer before the next section starts.
        sections.push_back({id, w.Take()});
    });
    return sections;
}

namespace {

// Reads the sections of one document and checks every link between its parts; each error names
// the section, where it lies in the file and the byte of its contents.
class DocumentReader {
public:
    // A section's contents, as bytes at hand or as a frame unpacked while it is read.
    struct Input {
        twSectionId id;
        std::uint64_t fileOffset = 0;
        std::span<const std::uint8_t> bytes;
        // When packed, bytes is a zstd frame of length bytes of contents that starts at
        // storedOffset in the file; otherwise bytes holds the contents themselves.
        bool packed = false;
        std::uint64_t length = 0;
        std::uint64_t storedOffset = 0;
    };

    DocumentReader(std::vector<Input> sections, const misc::twstring& name, std::uint32_t version,
                   std::uint64_t memoryLimit = 0)
        : sections_(std::move(sections)), name_(name), version_(version), budget_(LoadBudget(memoryLimit)) {}

    // Decodes the sections in the file's order, so the checks of each section can use the
    // identifier sets filled by the sections before it. Links to operations, which appear earlier
    // than the operations themselves, are gathered by Later and checked at the end of the
    // operations section.
    twSimulationDocument Read() {
        twSimulationDocument d;
        Section(twSectionId::Processes, [&](twValueReader& r) {
            for (std::int32_t& next : d.nextIdentifiers)
                next = r.I32();
            // The sum is the fewest bytes a process takes in the file, so a count the remaining
            // bytes cannot hold is refused before anything is read.
            Each(r, d.processes, 4 + 4 + 4 + 1 + 4 + 4 + 4 + 1, MapEntryBytes<twProcess>(), [&](auto& p) {
                Identifier(r, p.id, processes_, 0, "process");
                p.name = r.String();
                p.sourceFile = r.String();
                Get(r, p.target);
                Get(r, p.origins);
                Get(r, p.fixtures);
                Later(r, p.operation);
                p.chunkProcess = r.Bool();
            });
        });
        Section(twSectionId::Workpieces, [&](twValueReader& r) {
            Each(r, d.workpieces, 4 + 44 + 1 + 1, sizeof(twWorkpiece), [&](auto& wp) {
                Link(r, wp.process, processes_, "process");
                Get(r, wp.settings);
                Get(r, wp.geometry);
                wp.initialized = r.Bool();
            });
        });
        Section(twSectionId::Channels, [&](twValueReader& r) {
            // Channels of format 1 store no owning process; their process field stays as
            // constructed.
            const bool owned = version_ >= 2;
            Each(r, d.channels, 4 + 4 + 28 + (owned ? 4 : 0), MapEntryBytes<twChannel>(), [&](auto& c) {
                Identifier(r, c.id, channels_, 1, "channel");
                c.name = r.String();
                Get(r, c.transform);
                if (owned) {
                    const std::uint64_t at = r.Offset();
                    Get(r, c.process);
                    // -1 stands for no process; any other value must be a process that has already
                    // been read.
                    if (c.process.GetID() != -1 && !processes_.count(c.process.GetID()))
                        r.FailAt(at, L"a channel names process " + misc::ToString(c.process.GetID()) +
                                         L", which is not in the file");
                }
            });
        });
        Section(twSectionId::Tools, [&](twValueReader& r) {
            Each(r, d.tools, 4 + 1 + 4 + 28 + 1 + 4 + 4, MapEntryBytes<twToolEntry>(), [&](auto& t) {
                Identifier(r, t.id, tools_, 2, "tool");
                const std::uint64_t at = r.Offset();
                Get(r, t.tool);
                // Tools are refused without an object, so later code can rely on one.
                if (t.tool.IsNull())
                    r.FailAt(at, L"a tool has no tool object");
                // The channel must already be known, which works because channels precede tools.
                Link(r, t.channel, channels_, "channel");
                Get(r, t.origin);
                t.processesSet = r.Bool();
                Each(r, t.processes, 4, sizeof(std::int32_t),
                     [&](auto& process) { Link(r, process, processes_, "process"); });
                Later(r, t.operation);
            });
        });
        Section(twSectionId::Operations, [&](twValueReader& r) {
            Each(r, d.operations, 16, MapEntryBytes<twOperation>(), [&](auto& o) {
                Identifier(r, o.id, operations_, 3, "operation");
                Link(r, o.tool, tools_, "tool");
                o.kind = r.I32();
                const std::uint64_t at = r.Offset();
                o.startTime = r.F32();
                if (o.startTime < 0)
                    r.FailAt(at, L"an operation starts before time 0");
            });
            // Checks the operation links gathered by Later so far, now that every operation is
            // known. -1 stands for none, and each error names the section the link was read in.
            for (const auto& [at, id] : pending_)
                if (id != -1 && !operations_.count(id))
                    Fail(pendingSection_.at(at), at,
                         L"operation " + misc::ToString(id) + L" is not in the file");
        });
        Section(twSectionId::Moves, [&](twValueReader& r) {
            const std::uint64_t countAt = r.Offset();
            // There must be exactly one entry per operation, in the operations' own order.
            if (r.Count(5) != d.operations.size())
                r.FailAt(countAt, L"the moves are not listed for every operation");
            for (auto& o : d.operations) {
                const std::uint64_t at = r.Offset();
                vnOperationID id;
                Get(r, id);
                if (id.GetID() != o.id.GetID())
                    r.FailAt(at, L"the moves of operation " + misc::ToString(id.GetID()) +
                                     L" stand where those of operation " + misc::ToString(o.id.GetID()) +
                                     L" belong");
                ReadMoves(r, o);
            }
        });
        Section(twSectionId::SynchronousPositions, [&](twValueReader& r) {
            Each(r, d.positions, MinimumBytes<vnSynchronousPosition>(),
                 MapEntryBytes<twPositionSetting, float>(), [&](auto& position) {
                     // Times must rise strictly from one position to the next: times 1, 2, 2 fail
                     // at the third.
                     const std::uint64_t at = r.Offset();
                     Get(r, position);
                     // Saved in the order of their times, each time once.
                     if (d.positions.size() > 1 &&
                         !(d.positions[d.positions.size() - 2].GetPosition() < position.GetPosition()))
                         r.FailAt(at, L"the synchronous positions are not in the order of their times, or "
                                      L"one time is set twice");
                     for (const auto& operation : position.GetOperationIDs())
                         if (!operations_.count(operation.GetID()))
                             r.FailAt(at, L"a synchronous position names operation " +
                                              misc::ToString(operation.GetID()) +
                                              L", which is not in the file");
                 });
        });
        Section(twSectionId::Kinematics, [&](twValueReader& r) { ReadKinematics(r, d); });
        Section(twSectionId::CollisionSettings, [&](twValueReader& r) {
            // Each of the four modes must be 0, 1 or 2.
            for (std::int32_t& mode : d.collisionModes) {
                const std::uint64_t at = r.Offset();
                mode = r.I32();
                if (mode < 0 || mode > 2)
                    r.FailAt(at, L"a collision mode is neither 0, 1 nor 2");
            }
            d.removeUnfixedChunks = r.Bool();
            d.removeFixedChunks = r.Bool();
            d.chunkMinimumVolume = r.F32();
            // builtBytes is 0 here, because the distances are charged below once their number is
            // known.
            Each(r, d.collisionObjects, 18, 0, [&](auto& c) {
                const std::uint64_t at = r.Offset();
                c.kind = r.I32();
                c.id = r.I32();
                c.element = r.I32();
                c.checked = r.Bool();
                c.inScene = r.Bool();
                Get(r, c.safetyDistances);
                // The model keeps a copy of the distances.
                r.Charge(at, c.safetyDistances.size() * sizeof(float));
                // The object must be in a set filled by an earlier section. An element is known by
                // its chain together with its own identifier.
                const bool known =
                    (c.kind == vnCollisionObject::KindTool && tools_.count(c.id)) ||
                    (c.kind == vnCollisionObject::KindStock && processes_.count(c.id)) ||
                    (c.kind == vnCollisionObject::KindMeshChain && chains_.count(c.id)) ||
                    (c.kind == vnCollisionObject::KindChainElement && elements_.count({c.id, c.element}));
                if (!known)
                    r.FailAt(at, L"collision settings name an object that is not in the file");
            });
        });
        Section(twSectionId::DrawSettings, [&](twValueReader& r) {
            Get(r, d.operationColors);
            Get(r, d.deviationColors);
            d.updateRate = r.F32();
            const std::uint64_t countAt = r.Offset();
            // As on saving, every process must have one entry, in the same order, each starting
            // with its identifier.
            if (r.Count(4) != d.processes.size())
                r.FailAt(countAt, L"the draw settings are not listed for every process");
            for (auto& p : d.processes) {
                const std::uint64_t at = r.Offset();
                vnProcessID id;
                Get(r, id);
                if (id.GetID() != p.id.GetID())
                    r.FailAt(at, L"the draw settings of process " + misc::ToString(id.GetID()) +
                                     L" stand where those of process " + misc::ToString(p.id.GetID()) +
                                     L" belong");
                p.drawSettingsSet = r.Bool();
                Get(r, p.drawSettings);
                p.useRenderer = r.Bool();
            }
        });
        return d;
    }

private:
    // Reads the mesh chains with their elements, then the nodes, and finally checks that every
    // node's line of parents leads to a root.
    void ReadKinematics(twValueReader& r, twSimulationDocument& d) {
        Each(r, d.chains, 4 + 1 + 4 + 4 + 4 + 4, MapEntryBytes<twMeshChain>(), [&](auto& c) {
            Identifier(r, c.id, chains_, 5, "mesh chain");
            c.visible = r.Bool();
            Get(r, c.origins);
            Later(r, c.operation);
            c.nextElement = r.I32();
            Each(r, c.elements, 4 + 1 + 16 + 1 + 4, MapEntryBytes<twChainElement>(), [&](auto& e) {
                const std::uint64_t at = r.Offset();
                Get(r, e.id);
                // Element identifiers belong to their chain: each must lie in 0 to nextElement
                // less one and appear only once per chain. E.g. with nextElement 3, identifiers 0
                // and 2 pass, while 3 or a second 2 fail.
                if (e.id.GetID() < 0 || e.id.GetID() >= c.nextElement ||
                    !elements_.insert({c.id.GetID(), e.id.GetID()}).second)
                    r.FailAt(at, L"a chain element's identifier is repeated or out of range");
                Get(r, e.mesh);
                if (e.mesh.IsNull())
                    r.FailAt(at, L"a chain element has no mesh");
                Get(r, e.color);
                e.wire = r.Bool();
                e.flags = r.I32();
            });
        });
        // parents maps each node to its parent's identifier; nodeOffsets keeps where each node was
        // read, so that a broken line is reported there.
        std::map<std::int32_t, std::int32_t> parents;
        std::map<int, std::uint64_t> nodeOffsets;
        Each(r, d.nodes, 4 + 1, MapEntryBytes<misc::twAutoPointer<vnKinematicNode>>(), [&](auto& n) {
            const std::uint64_t at = r.Offset();
            Identifier(r, n.id, nodes_, 4, "node");
            Get(r, n.node);
            if (n.node.IsNull())
                r.FailAt(at, L"a node has no node object");
            parents[n.id.GetID()] = n.node->GetParent().GetID();
            nodeOffsets[n.id.GetID()] = at;
            auto check = [&](const vnID& id, const std::set<int>& known, const wchar_t* what) {
                if (id.GetID() != -1 && !known.count(id.GetID()))
                    r.FailAt(at, L"a node names " + misc::twstring(what) + L" " + misc::ToString(id.GetID()) +
                                     L", which is not in the file");
            };
            // Each node kind names one linked object, checked against the set of its kind; -1
            // names none.
            if (const auto* tool = dynamic_cast<const vnKinematicToolNode*>(n.node.Get()))
                check(tool->tool, tools_, L"tool");
            else if (const auto* process = dynamic_cast<const vnKinematicProcessNode*>(n.node.Get()))
                check(process->process, processes_, L"process");
            else if (const auto* chain = dynamic_cast<const vnKinematicMeshChainNode*>(n.node.Get()))
                check(chain->meshChain, chains_, L"mesh chain");
            else if (const auto* free = dynamic_cast<const vnKinematicFreeNode*>(n.node.Get()))
                check(free->operation, operations_, L"operation");
        });
        // Every node's line of parents ends at a root: a cycle would place the machine nowhere.
        if (const auto broken = FindBrokenParentLine(parents))
            r.FailAt(nodeOffsets[broken->node], broken->cycle ? L"the nodes' parents form a cycle"
                                                              : L"a node's parent is not in the file");
    }

    // A list read item by item: room grows with what the file really holds, never with a count
    // alone, and the count is charged against the budget first, each item at what it takes in the
    // document and, once built, in the model (builtBytes).
    template <class T, class ReadItem>
    static void Each(twValueReader& r, std::vector<T>& items, std::size_t bytesPerItem,
                     std::size_t builtBytes, ReadItem readItem) {
        // Items checks the count against the bytes left and charges it against the budget before
        // any item is built.
        const std::size_t count = r.Items(bytesPerItem, sizeof(T) + builtBytes);
        // Items are appended as they are read, so the room grows only with items the file really
        // holds.
        items.clear();
        for (std::size_t k = 0; k < count; ++k)
            readItem(items.emplace_back());
    }

    // An operation's moves. Each becomes a record of its own in the model, whether the file writes
    // it out or refers to a move written before (five bytes): every one is charged at what it
    // takes once built before the next is read, the least of that for the whole count first.
    static void ReadMoves(twValueReader& r, twSavedOperation& o) {
        using Move = misc::twAutoPointer<vnMoveDef>;
        const std::size_t least = twMoveList::LeastBytesPerMove();
        // Every move is charged the least it can take once built, up front for the whole count.
        const std::size_t count = r.Items(kLeastMoveBytes, sizeof(Move) + least);
        o.moves.clear();
        // The reservation is capped, so a large count claims no room before its moves are read.
        o.moves.reserve(std::min<std::size_t>(count, 4096));
        // A move referred to again and again is measured once.
        const vnMoveDef* measured = nullptr;
        std::size_t bytes = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint64_t at = r.Offset();
            Move move;
            Get(r, move);
            // A null move, or one different from the last one measured, is checked for a path and
            // measured. A repeat of the same object reuses that size.
            if (move.IsNull() || move.Get() != measured) {
                if (move.IsNull() || move->GetFrame().IsNull())
                    r.FailAt(at, L"a move of operation " + misc::ToString(o.id.GetID()) + L" has no path");
                measured = move.Get();
                // The least per move is already charged for the whole count, so only the rest is
                // charged here. E.g. a move of at most 200 bytes with a least of 40 adds 160 for
                // each time it appears.
                bytes = twMoveList::MostBytesFor(*move) - least;
            }
            r.Charge(at, bytes);
            o.moves.push_back(std::move(move));
        }
    }

    // One section at a time: its contents are unpacked as they are decoded and gone after.
    template <class Read>
    void Section(twSectionId id, Read read) {
        // Picks the section by identifier less one; the inputs stand in kOrder.
        const Input& section = sections_.at(static_cast<std::size_t>(id) - 1);
        // current_ lets Later record the section a link was read in.
        current_ = &section;
        auto decode = [&](twValueReader& r) {
            // Every section reads with the shared budget and object table, and must be read to its
            // last byte.
            r.RequireFinite(true);
            r.SetBudget(&budget_);
            read(r);
            r.ExpectEnd("section's contents");
        };
        try {
            if (section.packed) {
                FrameSource source(section.bytes, section.length, section.storedOffset);
                twValueReader r(source, section.length, 0, objects_);
                decode(r);
                // Decoding the whole section is not enough: the frame must also end there.
                source.Finish();
            } else {
                twValueReader r(section.bytes, 0, objects_);
                decode(r);
            }
        } catch (const twStoredDamage& damage) {
            // twStoredDamage derives from twFormatException, so it is caught first; its offset is
            // the file's, not an offset inside the contents.
            Refuse(name_, Quoted(id) + L" at byte " + misc::ToString(damage.GetOffset()), damage.GetReason());
        } catch (const twFormatException& damage) {
            Fail(section, damage.GetOffset(), damage.GetReason());
        }
    }

    // Serves the section pointers that pendingSection_ keeps.
    [[noreturn]] void Fail(const Input* section, std::uint64_t offset, const misc::twstring& reason) {
        Fail(*section, offset, reason);
    }
    [[noreturn]] void Fail(const Input& section, std::uint64_t offset, const misc::twstring& reason) {
        Refuse(name_,
               Quoted(section.id) + L" (at byte " + misc::ToString(section.fileOffset) +
                   L" of the file), byte " + misc::ToString(offset) + L" of its contents",
               reason);
    }

    // Reads an identifier that must be new and not negative, and adds it to known for later links.
    template <class Id>
    void Identifier(twValueReader& r, Id& id, std::set<int>& known, std::size_t counter, const char* what) {
        const std::uint64_t at = r.Offset();
        Get(r, id);
        if (id.GetID() < 0 || !known.insert(id.GetID()).second)
            r.FailAt(at, L"a " + misc::FromUtf8(what) + L" identifier is negative or repeated");
        (void)counter;
    }

    // Reads an identifier that must already be known, so the section that defines it must come
    // earlier.
    template <class Id>
    void Link(twValueReader& r, Id& id, const std::set<int>& known, const char* what) {
        const std::uint64_t at = r.Offset();
        Get(r, id);
        if (!known.count(id.GetID()))
            r.FailAt(at, misc::FromUtf8(what) + L" " + misc::ToString(id.GetID()) + L" is not in the file");
    }

    // A link to an operation, checked once the operations are read.
    void Later(twValueReader& r, vnOperationID& id) {
        const std::uint64_t at = r.Offset();
        Get(r, id);
        // The link's offset keys the section it was read in, so that its error can name that
        // section.
        pending_.emplace_back(at, id.GetID());
        pendingSection_[at] = current_;
    }

    std::vector<Input> sections_;
    misc::twstring name_;
    std::uint32_t version_;
    // One table for every section, as on saving, so an object read in one section can be referred
    // to from a later one.
    twObjectTable objects_;
    const Input* current_ = nullptr;
    // Shared by the readers of all sections, so everything one load decodes and builds is charged
    // together.
    twMemoryBudget budget_;
    std::set<int> processes_, channels_, tools_, operations_, nodes_, chains_;
    std::set<std::pair<int, int>> elements_;
    // Operation links awaiting their check: where each was read, and the identifier it names.
    std::vector<std::pair<std::uint64_t, int>> pending_;
    std::map<std::uint64_t, const Input*> pendingSection_;
};

} // namespace

// Decodes sections that were unpacked before. The caller gives the version, since the sections
// carry no container header, and the budget is the default one.
twSimulationDocument DecodeDocument(const std::vector<twUnpackedSection>& sections,
                                    const misc::twstring& name, std::uint32_t version) {
    std::vector<DocumentReader::Input> inputs;
    for (const twUnpackedSection& section : sections)
        inputs.push_back({section.section.id, section.fileOffset, section.section.contents});
    return DocumentReader(std::move(inputs), name, version).Read();
}

void SaveSimulationDocument(const twSimulationDocument& document, const misc::twstring& path) {
    // Each section goes to the file as it is encoded: the file is never held, neither packed nor
    // as contents.
    misc::io::twAtomicFile file(path, L"save the simulation to");
    // write appends to the file as each section is encoded, and patch fills in each section's
    // header at the offset Begin noted.
    SectionPacker packer(
        kSectionCount, [&](std::span<const std::uint8_t> bytes) { file.Write(bytes); },
        [&](std::uint64_t at, std::span<const std::uint8_t> bytes) { file.WriteAt(at, bytes); }, path);
    twObjectTable objects;
    WriteSections(document, [&](twSectionId id, const auto& write) {
        packer.Begin(id);
        // The writer hands its bytes to the packer as it fills. Flush passes on what it still
        // holds before End closes the frame.
        twValueWriter w(objects, true, [&](std::span<const std::uint8_t> bytes) { packer.Add(bytes); });
        write(w);
        w.Flush();
        packer.End();
    });
    // The document is written as one file only once every section has been packed.
    file.Commit();
}

twSimulationDocument ReadSimulationBytes(std::span<const std::uint8_t> bytes, const misc::twstring& name,
                                         std::uint64_t memoryLimit) {
    std::vector<DocumentReader::Input> inputs;
    // Headers, checksums and the budget are checked before any section is decoded; the frames are
    // unpacked later, one section at a time.
    for (const StoredSection& section : ReadSectionHeaders(bytes, name, memoryLimit))
        inputs.push_back(
            {section.id, section.fileOffset, section.stored, true, section.length, section.storedOffset});
    // The header is checked by now: the format version follows the magic.
    twByteReader header(bytes);
    header.Bytes(sizeof kSimulationMagic);
    // The version is read again here, after ReadSectionHeaders has checked it.
    return DocumentReader(std::move(inputs), name, header.U32(), memoryLimit).Read();
}

twSimulationDocument LoadSimulationDocument(const misc::twstring& path) {
    // The file is refused if it is larger than 4 GiB; everything else is left to
    // ReadSimulationBytes.
    return ReadSimulationBytes(misc::io::ReadWholeFile(path, L"load the simulation", kMaximumFile), path);
}

} // namespace Vornal::io
