// Saved simulations: save, load and save again give the same bytes; damage anywhere in any section
// is refused naming the section and the offset; a failed save leaves the previous file.
#include "io_TestObjects.h"

#include "twVornal/io/twSimulationFile.h"

#include "cadcam/twToolVisitor.h"

#include <gtest/gtest.h>

#include "twVornal/model/twModel.h"
#include "twVornal/stock/twStockBuild.h"

#include <zlib.h>
#include <zstd.h>

#include <csignal>
#include <sys/resource.h>

namespace twtest {
namespace {

using namespace Vornal::io;

// Builds one document that fills every section: two processes, three workpieces, two channels, one
// tool and one operation per tool class, two positions, a mesh chain, three kinematic nodes,
// collision settings and two colour ranges. The other tests spoil single fields of it, so the ids
// and links set here are the ones their cases break.
twSimulationDocument SampleDocument() {
    twSimulationDocument d;
    // This mesh is the first process's target, the third workpiece's geometry and the first chain
    // element's mesh; the round-trip test checks by pointer that the three still share one mesh
    // after loading.
    const auto mesh = Tetrahedron(20.0f);
    twSavedProcess part;
    part.id = vnProcessID(0);
    // The digits and trailing space stay in the name so that the round trip shows texts come back
    // exactly as they were, unchanged in length.
    part.name = L"Part 01 ";
    part.sourceFile = L"/work/Part.nc";
    part.target = misc::twAutoPointer<vnGeometrieDef>(new vnGeometrieDefMesh(mesh));
    part.origins.AddOrigin(vnSynchronousPosition(4.0f), vnOrigin({1, 2, 3}, 30.0f, {0, 0, 1}));
    part.fixtures = {{1, 2, 3}, {4, 5, 6}};
    part.drawSettingsSet = true;
    part.drawSettings.drawMode = vnDrawSettings::ModeDeviation;
    part.drawSettings.stockColor = vnColor(0.7f, 0.7f, 0.7f, 0.8f);
    // The lathe process starts as a copy of the part and then takes id 2, so ids skip 1. It has no
    // target and is linked to operation 1, which the links test replaces with the missing
    // operation 99.
    twSavedProcess lathe = part;
    lathe.id = vnProcessID(2);
    lathe.name = L"Shaft";
    lathe.target.Reset();
    lathe.operation = vnOperationID(1);
    d.processes = {part, lathe};

    auto* cube = new vnGeometrieDefCube;
    cube->box.SetFromPoints({0, 0, 0}, {50, 40, 20});
    auto* cylinder = new vnGeometrieDefCylinder;
    cylinder->SetCylinder(80.0f, 15.0f, {0, 0, 0}, {1, 0, 0});
    d.workpieces = {
        {vnProcessID(0), vnWorkpieceSettings(), misc::twAutoPointer<vnGeometrieDef>(cube), true},
        {vnProcessID(2), vnWorkpieceSettings(), misc::twAutoPointer<vnGeometrieDef>(cylinder), false},
        {vnProcessID(0), vnWorkpieceSettings(),
         misc::twAutoPointer<vnGeometrieDef>(new vnGeometrieDefMesh(mesh)), true}};
    // Channel 0 names process 2, and channel 1 names -1, the value the format-one test expects for
    // a channel of no process.
    d.channels = {{vnChannelID(0), L"Part", vnOrigin(), vnProcessID(2)},
                  {vnChannelID(1), L"Shaft 01 ", vnOrigin({0, 0, 5}, 0, {0, 0, 1}), vnProcessID(-1)}};
    int id = 0;
    // One tool and one operation per tool class, numbered alike by id. Tools alternate between
    // channels 0 and 1, and only odd ones are limited to process 2. After the loop id equals the
    // number of tool classes.
    for (const auto& tool : AllToolClasses()) {
        twSavedTool saved;
        saved.id = vnToolID(id);
        saved.tool = tool.make();
        saved.channel = vnChannelID(id % 2);
        saved.processesSet = id % 2 == 1;
        if (saved.processesSet)
            saved.processes = {vnProcessID(2)};
        d.tools.push_back(saved);
        twSavedOperation operation;
        operation.id = vnOperationID(id);
        operation.tool = vnToolID(id);
        operation.startTime = 10.0f * static_cast<float>(id);
        // Every operation gets the same four moves, one of each kind, so operation 3 of the round
        // trip has four moves; that needs at least four tool classes.
        operation.moves = {LinearMove({0, 0, 10}, {0, 0, 2}, true), ArcMove(), HelixMove(), WireMove()};
        d.operations.push_back(operation);
        ++id;
    }
    vnSynchronousPosition position(10.0f);
    position.flag2 = true;
    // The positions are listed at times 0 and 10, in rising order; the bomb test relies on zeros
    // being refused as "not in the order of their times".
    position.SetOperationIDs({vnOperationID(0), vnOperationID(1)});
    d.positions = {vnSynchronousPosition(0.0f), position};

    twSavedMeshChain chain;
    chain.id = vnMeshChainID(3);
    // nextElement is 5, one past the highest element id 4, so moving element 1 to id 5 is refused
    // as out of range.
    chain.nextElement = 5;
    chain.elements = {{vnChainElementID(0), mesh, vnColor(1, 0, 0, 0.5f), true, 1},
                      {vnChainElementID(4), Tetrahedron(3.0f), vnColor(), false, 0}};
    d.chains = {chain};
    // Node 0 is the root and the parent of nodes 1 and 5; node 1 holds mesh chain 3, the chain's
    // id above. Setting the root's parent to node 5 makes the cycle refused in the links test.
    auto* root = new vnKinematicFreeNode;
    root->SetName(L"Machine");
    auto* holder = new vnKinematicMeshChainNode;
    holder->meshChain = vnMeshChainID(3);
    holder->SetParent(vnNodeID(0));
    auto* axis = new vnKinematicAxisNode;
    axis->SetParent(vnNodeID(0));
    axis->value = 45.0f;
    d.nodes = {{vnNodeID(0), misc::twAutoPointer<vnKinematicNode>(root)},
               {vnNodeID(1), misc::twAutoPointer<vnKinematicNode>(holder)},
               {vnNodeID(5), misc::twAutoPointer<vnKinematicNode>(axis)}};
    // Each mode is 0, 1 or 2; a 3 is refused as "neither 0, 1 nor 2".
    d.collisionModes = {1, 2, 2, 0};
    // The first object refers to tool 0, the second to element 4 of chain 3; changing the first id
    // to 77 names an object the file does not hold.
    d.collisionObjects = {{vnCollisionObject::KindTool, 0, -1, true, false, {0.5f}},
                          {vnCollisionObject::KindChainElement, 3, 4, true, true, {}}};
    d.operationColors.AddColor(0.0f, vnColor(0.97f, 0.79f, 0.38f));
    d.deviationColors.AddColor(-0.2f, vnColor(1, 0, 0, 0.5f));
    d.updateRate = 25.0f;
    // Two entries take id, the count of tool classes, which is one past the highest tool and
    // operation id written above.
    d.nextIdentifiers = {3, 2, id, id, 6, 4};
    return d;
}

// Copies the characters of a text byte for byte, so a test can replace a file's bytes with plain
// text.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The second save goes to another name and extension, so equal bytes show that the extension plays
// no part in what is written and that loading loses nothing the encoder writes.
TEST(SimulationFile, SaveLoadAndSaveAgainGiveTheSameBytes) {
    ScratchFolder folder;
    SaveSimulationDocument(SampleDocument(), folder.Wide("first.vnap"));
    const twSimulationDocument loaded = LoadSimulationDocument(folder.Wide("first.vnap"));
    SaveSimulationDocument(loaded, folder.Wide("second.ipwm"));
    EXPECT_EQ(Slurp(folder.Path("first.vnap")), Slurp(folder.Path("second.ipwm")));

    EXPECT_EQ(loaded.processes.at(0).name, L"Part 01 ");
    EXPECT_EQ(loaded.channels.at(0).process.GetID(), 2);
    EXPECT_EQ(loaded.channels.at(1).process.GetID(), -1);
    EXPECT_EQ(loaded.processes.at(1).id.GetID(), 2);
    EXPECT_EQ(loaded.tools.size(), AllToolClasses().size());
    EXPECT_EQ(loaded.operations.at(3).moves.size(), 4u);
    EXPECT_EQ(loaded.chains.at(0).elements.at(1).id.GetID(), 4);
    EXPECT_EQ(loaded.updateRate, 25.0f);
    // The stock mesh of one workpiece, the target and a chain element were one mesh, and still are.
    const auto& target = dynamic_cast<const vnGeometrieDefMesh&>(*loaded.processes[0].target);
    EXPECT_EQ(target.mesh.Get(),
              dynamic_cast<const vnGeometrieDefMesh&>(*loaded.workpieces[2].geometry).mesh.Get());
    EXPECT_EQ(target.mesh.Get(), loaded.chains[0].elements[0].mesh.Get());
}

// Cut short or spoiled anywhere inside a section: refused, naming that section and an offset.
TEST(SimulationFile, EverySectionCutOrSpoiledAtSampledOffsetsIsRefusedWithItsNameAndOffset) {
    // UnpackSections gives each section together with the offset in the file where its header
    // starts.
    const auto bytes = PackSections(EncodeDocument(SampleDocument()));
    const auto sections = UnpackSections(bytes, L"sample.vnap");
    for (std::size_t k = 0; k < sections.size(); ++k) {
        const std::size_t begin = static_cast<std::size_t>(sections[k].fileOffset);
        // A section runs from its own offset to the next section's, the last one to the end of the
        // file, so header, checksum and compressed bytes are all sampled.
        const std::size_t end =
            k + 1 < sections.size() ? static_cast<std::size_t>(sections[k + 1].fileOffset) : bytes.size();
        const std::string name = std::string("section \"") + SectionName(sections[k].section.id) + "\"";
        // About 23 offsets are tried per section; a section of 230 bytes gives step 10, offsets
        // begin, begin+10 and so on. The step is at least 1, so sections under 23 bytes are tried
        // at every byte.
        const std::size_t step = std::max<std::size_t>(1, (end - begin) / 23);
        for (std::size_t at = begin; at < end; at += step) {
            // The cut keeps only the bytes before at; cut at begin, the file ends just before
            // section k's header and the message must still name section k.
            const std::vector<std::uint8_t> cut(bytes.begin(),
                                                bytes.begin() + static_cast<std::ptrdiff_t>(at));
            const std::string cutMessage = ThrownMessage([&] { ReadSimulationBytes(cut, L"sample.vnap"); });
            EXPECT_NE(cutMessage.find(name), std::string::npos) << "cut at " << at << ": " << cutMessage;
            EXPECT_NE(cutMessage.find("at byte "), std::string::npos) << cutMessage;
            // Flipping the lowest and the highest bit of the byte must each be refused; PackBombs
            // shows that the stored checksum covers each section's header and compressed bytes.
            for (std::uint8_t mask : {0x01, 0x80}) {
                auto spoiled = bytes;
                spoiled[at] ^= mask;
                const std::string message =
                    ThrownMessage([&] { ReadSimulationBytes(spoiled, L"sample.vnap"); });
                EXPECT_NE(message.find(name), std::string::npos) << "spoiled at " << at << ": " << message;
                EXPECT_NE(message.find("'sample.vnap'"), std::string::npos) << message;
            }
        }
    }
}

// A container as PackSections writes it, except that each section may claim another length than
// its contents have, and may go on with zero bytes that are compressed piece by piece, so that the
// test never holds them.
struct Bomb {
    // The section this entry replaces; a section no entry names is packed with its real contents.
    twSectionId id;
    std::vector<std::uint8_t> contents; // the section's contents begin with these
    std::uint64_t zeros = 0;            // then this many zero bytes
    std::uint64_t claimed = 0;          // the length the header claims; 0: the real one
};

// Writes the file header of a normal pack, then for each encoded section a header of id, claimed
// length and stored size, a CRC-32 of that header and the compressed bytes, then the bytes.
// Contents and zeros go through one zstd stream, so gigabytes of zeros are never held.
std::vector<std::uint8_t> PackBombs(const twSimulationDocument& document, const std::vector<Bomb>& bombs) {
    std::vector<twSection> sections = EncodeDocument(document);
    twByteWriter file;
    const auto plain = PackSections(sections);
    // The file header is taken from a normal pack of the same sections, so its checksum holds and
    // only the sections differ.
    file.Bytes(std::span(plain).first(kSimulationHeaderSize));
    for (const twSection& section : sections) {
        Bomb bomb{section.id, section.contents};
        // If several entries name one section, the last one is used.
        for (const Bomb& b : bombs)
            if (b.id == section.id)
                bomb = b;
        const std::uint64_t length = bomb.contents.size() + bomb.zeros;
        std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), &ZSTD_freeCCtx);
        // With a claimed length the frame does not record its real size, so only the section
        // header states one; otherwise zstd is promised exactly contents plus zeros, the bytes fed
        // below.
        ZSTD_CCtx_setPledgedSrcSize(context.get(), bomb.claimed ? ZSTD_CONTENTSIZE_UNKNOWN : length);
        std::vector<std::uint8_t> stored;
        std::vector<std::uint8_t> out(ZSTD_CStreamOutSize());
        // A single MiB of zeros is fed again and again: a gigabyte takes 1024 pieces and never
        // more than this buffer.
        const std::vector<std::uint8_t> zeros(1 << 20);
        // Drains the compressor into out after each call: with continue it stops once all input is
        // taken, with end once compressStream2 returns 0, meaning the frame is fully flushed.
        auto feed = [&](const std::uint8_t* data, std::size_t size, ZSTD_EndDirective mode) {
            ZSTD_inBuffer in{data, size, 0};
            for (bool done = false; !done;) {
                ZSTD_outBuffer o{out.data(), out.size(), 0};
                const std::size_t left = ZSTD_compressStream2(context.get(), &o, &in, mode);
                stored.insert(stored.end(), out.data(), out.data() + o.pos);
                done = mode == ZSTD_e_end ? left == 0 : in.pos == in.size;
            }
        };
        feed(bomb.contents.data(), bomb.contents.size(), ZSTD_e_continue);
        for (std::uint64_t left = bomb.zeros; left > 0;) {
            const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
            feed(zeros.data(), piece, ZSTD_e_continue);
            left -= piece;
        }
        feed(nullptr, 0, ZSTD_e_end);
        twByteWriter head;
        head.U32(static_cast<std::uint32_t>(section.id));
        // A claimed length of 0 means the real length is written.
        head.U64(bomb.claimed ? bomb.claimed : length);
        head.U64(stored.size());
        file.Bytes(head.Data());
        // The second call continues the first CRC, so the sum is that of the header followed by
        // the stored bytes.
        const uLong crc = crc32(crc32(0, head.Data().data(), static_cast<uInt>(head.Size())), stored.data(),
                                static_cast<uInt>(stored.size()));
        file.U32(static_cast<std::uint32_t>(crc));
        file.Bytes(stored);
    }
    return file.Take();
}

