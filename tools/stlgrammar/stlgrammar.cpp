// Generates the ASCII STL grammar table and writes it as a C++ source that embeds the table as a
// byte array (the cadcam library compiles it), optionally also as table and names files for
// inspection.
//
//   stlgrammar <output.cpp> [<table.bin> <names.bin>]

#include "grammar/twGrammarEngine.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

namespace {

using namespace grammar;

const ByteSet kWhite = ByteSet::Of(" \t\r\n");
const ByteSet kEndOfLine = ByteSet::Of("\r\n");
const ByteSet kPrintable = ByteSet::Range(0x20, 0x7E);
const ByteSet kNumber = ByteSet::Of("+-.0123456789Ee");

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// A keyword is written all in lower or all in upper case; each word chooses on its own.
Expr Keyword(const std::string& word, Actions atLastByte = {}) {
    return Alt({Lit(word, atLastByte), Lit(Upper(word), atLastByte)});
}

Expr AnyWhite() {
    return Star(Bytes(kWhite));
}
Expr SomeWhite() {
    return Plus(Bytes(kWhite));
}
Expr Blanks() {
    return Star(Byte(' '));
}

// The digits of a number, each collected; the byte behind them ends the number.
Expr Digits() {
    return Plus(Bytes(kNumber, {"PushCurrentSymbol"}));
}

// A number ended by a whitespace byte that converts it and stores it with the given actions.
Expr Number(Actions store) {
    Actions actions{"GetFloat"};
    actions.insert(actions.end(), store.begin(), store.end());
    return Seq({Digits(), Bytes(kWhite, actions)});
}

// Three numbers into the scratch point; the third one's terminator also fires the final actions.
Expr Triple(const Actions& final) {
    Actions z{"SetZ"};
    z.insert(z.end(), final.begin(), final.end());
    return Seq({Number({"SetX"}), AnyWhite(), Number({"SetY"}), AnyWhite(), Number(z)});
}

// The keyword that opens a facet. Its first byte marks the facet as begun, so that a file ending
// before the facet's "endloop" can be told from one that ends between facets.
Expr FacetKeyword(Actions atFirstByte = {}) {
    atFirstByte.push_back("BeginFacet");
    return Alt({Seq({Byte('f', atFirstByte), Lit("acet")}), Seq({Byte('F', atFirstByte), Lit("ACET")})});
}

Expr Vertex(const std::string& store) {
    return Label("vertex", Seq({Keyword("vertex"), SomeWhite(), Triple({store})}));
}

// Everything of a facet behind its keyword, up to and including the end of the "endfacet" line.
Expr FacetBody() {
    return Label("facet", Seq({SomeWhite(),
                               Keyword("normal"),
                               SomeWhite(),
                               Triple({"SetNormal"}),
                               AnyWhite(),
                               Keyword("outer"),
                               Byte(' '),
                               Keyword("loop"),
                               SomeWhite(),
                               Vertex("SetFirstPoint"),
                               AnyWhite(),
                               Vertex("SetSecondPoint"),
                               AnyWhite(),
                               Vertex("SetThirdPoint"),
                               AnyWhite(),
                               Keyword("end"),
                               Blanks(),
                               Keyword("loop", {"OutputTriangle"}),
                               SomeWhite(),
                               Keyword("end"),
                               Blanks(),
                               Keyword("facet"),
                               Star(Bytes(kPrintable)),
                               Bytes(kEndOfLine)}));
}

// A colour line behind its keyword, up to the last digit of its third value. The byte after that
// digit decides: whitespace, or the first letter of the next "color" or "facet" keyword.
Expr ColorValues() {
    return Seq({SomeWhite(), Number({"SetX"}), AnyWhite(), Number({"SetY"}), AnyWhite(), Digits()});
}

// One or more colour lines chained without whitespace behind their last values ("0.5color ...").
Expr ColorRun() {
    const Actions z{"GetFloat", "SetZ"};
    return Label("color",
                 Seq({Keyword("color"), ColorValues(),
                      Star(Seq({Alt({Seq({Byte('c', z), Lit("olor")}), Seq({Byte('C', z), Lit("OLOR")})}),
                                ColorValues()}))}));
}

Expr Solid() {
    const Actions z{"GetFloat", "SetZ"};
    // Between the solid line and the first facet: whitespace and colour lines.
    const Expr head = Star(Alt({Bytes(kWhite), Seq({ColorRun(), Bytes(kWhite, z)})}));
    const Expr firstFacet = Alt({FacetKeyword(), Seq({ColorRun(), FacetKeyword(z)})});
    const Expr moreFacets = Star(Alt({Bytes(kWhite), Seq({FacetKeyword(), FacetBody()})}));
    const Expr endSolid =
        Label("endsolid",
              Seq({Keyword("end"), Blanks(), Keyword("solid"), Star(Bytes(kPrintable)), Bytes(kEndOfLine)}));
    return Label("solid", Seq({Keyword("solid"), Star(Bytes(kPrintable)), Bytes(kEndOfLine), head, firstFacet,
                               FacetBody(), moreFacets, endSolid}));
}

Expr Comment() {
    return Label("comment", Seq({Byte('#'), Bytes(kPrintable), Star(Bytes(kPrintable)), Bytes(kEndOfLine)}));
}

// No whitespace before the first comment or solid; whitespace, comments and solids afterwards.
Expr Program() {
    return Seq({Alt({Comment(), Solid()}), Star(Alt({Bytes(kWhite), Comment(), Solid()}))});
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::cerr << "usage: stlgrammar <output.cpp> [<table.bin> <names.bin>]\n";
        return 2;
    }
    try {
        Grammar grammar;
        // The table's output names in this order.
        grammar.DeclareActions({"PushCurrentSymbol", "GetFloat", "SetX", "SetY", "SetZ", "SetSecondPoint",
                                "SetFirstPoint", "SetThirdPoint", "OutputTriangle", "SetNormal",
                                "BeginFacet"});
        const Automaton automaton = grammar.Build(Program());
        automaton.PrintSummary(std::cout, "ASCII STL grammar");
        Automaton::CppSourceOptions options;
        options.includeHeader = "cadcam/twSTLAsciiParser.h";
        options.nameSpace = "cadcam";
        options.dataFunction = "GetASTLGrammarData";
        options.sizeFunction = "GetASTLGrammarSize";
        WriteTextFile(argv[1], automaton.CppSource(options));
        if (argc == 4) {
            WriteFile(argv[2], automaton.Compact());
            WriteFile(argv[3], automaton.DebugSymbols());
        }
    } catch (const std::exception& e) {
        std::cerr << "stlgrammar: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
