#include "document/VornalApplicationDoc.h"

#include "document/SettingsKeys.h"
#include "twBuildInfo.h"

#include <cstdio>
#include <string>

namespace {

namespace Key = SettingsKeys;

// Colours are packed 0x00BBGGRR, red in the low byte.
constexpr unsigned PackedColor(unsigned red, unsigned green, unsigned blue) {
    return red | green << 8 | blue << 16;
}

misc::twstring Widened(std::string_view text) {
    // The build texts are ASCII; widening them unit by unit keeps them exactly.
    return misc::twstring(std::wstring(text.begin(), text.end()));
}

} // namespace

void CVornalApplicationDoc::SetDefaultProperties() {
    SetDefaultViewProperties();
    SetSystemInformation();
    m_settings.Set(Key::Persistence, true);
    m_settings.Set(Key::RemoveUnfixedChunks, false);
    m_settings.Set(Key::RemoveFixedChunks, false);
}

void CVornalApplicationDoc::SetDefaultViewProperties() {
    Properties& s = m_settings;

    s.Set(Key::ShowTool, true);
    s.Set(Key::ShowToolpath, true);
    s.Set(Key::ShowActiveToolpath, true);
    s.Set(Key::ShowSelectedToolpath, false);
    s.Set(Key::ShowCoordinates, true);
    s.Set(Key::UseOrthoProjection, false);
    s.Set(Key::ShowToolBB, false);
    s.Set(Key::ShowStockBB, false);
    s.Set(Key::BackgroundColor, PackedColor(67, 117, 135));

    s.Set(Key::ShowMeasurementbox, true);
    s.Set(Key::ShowConstrainContour, true);
    s.Set(Key::ShowIntersectionContour, true);
    s.Set(Key::PositionInList, -1);
    s.Set(Key::PositionInContour, -1);
    s.Set(Key::MaxRadius, 30.0f);
    s.Set(Key::Threshold, 0.1f);

    s.Set(Key::Animate, false);
    s.Set(Key::RapidMoves, L"cut");
    s.Set(Key::NonCuttingEdge, L"disabled");
    s.Set(Key::Arbor, L"disabled");
    s.Set(Key::Holder, L"disabled");
    s.Set(Key::UpdateRate, 100.0f);

    s.Set(Key::NumberOfGradients, 7);
    s.Set(Key::MaxDeviation, 0.2f);
    s.Set(Key::MaxColorBegin, PackedColor(20, 240, 240));
    s.Set(Key::MaxColorEnd, PackedColor(10, 10, 240));
    s.Set(Key::CenterDeviation, 0.0f);
    s.Set(Key::CenterColor, PackedColor(10, 240, 10));
    s.Set(Key::MinColorBegin, PackedColor(240, 10, 10));
    s.Set(Key::MinColorEnd, PackedColor(240, 240, 10));
    s.Set(Key::MinDeviation, -0.2f);

    s.Set(Key::ToolEdgeColor, PackedColor(255, 255, 128));
    s.Set(Key::ToolNCEdgeColor, PackedColor(255, 255, 200));
    s.Set(Key::ToolArborColor, PackedColor(111, 111, 111));
    s.Set(Key::ToolHolderColor, PackedColor(240, 240, 240));
    s.Set(Key::ToolAlpha, 0.2f);
}

void CVornalApplicationDoc::SetSystemInformation() {
    char date[48];
    std::snprintf(date, sizeof date, "(%d.%d.%d)", BuildInfo::Day, BuildInfo::Month, BuildInfo::Year);
    const std::string revision = std::string("Revision: ") + BuildInfo::Revision + ", " + BuildInfo::Platform;
    const std::string buildpath = std::string(BuildInfo::SourceAddress) + "@" + BuildInfo::Revision;

    m_settings.Set(Key::BuildDate, Widened(date));
    m_settings.Set(Key::Revision, Widened(revision));
    m_settings.Set(Key::Buildpath, Widened(buildpath));
    m_settings.Set(Key::WPO, Widened("off"));
    m_settings.Set(Key::WCharType, Widened("N/A"));
    m_settings.Set(Key::Configuration, Widened("ReleaseUnicode"));
    m_settings.Set(Key::Plattform, Widened(BuildInfo::Platform));
}

Properties CVornalApplicationDoc::SetDefaultProcessProperties() {
    Properties s;

    s.Set(Key::DataModel, L"5-axis");
    s.Set(Key::Accuracy, L"Low");
    s.Set(Key::Precision, 1.0f);
    s.Set(Key::ExportMeshError, 0.01f);
    s.Set(Key::TransformX, 0.0f);
    s.Set(Key::TransformY, 0.0f);
    s.Set(Key::TransformZ, 0.0f);
    s.Set(Key::ShowWorkpiece, true);
    s.Set(Key::ShowTargetshape, false);
    s.Set(Key::UseRenderer, true);
    s.Set(Key::StockEdgesShow, false);
    s.Set(Key::StockEdgesPositionInList, -1);
    s.Set(Key::StockEdgesPositionInContour, -1);
    s.Set(Key::StockEdgesMaxRadius, 30.0f);
    s.Set(Key::StockEdgesThreshold, 0.01f);
    s.Set(Key::ResetWorkpiece, false);
    s.Set(Key::RemoveProcess, false);
    s.Set(Key::DrawMode, L"Operation");
    s.Set(Key::StockColor, PackedColor(178, 178, 178));
    s.Set(Key::StockAlpha, 0.8f);
    s.Set(Key::TargetColor, PackedColor(255, 127, 127));
    s.Set(Key::TargetAlpha, 1.0f);
    s.Set(Key::IsValid, false);
    return s;
}
