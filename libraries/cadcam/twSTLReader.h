#pragma once

// The STL importer: reads a binary or ASCII stereolithography file into a float or double mesh.
// The kind is decided from the file's first bytes; binary records go through the triangle
// translator as they are read, ASCII text is parsed by the table-driven grammar of
// twSTLAsciiParser.h. The mesh receives its new data only when the whole file has been read.

#include "cadcam/twMesh.h"
#include "cadcam/twPoint.h"
#include "cadcam/twSTLAsciiParser.h"
#include "cadcam/twSTLTranslator.h"
#include "misc/twBufferedBinaryIFStream.h"
#include "misc/twException.h"
#include "misc/twFileName.h"
#include "misc/twString.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

namespace cadcam {

// Colour and material bytes of a binary header, as stored.
struct twSTLColorInfo {
    bool hasColor = false;
    unsigned char color[4] = {};
    bool hasMaterial = false;
    unsigned char material[12] = {};
};
static_assert(sizeof(twSTLColorInfo) == 18);

class twSTLParserException : public misc::twParserException {
public:
    twSTLParserException(int code, const misc::twException* previous);
    // The code's text followed by " [" detail "]", where the detail names the file and what is wrong.
    twSTLParserException(int code, const misc::twException* previous, const misc::twstring& detail);
    twSTLParserException(const twSTLParserException&) = default;
    twSTLParserException& operator=(const twSTLParserException&) = default;

    [[noreturn]] void Rethrow() const override;
    misc::twAutoPointer<misc::twException> Clone() const override;

    // The table text of a code, "Unknown exception." for codes the table does not hold.
    static misc::twstring MessageFor(int code);
};

// Codes the reader raises.
inline constexpr int kSTLUnexpectedEnd = 2148;
inline constexpr int kSTLFileNotFound = 2255;
inline constexpr int kSTLInvalidTriangleCount = 3511;

// Sizes of the binary layout.
inline constexpr std::size_t kSTLHeaderSize = 80;
inline constexpr std::size_t kSTLRecordSize = 50;

// Fills info from "COLOR=" and ",MATERIAL=" in the 80 header bytes.
void ReadSTLHeaderColor(const unsigned char* header, twSTLColorInfo& info);

// True when the file is to be read as binary STL (see the .cpp for the rule).
bool IsBinarySTLFile(const misc::twFileName& file);

// "<path>" followed by ": " and the detail, when there is one; used in the messages of the reader.
misc::twstring DescribeSTLSource(const misc::twstring& path, const misc::twstring& detail);

// A coordinate at infinity was refused: the same code and text, with the file and the triangle.
[[noreturn]] void ThrowSTLInfinity(const misc::twException& error, const misc::twstring& path,
                                   std::uint64_t triangleNumber);

// Reads a binary STL stream into the mesh: header colour, triangle count, then every record through
// the translator. The count is checked against the file's size before anything is sized from it.
template <class Translator, class Stream, bool useFileNormals, bool mergeVertices>
class ParseSTLStream {
public:
    using Mesh = typename Translator::Mesh;

