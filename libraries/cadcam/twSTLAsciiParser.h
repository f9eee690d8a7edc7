#pragma once

// ASCII STL text is not parsed by hand-written code: a byte automaton runs over a grammar table
// generated at build time (tools/stlgrammar) and embedded in the library. The table fires named
// actions at the bytes that end numbers, points and facets; the parser collects them into
// triangles and reports each through OnTriangle (the stream reader of twSTLReader.h keeps them).

#include "cadcam/twPoint.h"
#include "misc/twString.h"
#include "misc/twSyntaxChecker.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

namespace cadcam {

// The embedded grammar table (compact layout), generated at build time.
const unsigned char* GetASTLGrammarData();
std::size_t GetASTLGrammarSize();

// A stream buffer over a fixed block of memory; serves that block and nothing else.
class membuf : public std::streambuf {
public:
    membuf(const char* data, std::size_t size) {
        char* begin = const_cast<char*>(data);
        setg(begin, begin, begin + size);
    }
};

// An input stream over a fixed block of memory.
class imemstream : private membuf, public std::istream {
public:
    imemstream(const char* data, std::size_t size)
        : membuf(data, size), std::istream(static_cast<std::streambuf*>(this)) {}
};

// Parser of ASCII STL text over the embedded grammar. A syntax error throws misc::twException
// (code 0) with the line, the column and the text around the offending byte.
template <class T>
class twASTLParser : public misc::twSyntaxChecker {
public:
    using Point = twTPoint3d<T>;

    twASTLParser();

    // Called when a facet's "endloop" has been read; does nothing here.
    virtual void OnTriangle(const Point& normal, const Point& corner1, const Point& corner2,
                            const Point& corner3);

    // Named in syntax-error messages when not empty.
    void SetSourceName(const misc::twstring& name) { sourceName_ = name; }

    // The syntax-error message for the current position (as thrown by OnSyntaxError).
    misc::twstring DescribeSyntaxError() const;

    // A facet keyword has been read and its "endloop" not yet: input ending here loses that facet.
    bool IsInsideFacet() const { return insideFacet_; }
    // Facets begun so far, the open one included.
    std::uint64_t GetFacetCount() const { return facetCount_; }

protected:
    void OnSyntaxError(unsigned short previousState, unsigned char input, unsigned short newState) override;

private:
    static twASTLParser& Self(misc::twFunctionalAsciiFSM& fsm) { return static_cast<twASTLParser&>(fsm); }
    static void PushCurrentSymbol(misc::twFunctionalAsciiFSM& fsm);
    static void GetFloat(misc::twFunctionalAsciiFSM& fsm);
    static void SetX(misc::twFunctionalAsciiFSM& fsm) { Self(fsm).scratch_.x = Self(fsm).value_; }
    static void SetY(misc::twFunctionalAsciiFSM& fsm) { Self(fsm).scratch_.y = Self(fsm).value_; }
    static void SetZ(misc::twFunctionalAsciiFSM& fsm) { Self(fsm).scratch_.z = Self(fsm).value_; }
    static void SetNormal(misc::twFunctionalAsciiFSM& fsm) { Self(fsm).normal_ = Self(fsm).scratch_; }
    static void SetFirstPoint(misc::twFunctionalAsciiFSM& fsm) { Self(fsm).corner1_ = Self(fsm).scratch_; }
    static void SetSecondPoint(misc::twFunctionalAsciiFSM& fsm) { Self(fsm).corner2_ = Self(fsm).scratch_; }
    static void SetThirdPoint(misc::twFunctionalAsciiFSM& fsm) { Self(fsm).corner3_ = Self(fsm).scratch_; }
    static void OutputTriangle(misc::twFunctionalAsciiFSM& fsm) {
        twASTLParser& self = Self(fsm);
        self.insideFacet_ = false;
        self.OnTriangle(self.normal_, self.corner1_, self.corner2_, self.corner3_);
    }
    static void BeginFacet(misc::twFunctionalAsciiFSM& fsm) {
        Self(fsm).insideFacet_ = true;
        ++Self(fsm).facetCount_;
    }

    std::vector<char> number_;
    T value_{};
    Point scratch_{};
    Point normal_{};
    Point corner1_{};
    Point corner2_{};
    Point corner3_{};
    misc::twstring sourceName_;
    bool insideFacet_ = false;
    std::uint64_t facetCount_ = 0;
};

extern template class twASTLParser<float>;
extern template class twASTLParser<double>;

} // namespace cadcam
