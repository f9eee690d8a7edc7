#include "cadcam/twSTLAsciiParser.h"

#include "misc/twException.h"

#include <cmath>
#include <limits>
#include <locale.h>
#include <stdlib.h>

namespace cadcam {

namespace {

// Numbers are read as atof reads them (the longest leading part that is a decimal number, 0 when
// there is none) but never through the process locale, which a GUI may change.
double ParseLeadingNumber(const char* text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return strtod_l(text, nullptr, cLocale);
}

template <class T>
T Narrow(double value) {
    if constexpr (std::is_same_v<T, float>) {
        // Out of float's range the conversion itself would be undefined: saturate to infinity, which
        // the translator refuses as it refuses any coordinate at infinity.
        if (value > std::numeric_limits<float>::max())
            return std::numeric_limits<float>::infinity();
        if (value < -std::numeric_limits<float>::max())
            return -std::numeric_limits<float>::infinity();
        return static_cast<float>(value);
    } else {
        return value;
    }
}

// The table stream only has to live while the base constructor reads it.
std::istream& AsLvalue(imemstream&& stream) {
    return stream;
}

// Read and optimised once per process: reading the table costs more than parsing a small file, and
// every parser's copy shares the run-time tables.
const misc::twSyntaxChecker& Grammar() {
    static const misc::twSyntaxChecker grammar(
        AsLvalue(imemstream(reinterpret_cast<const char*>(GetASTLGrammarData()), GetASTLGrammarSize())),
        misc::twstring());
    return grammar;
}

} // namespace

template <class T>
twASTLParser<T>::twASTLParser() : misc::twSyntaxChecker(Grammar()) {
    number_.reserve(64);
    RegisterFunction("SetNormal", &SetNormal);
    RegisterFunction("SetFirstPoint", &SetFirstPoint);
    RegisterFunction("SetSecondPoint", &SetSecondPoint);
    RegisterFunction("SetThirdPoint", &SetThirdPoint);
    RegisterFunction("OutputTriangle", &OutputTriangle);
    RegisterFunction("SetX", &SetX);
    RegisterFunction("SetY", &SetY);
    RegisterFunction("SetZ", &SetZ);
    RegisterFunction("PushCurrentSymbol", &PushCurrentSymbol);
    RegisterFunction("GetFloat", &GetFloat);
    RegisterFunction("BeginFacet", &BeginFacet);
}

template <class T>
void twASTLParser<T>::OnTriangle(const Point&, const Point&, const Point&, const Point&) {}

template <class T>
void twASTLParser<T>::PushCurrentSymbol(misc::twFunctionalAsciiFSM& fsm) {
    twASTLParser& self = Self(fsm);
    self.number_.push_back(static_cast<char>(self.GetCurrentSymbol()));
}

template <class T>
void twASTLParser<T>::GetFloat(misc::twFunctionalAsciiFSM& fsm) {
    twASTLParser& self = Self(fsm);
    self.number_.push_back('\0');
    self.value_ = Narrow<T>(ParseLeadingNumber(self.number_.data()));
    self.number_.clear();
}

template <class T>
misc::twstring twASTLParser<T>::DescribeSyntaxError() const {
    const std::string text = "\tUnexpected symbol at: " + std::to_string(GetLine()) + ":" +
                             std::to_string(GetColumn()) + "\n Previous line: '" + GetPreviousLine() +
                             "'\n Current line: \"" + GetCurrentLine() + "\"\n";
    misc::twstring message(text);
    if (!sourceName_.empty())
        message += L" File: '" + sourceName_ + L"'\n";
    return message;
}

template <class T>
void twASTLParser<T>::OnSyntaxError(unsigned short, unsigned char, unsigned short) {
    throw misc::twException(0, DescribeSyntaxError());
}

template class twASTLParser<float>;
template class twASTLParser<double>;

} // namespace cadcam