    ParseSTLStream(Stream& stream, Mesh& mesh, twSTLColorInfo& info) {
        const misc::twstring& path = stream.GetPath();
        unsigned char header[kSTLHeaderSize];
        if (stream.ReadBlock(header, kSTLHeaderSize) != kSTLHeaderSize)
            throw twSTLParserException(kSTLUnexpectedEnd, nullptr,
                                       DescribeSTLSource(path, L"the file ends inside the 80-byte header"));
        ReadSTLHeaderColor(header, info);
        unsigned char countBytes[4];
        if (stream.ReadBlock(countBytes, 4) != 4)
            throw twSTLParserException(kSTLUnexpectedEnd, nullptr,
                                       DescribeSTLSource(path, L"the file ends inside the triangle count"));
        const std::uint32_t count = LittleEndian32(countBytes);
        if (count == 0)
            throw twSTLParserException(kSTLInvalidTriangleCount, nullptr,
                                       DescribeSTLSource(path, L"0 triangles"));
        // A truncated file, a bogus count or text taken for binary: refuse before sizing anything.
        const std::uint64_t needed = kSTLHeaderSize + 4 + std::uint64_t{count} * kSTLRecordSize;
        if (needed > stream.GetFileSize())
            throw twSTLParserException(
                kSTLInvalidTriangleCount, nullptr,
                DescribeSTLSource(path, misc::ToString(std::uint64_t{count}) +
                                            L" triangles announced, they need " + misc::ToString(needed) +
                                            L" bytes, the file has " +
                                            misc::ToString(std::uint64_t{stream.GetFileSize()})));
        translator_.Setup(mesh, count);

        // Records are taken in batches; each goes through the translator as it is decoded.
        constexpr std::uint32_t batchRecords = 4096;
        std::vector<unsigned char> batch(std::min(count, batchRecords) * kSTLRecordSize);
        std::uint64_t record = 0;
        try {
            for (std::uint32_t left = count; left > 0;) {
                const std::uint32_t n = std::min(left, batchRecords);
                const std::size_t bytes = n * kSTLRecordSize;
                if (stream.ReadBlock(batch.data(), bytes) != bytes)
                    throw twSTLParserException(kSTLUnexpectedEnd, nullptr,
                                               DescribeSTLSource(path, L"the file ends inside triangle " +
                                                                           misc::ToString(record + 1)));
                const unsigned char* r = batch.data();
                for (std::uint32_t i = 0; i < n; ++i, r += kSTLRecordSize) {
                    ++record;
                    translator_.normal = {Float(r, 0), Float(r, 1), Float(r, 2)};
                    translator_.corner1 = {Float(r, 3), Float(r, 4), Float(r, 5)};
                    translator_.corner2 = {Float(r, 6), Float(r, 7), Float(r, 8)};
                    translator_.corner3 = {Float(r, 9), Float(r, 10), Float(r, 11)};
                    translator_.template AddTriangle<useFileNormals>();
                }
                left -= n;
            }
        } catch (const twSTLParserException&) {
            throw;
        } catch (const misc::twException& error) {
            if (error.GetErrorCode() == kSTLInfinityErrorCode)
                ThrowSTLInfinity(error, path, record);
            throw;
        }
        translator_.FinishMesh(mesh, mergeVertices);
    }

    // Public, as the ASCII reader names it in its base list, where clang checks access from outside.
    using Value = std::remove_cvref_t<decltype(std::declval<Translator&>().corner1.x)>;

protected:
    ParseSTLStream() = default;

    static std::uint32_t LittleEndian32(const unsigned char* bytes) {
        return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
               std::uint32_t{bytes[3]} << 24;
    }

    // The k-th 32-bit float of a record, widened to the mesh's type.
    static Value Float(const unsigned char* record, int k) {
        std::uint32_t bits;
        std::memcpy(&bits, record + 4 * k, 4);
        if constexpr (std::endian::native == std::endian::big)
            bits = LittleEndian32(record + 4 * k);
        return static_cast<Value>(std::bit_cast<float>(bits));
    }