// ru_maxrss is the process's peak resident size, in kilobytes on Linux, hence the factor 1024.
// Being a peak, a difference of two readings only shows growth above the earlier high mark; a load
// that stays below it shows 0.
std::uint64_t PeakMemory() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

// Small files that unpack to gigabytes, or whose counts would make room for millions of objects:
// refused without unpacking more than the counts take and before room is made for them, naming
// the file, the section and the size.
TEST(SimulationFile, BombsAndCountsTheDataDoesNotBackAreRefusedBeforeTheyTakeMemory) {
    constexpr std::uint64_t kGigabyte = std::uint64_t(1) << 30;
    const twSimulationDocument sample = SampleDocument();
    const auto encoded = EncodeDocument(sample);
    std::vector<std::uint8_t> positionsOfZeros(4);
    twByteWriter count;
    // The positions section holds only this count and then kGigabyte - 4 zeros; dividing by 11
    // keeps 11 bytes per position within those zeros, so the count is one the data backs. (2^30 -
    // 4) / 11 is 97612892.
    count.Count((kGigabyte - 4) / 11);
    positionsOfZeros = count.Take();
    std::vector<Bomb> everySectionClaimsAGigabyte;
    for (const twSection& section : encoded)
        everySectionClaimsAGigabyte.push_back({section.id, section.contents, 0, kGigabyte});
    // Ten sections of a gigabyte pass the quarter of the memory only on machines of 40 GB and more;
    // there the first section is refused for claiming more than its frame holds.
    const bool bigMachine = Vornal::build::MemoryLimit(0) >= 10 * kGigabyte;
    // Where the memory would hold the positions the count claims, read and built (an entry of the
    // model's map of positions each), the second one is refused.
    const std::uint64_t positionBytes =
        sizeof(vnSynchronousPosition) + 32 + sizeof(std::pair<const float, Vornal::twPositionSetting>);
    // The memory the claimed positions would need: each one at positionBytes, times 97612892.
    const bool roomForThePositions = Vornal::build::MemoryLimit(0) >= (kGigabyte - 4) / 11 * positionBytes;
    struct Case {
        const char* name;
        std::vector<Bomb> bombs;
        std::vector<std::string> fragments;
    } cases[] = {
        {"ContentsBeyondTheCounts",
         {{twSectionId::Processes, encoded[0].contents, kGigabyte - 1024}},
         {"section \"processes\"", "1073740800 bytes follow the section's contents"}},
        {"PositionsOfZeros",
         {{twSectionId::SynchronousPositions, positionsOfZeros, kGigabyte - 4}},
         {"section \"synchronous positions\"",
          roomForThePositions ? "not in the order of their times" : "MB, more than the"}},
        {"ClaimsBeyondTheMachine",
         everySectionClaimsAGigabyte,
         {bigMachine ? "section \"processes\"" : "MB, more than the",
          bigMachine ? "bytes follow the section's contents" : "(a quarter of this machine's memory)"}},
    };
    // Every case packs into fewer than 200000 bytes yet claims or unpacks to about a gigabyte;
    // growth of the peak under 256 MiB shows the refusal came before that memory was taken.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = PackBombs(sample, c.bombs);
        EXPECT_LT(bytes.size(), 200000u);
        const std::uint64_t before = PeakMemory();
        const std::string message = ThrownMessage([&] { ReadSimulationBytes(bytes, L"bomb.vnap"); });
        EXPECT_LT(PeakMemory() - before, 256u << 20);
        EXPECT_NE(message.find("'bomb.vnap'"), std::string::npos) << message;
        for (const std::string& fragment : c.fragments)
            EXPECT_NE(message.find(fragment), std::string::npos) << message;
    }
}

