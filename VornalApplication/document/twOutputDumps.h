#pragma once

#include "twVornalInterface/vnGeometrieDef.h"
#include "twVornalInterface/vnTypes.h"

#include <cstddef>
#include <optional>
#include <string>

class CVornalApplicationDoc;

// The texts of the output bar's dumps, built without a window. Lines end in "\r\n" as the dumps
// have always been written. Each dump returns the whole new text of the window, or nothing when it
// leaves the window as it is (no document, no operation at all, no such operation). Library
// failures are not caught: they reach the caller with the window unchanged.

// A text that stops growing at a limit: a dump of a program with millions of moves would otherwise
// build hundreds of megabytes and freeze the window that shows it. Once full, one last line says so.
class twDumpText {
public:
    static constexpr std::size_t DefaultLimit = 4u << 20;

    explicit twDumpText(std::size_t limit = DefaultLimit) : m_limit(limit) {}

    // Appends the line when it fits; returns false once the text is full.
    bool Append(const std::string& line);
    // printf-style; the arguments are those of the dump formats (numbers and narrow texts).
    bool Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool IsFull() const { return m_full; }
    const std::string& Text() const { return m_text; }

private:
    std::size_t m_limit;
    std::string m_text;
    bool m_full = false;
};

std::optional<std::string> DumpOperationText(CVornalApplicationDoc* document, const SimulationIndex& index,
                                             std::size_t limit = twDumpText::DefaultLimit);
std::optional<std::string> DumpMeasurementText(CVornalApplicationDoc* document,
                                               std::size_t limit = twDumpText::DefaultLimit);
std::optional<std::string> DumpStockEdgesText(CVornalApplicationDoc* document, const SimulationIndex& index,
                                              std::size_t limit = twDumpText::DefaultLimit);
// The selected contours of the list and their selected elements.
void DumpContour(const Vornal::vnContourList& contours, twDumpText& text, int positionInList,
                 int positionInContour);