    Translator translator_;
};

// One triangle as read from ASCII text.
template <class T>
struct twSTLTriangleRecord {
    twTPoint3d<T> normal;
    twTPoint3d<T> corner1;
    twTPoint3d<T> corner2;
    twTPoint3d<T> corner3;
};

// Reads an ASCII STL stream into the mesh: every byte through the parser, the facets kept in a list,
// then all of them through the translator. The text may end anywhere between facets, but a file
// that ends inside a facet, before its "endloop", is refused rather than read without that facet.
template <class Translator, class Stream, bool useFileNormals, bool mergeVertices>
class ParseASTLStream
    : public ParseSTLStream<Translator, Stream, useFileNormals, mergeVertices>,
      public twASTLParser<typename ParseSTLStream<Translator, Stream, useFileNormals, mergeVertices>::Value> {
    using Base = ParseSTLStream<Translator, Stream, useFileNormals, mergeVertices>;
    using Value = typename Base::Value;
    using Parser = twASTLParser<Value>;

public:
    using Mesh = typename Base::Mesh;
    using Point = twTPoint3d<Value>;

    ParseASTLStream(Stream& stream, Mesh& mesh) {
        const misc::twstring& path = stream.GetPath();
        Parser::SetSourceName(path);
        Parser::template ProcessAllOf<ParseASTLStream>(stream);
        if (Parser::IsInsideFacet())
            throw twSTLParserException(kSTLUnexpectedEnd, nullptr,
                                       DescribeSTLSource(path, L"the file ends inside facet " +
                                                                   misc::ToString(Parser::GetFacetCount()) +
                                                                   L", at " +
                                                                   misc::ToString(Parser::GetLine()) + L":" +
                                                                   misc::ToString(Parser::GetColumn())));
        Translator& translator = Base::translator_;
        translator.Setup(mesh, triangles_.size());
        std::uint64_t facet = 0;
        try {
            for (const twSTLTriangleRecord<Value>& t : triangles_) {
                ++facet;
                translator.normal = t.normal;
                translator.corner1 = t.corner1;
                translator.corner2 = t.corner2;
                translator.corner3 = t.corner3;
                translator.template AddTriangle<useFileNormals>();
            }
        } catch (const misc::twException& error) {
            if (error.GetErrorCode() == kSTLInfinityErrorCode)
                ThrowSTLInfinity(error, path, facet);
            throw;
        }
        translator.FinishMesh(mesh, mergeVertices);
    }
    virtual ~ParseASTLStream() = default;

    void OnTriangle(const Point& normal, const Point& corner1, const Point& corner2,
                    const Point& corner3) override {
        triangles_.push_back({normal, corner1, corner2, corner3});
    }

private:
    std::deque<twSTLTriangleRecord<Value>> triangles_;
};

// Reads an open stream whose kind is already decided. For ASCII text hasColor becomes false and
// the rest of info is left alone.
template <class T>
void ReadSTLStream(misc::twBufferedBinaryIFStream& stream,
                   twContainerMesh<T, twTPoint3d<T>, twTPoint3d<T>>& mesh, twSTLColorInfo& info,
                   bool useFileNormals, bool mergeVertices, bool isBinary);

// Reads the file into the mesh. A missing file, and a path naming no regular file (a directory,
// FIFO, device or socket, refused before anything opens it), throw twSTLParserException 2255 naming
// the path, what the path names in the chain (misc::IrregularFileCause); an empty file leaves mesh
// and info untouched.
template <class T>
void ReadSTLFile(const misc::twFileName& file, twContainerMesh<T, twTPoint3d<T>, twTPoint3d<T>>& mesh,
                 twSTLColorInfo& info, bool useFileNormals, bool mergeVertices);

template <class T>
void ReadSTLFile(const misc::twstring& path, twContainerMesh<T, twTPoint3d<T>, twTPoint3d<T>>& mesh,
                 bool useFileNormals, bool mergeVertices);

extern template void ReadSTLStream<float>(misc::twBufferedBinaryIFStream&,
                                          twContainerMesh<float, twTPoint3d<float>, twTPoint3d<float>>&,
                                          twSTLColorInfo&, bool, bool, bool);
extern template void ReadSTLStream<double>(misc::twBufferedBinaryIFStream&,
                                           twContainerMesh<double, twTPoint3d<double>, twTPoint3d<double>>&,
                                           twSTLColorInfo&, bool, bool, bool);
extern template void ReadSTLFile<float>(const misc::twFileName&,
                                        twContainerMesh<float, twTPoint3d<float>, twTPoint3d<float>>&,
                                        twSTLColorInfo&, bool, bool);
extern template void ReadSTLFile<double>(const misc::twFileName&,
                                         twContainerMesh<double, twTPoint3d<double>, twTPoint3d<double>>&,
                                         twSTLColorInfo&, bool, bool);
extern template void ReadSTLFile<float>(const misc::twstring&,
                                        twContainerMesh<float, twTPoint3d<float>, twTPoint3d<float>>&, bool,
                                        bool);
extern template void ReadSTLFile<double>(const misc::twstring&,
                                         twContainerMesh<double, twTPoint3d<double>, twTPoint3d<double>>&,
                                         bool, bool);

} // namespace cadcam