// A file whose moves each refer to one move written before, five bytes a move: every move read
// becomes a record of its own in the model, so every one is charged at what it takes once built,
// and a file whose moves pass the memory budget is refused before they are built, naming the file,
// the section and the size; below the budget the moves load.
TEST(SimulationFile, MovesThatReferToAnEarlierMoveAreChargedAtWhatTheyTakeOnceBuilt) {
    // The last operation's moves: one written out, then references to it.
    twSimulationDocument document = SampleDocument();
    // One linear move, written out once and then referred to; the encoding of two gives the bytes
    // of one reference.
    const misc::twAutoPointer<vnMoveDef> move = LinearMove({0, 0, 0}, {10, 0, 0});
    document.operations.back().moves = {move};
    // Section 5 is checked to be the moves section below.
    const std::vector<std::uint8_t> one = EncodeDocument(document).at(5).contents;
    document.operations.back().moves = {move, move};
    const std::vector<twSection> sections = EncodeDocument(document);
    const std::vector<std::uint8_t>& two = sections.at(5).contents;
    ASSERT_EQ(sections.at(5).id, twSectionId::Moves);
    // The second copy of the same move costs 5 bytes, a reference to the first.
    ASSERT_EQ(two.size(), one.size() + 5);
    // The first byte where one and two differ is the move count's lowest byte, 1 against 2; the
    // four bytes from there are overwritten, lowest first, with the count wanted.
    const std::size_t countAt =
        static_cast<std::size_t>(std::mismatch(one.begin(), one.end(), two.begin()).first - one.begin());
    const std::vector<std::uint8_t> reference(two.end() - 5, two.end());
    auto withMoves = [&](std::uint32_t count) {
        std::vector<twSection> crafted = sections;
        std::vector<std::uint8_t>& contents = crafted.at(5).contents;
        for (int k = 0; k < 4; ++k)
            contents.at(countAt + k) = static_cast<std::uint8_t>(count >> (8 * k));
        // The first two moves are already in the section, so count - 2 references follow.
        // 2,000,000 moves add about 10 MB of identical references, which compress to under 100000
        // bytes.
        contents.reserve(contents.size() + 5 * std::size_t(count));
        for (std::uint32_t k = 2; k < count; ++k)
            contents.insert(contents.end(), reference.begin(), reference.end());
        return PackSections(crafted);
    };
    // 64 MiB budget: 600,000 moves refused and 100,000 loaded means each built move, with whatever
    // else the load charges, costs more than about 112 bytes, and 100,000 of them fit.
    constexpr std::uint64_t kLimit = std::uint64_t(64) << 20;
    struct Case {
        const char* name;
        std::uint32_t moves;
        bool refused;
    } cases[] = {
        {"RefusedAtTheirCount", 2'000'000, true},
        {"RefusedWhileTheyAreRead", 600'000, true},
        {"LoadedWithinTheBudget", 100'000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = withMoves(c.moves);
        EXPECT_LT(bytes.size(), 100000u);
        if (!c.refused) {
            // Below the budget the references load as that many separate moves.
            const twSimulationDocument loaded = ReadSimulationBytes(bytes, L"refer.vnap", kLimit);
            EXPECT_EQ(loaded.operations.back().moves.size(), c.moves);
            continue;
        }
        const std::string message = ThrownMessage([&] { ReadSimulationBytes(bytes, L"refer.vnap", kLimit); });
        EXPECT_NE(message.find("'refer.vnap'"), std::string::npos) << message;
        EXPECT_NE(message.find("section \"moves\""), std::string::npos) << message;
        EXPECT_NE(message.find("MB, more than the 64 MB (the limit set for this load)"), std::string::npos)
            << message;
    }
}

// Texts the model would refuse (a name longer than anyone types) are refused where they are read,
// before room is made for them, however little the file takes: a name of a gigabyte of zeros packs
// into a few hundred kilobytes.
TEST(SimulationFile, TextsLongerThanTheModelKeepsAreRefusedBeforeRoomIsMadeForThem) {
    twSimulationDocument longest = SampleDocument();
    // 65536 characters is the longest text allowed; a process name and a channel name of that
    // length must load unchanged.
    longest.processes[0].name = misc::twstring(65536, L'x');
    longest.channels[1].name = misc::twstring(65536, L'y');
    const twSimulationDocument loaded =
        ReadSimulationBytes(PackSections(EncodeDocument(longest)), L"long.vnap");
    EXPECT_EQ(loaded.processes[0].name.size(), 65536u);
    EXPECT_EQ(loaded.channels[1].name.size(), 65536u);

    // A process whose name claims nearly a gigabyte of characters, all zeros.
    constexpr std::uint32_t kCharacters = (std::uint32_t(1) << 28) - 64;
    // A hand-written start of the processes section that ends with a name whose length is
    // kCharacters; the characters themselves come from the zeros PackBombs appends.
    twByteWriter giant;
    for (int k = 0; k < 6; ++k)
        giant.I32(4);
    giant.Count(1);
    giant.I32(0);
    giant.Count(kCharacters);
    struct Case {
        const char* name;
        std::function<std::vector<std::uint8_t>()> bytes;
        std::vector<std::string> fragments;
    } cases[] = {
        {"ProcessName",
         [] {
             twSimulationDocument d = SampleDocument();
             // One character over the limit, in the second process, so the first is read before
             // the refusal.
             d.processes[1].name = misc::twstring(65537, L'x');
             return PackSections(EncodeDocument(d));
         },
         {"section \"processes\"", "a text of 65537 characters is longer than the 65536 it may have"}},
        {"SourceFile",
         [] {
             twSimulationDocument d = SampleDocument();
             // A source file path is held to the same limit as a name.
             d.processes[0].sourceFile = misc::twstring(100000, L'/');
             return PackSections(EncodeDocument(d));
         },
         {"section \"processes\"", "a text of 100000 characters"}},
        {"ChannelName",
         [] {
             twSimulationDocument d = SampleDocument();
             d.channels[0].name = misc::twstring(65537, L'c');
             return PackSections(EncodeDocument(d));
         },
         {"section \"channels\"", "a text of 65537 characters"}},
        {"NodeName",
         [] {
             twSimulationDocument d = SampleDocument();
             // A kinematic node's name is refused in the kinematics section.
             d.nodes[0].node->SetName(misc::twstring(70000, L'n'));
             return PackSections(EncodeDocument(d));
         },
         {"section \"kinematics\"", "a text of 70000 characters"}},
        {"AGigabyteOfZeros",
         [&] {
             // The third value is the zero count, not a claim: the section really unpacks to the
             // contents plus 1073741568 zero bytes, all the characters the name claims.
             return PackBombs(SampleDocument(), {{twSectionId::Processes, giant.Data(), 4ull * kCharacters}});
         },
         {"section \"processes\"", "a text of 268435392 characters is longer than the 65536"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = c.bytes();
        EXPECT_LT(bytes.size(), 400000u);
        const std::uint64_t before = PeakMemory();
        const std::string message = ThrownMessage([&] { ReadSimulationBytes(bytes, L"name.vnap"); });
        // A peak growth under 64 MiB shows the text was refused before room for its characters was
        // made.
        EXPECT_LT(PeakMemory() - before, 64u << 20);
        EXPECT_NE(message.find("'name.vnap'"), std::string::npos) << message;
        for (const std::string& fragment : c.fragments)
            EXPECT_NE(message.find(fragment), std::string::npos) << message;
    }
}

// A count is checked against the fewest bytes its items take, and what its items would take in
// memory against the budget, before any room is made.
TEST(SimulationFile, ACountIsCheckedAgainstTheSmallestItemAndTheMemoryBudget) {
    // A reader over bytes that hold a count of 3 and a single float, 4 bytes in all after the
    // count.
    twObjectTable objects;
    // A budget of 1000 bytes with nothing used yet; the text names it in messages.
    twMemoryBudget budget{1000, 0, L"a test's budget"};
    twByteWriter w;
    w.Count(3);
    w.F32(1.0f);
    const std::vector<std::uint8_t> positions = w.Take();
    twValueReader r(positions, 0, objects);
    std::vector<vnSynchronousPosition> read;
    // Three positions cannot fit in the 4 bytes that follow the count, so reading refuses before
    // any position is made.
    EXPECT_NE(
        ThrownMessage([&] { Get(r, read); }).find("a count of 3 items does not fit in the 4 bytes left"),
        std::string::npos);

    w.Count(100);
    for (int k = 0; k < 100; ++k)
        w.F32(1.0f);
    const std::vector<std::uint8_t> floats = w.Take();
    // A count of 100 followed by 100 floats, read with the budget charged.
    twValueReader charged(floats, 0, objects);
    charged.SetBudget(&budget);
    std::vector<float> values;
    Get(charged, values);
    // 100 floats at 4 bytes each charge 400 bytes.
    EXPECT_EQ(budget.used, 400u);
    twValueReader over(floats, 0, objects);
    over.SetBudget(&budget);
    // With 700 already used, the same 400 bytes would make 1100, over the 1000 of the budget, so
    // the read is refused at the count, byte 0.
    budget.used = 700;
    const std::string message = ThrownMessage([&] { Get(over, values); });
    EXPECT_NE(message.find("at byte 0: the objects read would need 1 MB"), std::string::npos) << message;
    EXPECT_NE(message.find("(a test's budget)"), std::string::npos) << message;
}

// Sections far larger than the window they are unpacked into read back as written, values that
// straddle two fills of the window included.
TEST(SimulationFile, SectionsLargerThanTheUnpackingWindowReadBack) {
    // A mesh large enough that its section is unpacked in many fills of the window, with values
    // split between two fills.
    twSimulationDocument d = SampleDocument();
    using Mesh = cadcam::twTMesh<float>;
    Mesh::SharedPoints points(new Mesh::PointArray);
    Mesh::SharedTriangles triangles(new Mesh::TriangleArray);
    // 40001 points give 39999 triangles, each joining three points in a row as a strip.
    for (std::uint32_t k = 0; k < 40001; ++k) {
        points->push_back({float(k), float(k % 7), 0.5f});
        if (k >= 2)
            triangles->push_back({{k - 2, k - 1, k}, {0, 0, 1}});
    }
    misc::twAutoPointer<Mesh> mesh(new Mesh(1));
    mesh->SetData(points, triangles);
    d.chains.at(0).elements.at(0).mesh = mesh;
    const auto bytes = PackSections(EncodeDocument(d));
    const twSimulationDocument loaded = ReadSimulationBytes(bytes, L"large.vnap");
    // Encoding what was loaded must give the very bytes read, so nothing was lost at the window's
    // edges.
    EXPECT_TRUE(PackSections(EncodeDocument(loaded)) == bytes);
    EXPECT_EQ(loaded.chains.at(0).elements.at(0).mesh->GetPointCount(), 40001u);
    // Saving packs each section as it is encoded, in pieces: the file has the same bytes.
    ScratchFolder folder;
    // Saving writes through its own path rather than PackSections, so equal bytes show that both
    // give one file.
    SaveSimulationDocument(d, folder.Wide("large.vnap"));
    EXPECT_TRUE(Slurp(folder.Path("large.vnap")) == std::string(bytes.begin(), bytes.end()));
}

// Moves made one at a time as they are written (a model's moves) are numbered as objects written
// from a list are: an object written after them and referred to again gets the same number.
TEST(SimulationFile, MovesMadeAsTheyAreWrittenEncodeAsAListOfThemDoes) {
    // Adds a third chain element sharing element 1's mesh, so a shared object comes after the
    // moves and is referred to again.
    auto withSharedMeshAfterTheMoves = [] {
        twSimulationDocument d = SampleDocument();
        auto& elements = d.chains.at(0).elements;
        elements.push_back({vnChainElementID(2), elements.at(1).mesh, vnColor(), false, 0});
        return d;
    };
    const twSimulationDocument listed = withSharedMeshAfterTheMoves();
    twSimulationDocument made = withSharedMeshAfterTheMoves();
    for (twSavedOperation& operation : made.operations) {
        // The count is taken before the moves are moved into the lambda; afterwards
        // operation.moves no longer holds them.
        operation.moveCount = operation.moves.size();
        // The lambda owns the moves and hands out the k-th on request, as a model makes its moves
        // while they are written.
        operation.makeMove = [moves = std::move(operation.moves)](std::size_t k) { return moves[k]; };
        operation.moves.clear();
    }
    EXPECT_TRUE(PackSections(EncodeDocument(made)) == PackSections(EncodeDocument(listed)));
}

// A file of format 1, written before channels named the process that made them, still loads: its
// channels belong to no process, so removing a process leaves them.
TEST(SimulationFile, AFileOfFormatOneLoadsWithChannelsOfNoProcess) {
    // The path is relative to the working directory the tests run in.
    const twSimulationDocument loaded = LoadSimulationDocument(L"../../fuzz/seeds/vnap/small.vnap");
    ASSERT_FALSE(loaded.channels.empty());
    for (const twSavedChannel& channel : loaded.channels)
        EXPECT_EQ(channel.process.GetID(), -1);
}

TEST(SimulationFile, AFileOfANewerVersionOrOfAnotherKindIsRefused) {
    auto bytes = PackSections(EncodeDocument(SampleDocument()));
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
        const char* reason;
    };
    // Byte 8 of the header holds the format version and byte 12 lies under the header checksum; a
    // text, an extra byte and an empty file are refused for their own reasons.
    const std::vector<Case> cases{
        {"newer", [](auto& b) { b[8] = kSimulationFormatVersion + 1; }, "newer version"},
        {"text", [](auto& b) { b = Bytes("<machine/>"); }, "not a saved simulation"},
        {"header", [](auto& b) { b[12] = 9; }, "checksum of the file header"},
        {"trailing", [](auto& b) { b.push_back(0); }, "1 bytes follow the last section"},
        {"empty", [](auto& b) { b.clear(); }, "not a saved simulation"},
    };
    for (const auto& c : cases) {
        auto changed = bytes;
        c.change(changed);
        const std::string message = ThrownMessage([&] { ReadSimulationBytes(changed, L"x.vnap"); });
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.name << ": " << message;
    }
}

// Parts that name parts the file does not hold are refused where the link is read.
TEST(SimulationFile, LinksToPartsThatAreNotInTheFileAreRefused) {
    struct Case {
        const char* name;
        std::function<void(twSimulationDocument&)> spoil;
        const char* section;
        const char* reason;
    };
    // Every case breaks one link or value and must name the section and, with "of its contents",
    // where in it.
    const std::vector<Case> cases{
        {"OperationOfAMissingTool", [](auto& d) { d.operations[1].tool = vnToolID(42); }, "operations",
         "tool 42"},
        {"WorkpieceOfAMissingProcess", [](auto& d) { d.workpieces[0].process = vnProcessID(7); },
         "workpieces", "process 7"},
        {"RepeatedProcess", [](auto& d) { d.processes[1].id = vnProcessID(0); }, "processes", "repeated"},
        {"ProcessLinkedToAMissingOperation", [](auto& d) { d.processes[1].operation = vnOperationID(99); },
         "processes", "operation 99"},
        {"NodesInACycle", [](auto& d) { d.nodes[0].node->SetParent(vnNodeID(5)); }, "kinematics", "cycle"},
        {"NodeOfAMissingChain",
         [](auto& d) {
             static_cast<vnKinematicMeshChainNode&>(*d.nodes[1].node).meshChain = vnMeshChainID(8);
         },
         "kinematics", "mesh chain 8"},
        {"ElementBeyondItsChain", [](auto& d) { d.chains[0].elements[1].id = vnChainElementID(5); },
         "kinematics", "out of range"},
        {"CollisionObjectNotThere", [](auto& d) { d.collisionObjects[0].id = 77; }, "collision settings",
         "not in the file"},
        {"UnknownCollisionMode", [](auto& d) { d.collisionModes[2] = 3; }, "collision settings",
         "neither 0, 1 nor 2"},
        {"MoveWithoutPath",
         [](auto& d) { d.operations[0].moves.push_back(misc::twAutoPointer<vnMoveDef>(new vnMoveDefMill)); },
         "moves", "no path"},
        {"NotANumber", [](auto& d) { d.channels[1].transform.position.y = std::nanf(""); }, "channels",
         "not finite"},
        {"ChannelOfAMissingProcess", [](auto& d) { d.channels[0].process = vnProcessID(9); }, "channels",
         "process 9"},
    };
    for (const auto& c : cases) {
        twSimulationDocument d = SampleDocument();
        c.spoil(d);
        const auto bytes = PackSections(EncodeDocument(d));
        const std::string message = ThrownMessage([&] { ReadSimulationBytes(bytes, L"x.vnap"); });
        EXPECT_NE(message.find(std::string("section \"") + c.section + "\""), std::string::npos)
            << c.name << ": " << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.name << ": " << message;
        EXPECT_NE(message.find("of its contents"), std::string::npos) << c.name << ": " << message;
    }
}

// A refused save, a path that is a folder, a missing folder and a full disk must each throw,
// leaving the first file as it was and no other file beside it.
TEST(SimulationFile, AFailedSaveLeavesThePreviousFileAndNoScraps) {
    ScratchFolder folder;
    const misc::twstring path = folder.Wide("part.vnap");
    SaveSimulationDocument(SampleDocument(), path);
    const std::string previous = Slurp(folder.Path("part.vnap"));

    // A tool class the writer has no case for, so saving a document with it is refused.
    class ForeignTool : public cadcam::twExternalTool<9> {
    public:
        ForeignTool() : cadcam::twExternalTool<9>(1) {}
        void Scale(std::int32_t, const double&) override {}
        const cadcam::twHolderDefinition<double>& GetHolder() const override { throw 0; }
        const cadcam::twArborDefinition<double>& GetArbor() const override { throw 0; }
        double GetShoulderLength() const override { return 0; }
        double GetOverallLength() const override { return 0; }
        double GetFluteLength() const override { return 0; }
        void AcceptFamily(cadcam::twToolFamilyVisitor&) const override {}
    };
    twSimulationDocument foreign = SampleDocument();
    foreign.tools[0].tool = ToolPointer(new ForeignTool);
    EXPECT_NE(ThrownMessage([&] { SaveSimulationDocument(foreign, path); }).find("A tool cannot be written"),
              std::string::npos);

    // A folder with a file's name; saving to it must be refused as a directory.
    std::filesystem::create_directories(folder.Path("folder.vnap"));
    EXPECT_NE(ThrownMessage([&] {
                  SaveSimulationDocument(SampleDocument(), folder.Wide("folder.vnap"));
              }).find("a directory"),
              std::string::npos);
    EXPECT_NE(ThrownMessage([&] {
                  SaveSimulationDocument(SampleDocument(), folder.Wide("missing/part.vnap"));
              }).find("missing/part.vnap"),
              std::string::npos);

    // The disk takes no more than a few bytes: the write fails half-way.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // 64 bytes is less than the file needs, so the save fails part-way through writing.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    twSimulationDocument changed = SampleDocument();
    changed.updateRate = 1.0f;
    // The update rate differs, so an unchanged file shows the save did not replace it.
    const std::string message = ThrownMessage([&] { SaveSimulationDocument(changed, path); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The old limit and handler are restored before the file is read and the folder listed, so
    // these steps work as usual.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_NE(message.find("part.vnap"), std::string::npos) << message;

    EXPECT_EQ(Slurp(folder.Path("part.vnap")), previous);
    // Only regular files are counted, so folder.vnap is left out; one file means the failed saves
    // left nothing behind.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Root()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

} // namespace
} // namespace twtest
