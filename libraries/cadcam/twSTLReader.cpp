/*
 * Implements the STL reader's exception, the header colour scan, the choice between binary and
 * ASCII, and the entry points. ReadSTLFile checks the path and returns at once on an empty file.
 * It then opens the buffered stream, decides the kind with IsBinarySTLFile through a second
 * handle, and passes the stream to ReadSTLStream. ReadSTLStream turns its two runtime flags into
 * template arguments and builds the binary or ASCII reader, whose constructor does the whole read.
 * Both readers send a coordinate at infinity through ThrowSTLInfinity, which adds the file and the
 * triangle to that error.
 */
#include "cadcam/twSTLReader.h"

#include "cadcam/twSTLAsciiParser.h"

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

namespace cadcam {

// ---------------------------------------------------------------------------------------------
// Exception

twSTLParserException::twSTLParserException(int code, const misc::twException* previous)
    : misc::twParserException(6251, previous, misc::twstring()) {
    // The base is built with code 6251 and no text, and both are then replaced: a code missing
    // from MessageFor keeps its own number but gets the text "Unknown exception.".
    SetErrorMessage(MessageFor(code));
    SetErrorCode(code);
}

twSTLParserException::twSTLParserException(int code, const misc::twException* previous,
                                           const misc::twstring& detail)
    : twSTLParserException(code, previous) {
    // An empty detail leaves the table text bare; otherwise code 3511 with detail "a.stl: 0
    // triangles" reads "Invalid number of triangles found in .stl file! [a.stl: 0 triangles]".
    if (!detail.empty())
        SetErrorMessage(GetErrorMessage() + L" [" + detail + L"]");
}

void twSTLParserException::Rethrow() const {
    // Throws a copy of the derived type, so a catch for twSTLParserException still matches it.
    throw twSTLParserException(*this);
}

misc::twAutoPointer<misc::twException> twSTLParserException::Clone() const {
    return misc::twAutoPointer<misc::twException>(new twSTLParserException(*this));
}

misc::twstring twSTLParserException::MessageFor(int code) {
    switch (code) {
    case 2148:
        return L"Unexpected end of input stream occured when reading .stl file";
    case 2255:
        return L"File not found !";
    case 3501:
        return L"Invalid .stl file format!";
    case 3502:
        return L"Keyword 'facet' with wrong parameters found";
    case 3503:
        return L"Not detected 'outer loop' keyword";
    case 3504:
        return L"Keyword 'vertex' with wrong parameters found";
    case 3505:
        return L"Found keyword 'endloop' or 'end loop' followed by other string";
    case 3506:
        return L"Found keyword 'endfacet' or 'end facet' followed by other string";
    case 3507:
        return L"Found word 'end' but not detected any of \n keywords' : 'end solid', 'end loop' ,'end "
               L"facet' ";
    case 3508:
        return L"Error opening input file!";
    case 3509:
        return L"Error reading triangle from file!";
    case 3510:
        return L"Invalid Syntax";
    case 3511:
        return L"Invalid number of triangles found in .stl file!";
    case 6250:
        return L"Parser not implemented";
    case 6251:
        return L"Unknown keyword found while parsing .stl file";
    default:
        return L"Unknown exception.";
    }
}

misc::twstring DescribeSTLSource(const misc::twstring& path, const misc::twstring& detail) {
    // "a.stl" with detail "triangle 7" gives "a.stl: triangle 7"; an empty detail gives the path
    // alone.
    return detail.empty() ? path : misc::twstring(path + L": " + detail);
}

void ThrowSTLInfinity(const misc::twException& error, const misc::twstring& path,
                      std::uint64_t triangleNumber) {
    // Keeps the caller's code and text and appends the source, e.g. "... infinity points [a.stl:
    // triangle 12]" for the twelfth triangle; what is thrown is a plain twException, not a
    // twSTLParserException.
    throw misc::twException(error.GetErrorCode(),
                            error.GetErrorMessage() + L" [" +
                                DescribeSTLSource(path, L"triangle " + misc::ToString(triangleNumber)) +
                                L"]");
}

// ---------------------------------------------------------------------------------------------
// Header colour and kind decision

void ReadSTLHeaderColor(const unsigned char* header, twSTLColorInfo& info) {
    static constexpr std::string_view colorKey = "COLOR=";
    static constexpr std::string_view materialKey = ",MATERIAL=";
    // Both flags are cleared first, so a header without the key reports nothing; the colour and
    // material bytes keep whatever info already held.
    info.hasColor = false;
    info.hasMaterial = false;
    // "COLOR=" and its four bytes must lie inside the header: the key may start at 70 at most.
    for (std::size_t i = 0; i + colorKey.size() + 4 <= kSTLHeaderSize; ++i) {
        if (std::memcmp(header + i, colorKey.data(), colorKey.size()) != 0)
            continue;
        info.hasColor = true;
        // The four colour bytes follow the six-byte key directly, at i + 6 to i + 9.
        std::memcpy(info.color, header + i + 6, 4);
        // ",MATERIAL=" must follow the colour bytes directly, with its twelve bytes inside the header.
        if (i + 10 + materialKey.size() + 12 <= kSTLHeaderSize &&
            std::memcmp(header + i + 10, materialKey.data(), materialKey.size()) == 0) {
            info.hasMaterial = true;
            // Since the key then starts at 48 at most, the material bytes at i + 20 to i + 31 stay
            // inside the 80 bytes.
            std::memcpy(info.material, header + i + 20, 12);
        }
        // Only the first "COLOR=" counts, whether or not a material follows it.
        return;
    }
}

namespace {

bool ContainsWord(std::string_view text, std::string_view word) {
    // A plain substring test: "endsolid" and "solidified" both contain "solid".
    return text.find(word) != std::string_view::npos;
}

} // namespace

// A binary header is free text that may well begin with "solid", so large files are judged by bytes
// 80 to 159, which hold records in a binary file and STL keywords in any ASCII one of that size.
// Files too small for that are scanned line by line for "solid". The grammar takes keywords in lower
// or in upper case, so both spellings count here; other mixtures are no ASCII STL anyway.
bool IsBinarySTLFile(const misc::twFileName& file) {
    const misc::twstring path = file.ToString();
    const std::int32_t size = misc::GetFileSize(path);
    std::unique_ptr<std::FILE, misc::FileCloser> handle(misc::OpenFile(path, "rb"));
    // A file that cannot be opened is reported as binary.
    if (!handle)
        return true;
    if (size >= 160) {
        std::array<char, 80> first{};
        std::array<char, 80> second{};
        // A short read of either block also counts as binary.
        if (std::fread(first.data(), 1, first.size(), handle.get()) != first.size() ||
            std::fread(second.data(), 1, second.size(), handle.get()) != second.size())
            return true;
        std::string_view block(second.data(), second.size());
        // Binary records often hold zero bytes, e.g. for a coordinate of 0.0, so only the text
        // before the first NUL is searched.
        block = block.substr(0, block.find('\0'));
        static constexpr std::string_view words[] = {
            "solid", "facet", "normal", "outer", "loop", "vertex", "endloop", "endfacet", "endsolid",
            "SOLID", "FACET", "NORMAL", "OUTER", "LOOP", "VERTEX", "ENDLOOP", "ENDFACET", "ENDSOLID"};
        for (std::string_view word : words)
            if (ContainsWord(block, word))
                return false;
        // No keyword in bytes 80 to 159 means binary, even when the header starts with "solid".
        return true;
    }
    std::string line;
    for (int c = std::fgetc(handle.get());; c = std::fgetc(handle.get())) {
        // End of file closes the last line like a newline, so a final line without one is still
        // checked.
        if (c == EOF || c == '\n') {
            if (line.size() >= 5 && (ContainsWord(line, "solid") || ContainsWord(line, "SOLID")))
                return false;
            if (c == EOF)
                return true;
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Entry points

namespace {

template <class T, bool useFileNormals, bool mergeVertices>
void ReadWithFlags(misc::twBufferedBinaryIFStream& stream,
                   twContainerMesh<T, twTPoint3d<T>, twTPoint3d<T>>& mesh, twSTLColorInfo& info,
                   bool isBinary) {
    using Translator = twTSTLTranslator<T, twTPoint3d<T>, twTPoint3d<T>>;
    // Each reader does the whole read in its constructor; the object exists only for that.
    if (isBinary) {
        ParseSTLStream<Translator, misc::twBufferedBinaryIFStream, useFileNormals, mergeVertices> reader(
            stream, mesh, info);
    } else {
        ParseASTLStream<Translator, misc::twBufferedBinaryIFStream, useFileNormals, mergeVertices> reader(
            stream, mesh);
        // The ASCII reader reads no header, so only hasColor is reset; the material flag and the
        // bytes stay as they were.
        info.hasColor = false;
    }
}

} // namespace

template <class T>
void ReadSTLStream(misc::twBufferedBinaryIFStream& stream,
                   twContainerMesh<T, twTPoint3d<T>, twTPoint3d<T>>& mesh, twSTLColorInfo& info,
                   bool useFileNormals, bool mergeVertices, bool isBinary) {
    // Each flag pair selects its own instantiation, so the code run for every triangle tests
    // neither flag at run time.
    if (useFileNormals) {
        if (mergeVertices)
            ReadWithFlags<T, true, true>(stream, mesh, info, isBinary);
        else
            ReadWithFlags<T, true, false>(stream, mesh, info, isBinary);
    } else {
        if (mergeVertices)
            ReadWithFlags<T, false, true>(stream, mesh, info, isBinary);
        else
            ReadWithFlags<T, false, false>(stream, mesh, info, isBinary);
    }
}

template <class T>
void ReadSTLFile(const misc::twFileName& file, twContainerMesh<T, twTPoint3d<T>, twTPoint3d<T>>& mesh,
                 twSTLColorInfo& info, bool useFileNormals, bool mergeVertices) {
    const misc::twstring path = file.GetFullPath();
    // A directory or other irregular path is refused before the existence check, with its kind in
    // the detail and IrregularFileCause's result as the previous exception.
    if (const std::optional<misc::twException> cause = misc::IrregularFileCause(path))
        throw twSTLParserException(
            kSTLFileNotFound, &*cause,
            DescribeSTLSource(path,
                              misc::twstring(L"it is ") + misc::DescribeFileKind(misc::GetFileKind(path))));
    if (!misc::FileExists(path))
        throw twSTLParserException(kSTLFileNotFound, nullptr, DescribeSTLSource(path, misc::twstring()));
    // An empty file returns before the stream is opened: mesh and info keep their contents and no
    // error is raised.
    if (misc::GetFileSize(path) == 0)
        return;
    misc::twBufferedBinaryIFStream stream(path, 0x100000, 0x20000);
    // IsBinarySTLFile reads through its own handle, so nothing has been read from the stream when
    // the reader starts.
    const bool isBinary = IsBinarySTLFile(file);
    ReadSTLStream(stream, mesh, info, useFileNormals, mergeVertices, isBinary);
}

template <class T>
void ReadSTLFile(const misc::twstring& path, twContainerMesh<T, twTPoint3d<T>, twTPoint3d<T>>& mesh,
                 bool useFileNormals, bool mergeVertices) {
    // The colour info of this overload is discarded.
    twSTLColorInfo info;
    ReadSTLFile<T>(misc::twFileName(path, false), mesh, info, useFileNormals, mergeVertices);
}

// Explicit instantiations for float and double, matching the header's extern declarations, which
// keep other files from instantiating these templates.
template void ReadSTLStream<float>(misc::twBufferedBinaryIFStream&,
                                   twContainerMesh<float, twTPoint3d<float>, twTPoint3d<float>>&,
                                   twSTLColorInfo&, bool, bool, bool);
template void ReadSTLStream<double>(misc::twBufferedBinaryIFStream&,
                                    twContainerMesh<double, twTPoint3d<double>, twTPoint3d<double>>&,
                                    twSTLColorInfo&, bool, bool, bool);
template void ReadSTLFile<float>(const misc::twFileName&,
                                 twContainerMesh<float, twTPoint3d<float>, twTPoint3d<float>>&,
                                 twSTLColorInfo&, bool, bool);
template void ReadSTLFile<double>(const misc::twFileName&,
                                  twContainerMesh<double, twTPoint3d<double>, twTPoint3d<double>>&,
                                  twSTLColorInfo&, bool, bool);
template void ReadSTLFile<float>(const misc::twstring&,
                                 twContainerMesh<float, twTPoint3d<float>, twTPoint3d<float>>&, bool, bool);
template void ReadSTLFile<double>(const misc::twstring&,
                                  twContainerMesh<double, twTPoint3d<double>, twTPoint3d<double>>&, bool,
                                  bool);

} // namespace cadcam
