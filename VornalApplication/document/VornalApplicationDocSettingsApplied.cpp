/*
 * Carries settings between the document's property bags and the simulation library reached through
 * GetManager. It builds the deviation colour list and the collision modes from document settings
 * and sends them to the library. It reads workpiece and draw settings from the library into a
 * process's bag, and sends a bag's workpiece settings back. Each method here that talks to the
 * library returns early, or returns 0, when GetManager gives null. Option texts become library
 * numbers through the Options lists, NumberOf one way and TextOf the other.
 */
#include "document/VornalApplicationDoc.h"

#include "document/AppTrace.h"
#include "document/SettingsKeys.h"
#include "document/SettingsOptions.h"
#include "document/SettingsTable.h"
#include "document/twConversions.h"

namespace {

namespace Key = SettingsKeys;
namespace Options = SettingsOptions;

// The deviation setting of that key, refused with its name and the range its row gives when a key
// built from it would not be a finite number (the library would refuse that key, which no one typed).
float Deviation(const Properties& settings, std::wstring_view key) {
    const twVariant value = settings.Get(key);
    // Find's result is dereferenced unchecked, so every key passed here needs a table row; the
    // value is checked against that row before ToFloat converts it.
    SettingsTable::RequireReadable(*SettingsTable::Find(key), value);
    return value.ToFloat();
}

// The colour at t between two packed colours, half transparent, each channel weighted in single
// precision as the list has always been computed.
Vornal::vnColor Blend(std::uint32_t begin, std::uint32_t end, float t) {
    // Takes the byte at shift from each colour and mixes them linearly, e.g. t = 0.5 with bytes 0
    // and 255 gives 0.5*0/255 + 0.5*255/255 = 0.5.
    const auto channel = [t](std::uint32_t from, std::uint32_t to, int shift) {
        const auto a = static_cast<float>((from >> shift) & 0xFFu);
        const auto b = static_cast<float>((to >> shift) & 0xFFu);
        return (1.0f - t) * a / 255.0f + t * b / 255.0f;
    };
    // The byte at shift 0 goes to the first argument, 8 to the second and 16 to the third; the top
    // byte is ignored and alpha is fixed at 0.5.
    return Vornal::vnColor(channel(begin, end, 0), channel(begin, end, 8), channel(begin, end, 16), 0.5f);
}

} // namespace

// Builds 2*gradients + 3 entries. For example, gradients 2 gives steps 3. The low band is keyed at
// lo, lo+(center-lo)/3 and lo+2(center-lo)/3. The center colour is keyed at center+(hi-center)/3.
// The high band is keyed at center+2(hi-center)/3, center+(hi-center) and center+4(hi-center)/3.
// Both bands walk their colours by fractions 0, 0.5 and 1.
Vornal::vnColorList CVornalApplicationDoc::DeviationColors() const {
    // A grid edit is refused beyond the setting's largest number; another writer's value is brought
    // into it, which also keeps the count + 3 in range.
    const int most = static_cast<int>(SettingsTable::Find(Key::NumberOfGradients)->range->high);
    int gradients = m_settings.Get(Key::NumberOfGradients).ToInt();
    if (gradients < 0 || gradients > most) {
        // A negative count becomes 0 and one above most becomes most, e.g. most 20 and a stored 25
        // give 20, with a trace either way.
        const int used = gradients < 0 ? 0 : most;
        AppTrace(L"WARNING: Number of gradients " + misc::ToString(gradients) + L" out of range, " +
                 misc::ToString(used) + L" used.");
        gradients = used;
    }
    const float lo = Deviation(m_settings, Key::MinDeviation);
    const float center = Deviation(m_settings, Key::CenterDeviation);
    const float hi = Deviation(m_settings, Key::MaxDeviation);
    const std::uint32_t minBegin = m_settings.Get(Key::MinColorBegin).ToUInt();
    const std::uint32_t minEnd = m_settings.Get(Key::MinColorEnd).ToUInt();
    const std::uint32_t centerColor = m_settings.Get(Key::CenterColor).ToUInt();
    const std::uint32_t maxBegin = m_settings.Get(Key::MaxColorBegin).ToUInt();
    const std::uint32_t maxEnd = m_settings.Get(Key::MaxColorEnd).ToUInt();

    const float steps = static_cast<float>(gradients + 1);
    // A single gradient step has no fraction to walk: it takes the begin colour.
    const auto fraction = [gradients](int i) {
        // For example, gradients 4 gives fractions 0, 0.25, 0.5, 0.75 and 1 for i = 0..4, so each
        // band starts at its begin colour and ends at its end colour.
        return gradients == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(gradients);
    };

    Vornal::vnColorList colors;
    for (int i = 0; i <= gradients; ++i)
        colors.AddColor(lo + (center - lo) * static_cast<float>(i) / steps,
                        Blend(minBegin, minEnd, fraction(i)));
    colors.AddColor(center + (hi - center) * 1.0f / steps, PackedToColor(centerColor, 0.5f));
    for (int k = 2; k <= gradients + 2; ++k)
        colors.AddColor(center + (hi - center) * static_cast<float>(k) / steps,
                        Blend(maxBegin, maxEnd, fraction(k - 2)));
    return colors;
}

// Both lists are sent on every call: the deviation list is rebuilt from settings, and the
// operation list goes as m_operationColors holds it.
void CVornalApplicationDoc::ApplyDeviationColors() {
    Vornal::twVornalInterface* manager = GetManager();
    if (manager == nullptr)
        return;
    const Vornal::vnColorList deviation = DeviationColors();
    int drawMode = Vornal::vnDrawSettings::ModeDeviation;
    manager->SetDrawModeColors(drawMode, deviation);
    drawMode = Vornal::vnDrawSettings::ModeOperation;
    manager->SetDrawModeColors(drawMode, m_operationColors);
}

// All four modes are read, and any unknown text is traced, before the manager is checked. Without
// a manager 0 is returned; otherwise SetCollisionModes' result is returned.
int CVornalApplicationDoc::ApplyCollisionModes() {
    int rapidMoves = 0;
    int nonCuttingEdge = 0;
    int arbor = 0;
    int holder = 0;
    GetCollisionMode(Key::RapidMoves, rapidMoves);
    GetCollisionMode(Key::NonCuttingEdge, nonCuttingEdge);
    GetCollisionMode(Key::Arbor, arbor);
    GetCollisionMode(Key::Holder, holder);
    Vornal::twVornalInterface* manager = GetManager();
    if (manager == nullptr)
        return 0;
    return manager->SetCollisionModes(rapidMoves, nonCuttingEdge, arbor, holder);
}

void CVornalApplicationDoc::GetCollisionMode(std::wstring_view key, int& mode) const {
    const misc::twstring text = m_settings.Get(key).ToText();
    // A text missing from the CollisionMode list falls through to the warning and mode 0.
    if (const std::optional<int> number = Options::CollisionMode.NumberOf(text)) {
        mode = *number;
        return;
    }
    AppTrace(L"WARNING: unknown collision mode \"" + text + L"\" of " + misc::twstring(key) + L", disabled.");
    mode = 0;
}

// The start time is set only when the library lists at least one operation; the given operation is
// not looked for among them.
void CVornalApplicationDoc::ApplyOperationStartTime(const Vornal::vnOperationID& operation, twVariant value) {
    Vornal::twVornalInterface* manager = GetManager();
    if (manager == nullptr)
        return;
    std::vector<Vornal::vnOperationID> operations;
    manager->GetOperationIDs(operations);
    if (!operations.empty())
        manager->SetOperationStartTime(operation, value.ToFloat());
}

// Starts from default-constructed settings, so an option text the lists do not know keeps the
// default number; the bag is held by value.
Vornal::vnWorkpieceSettings
CVornalApplicationDoc::GetWorkpieceSettings(const Vornal::vnProcessID& process) const {
    Vornal::vnWorkpieceSettings settings;
    const Properties bag = m_processSettings.Get(process);
    settings.dataModel =
        Options::DataModel.NumberOf(bag.Get(Key::DataModel).ToText()).value_or(settings.dataModel);
    settings.accuracy =
        Options::Accuracy.NumberOf(bag.Get(Key::Accuracy).ToText()).value_or(settings.accuracy);
    // The precision means something only for a custom accuracy.
    if (settings.accuracy == Vornal::vnWorkpieceSettings::Custom)
        settings.precision = bag.Get(Key::Precision).ToFloat();
    settings.transform = {bag.Get(Key::TransformX).ToFloat(), bag.Get(Key::TransformY).ToFloat(),
                          bag.Get(Key::TransformZ).ToFloat()};
    return settings;
}

void CVornalApplicationDoc::ReadWorkpieceSettings(const Vornal::vnProcessID& process) {
    Vornal::twVornalInterface* manager = GetManager();
    if (manager == nullptr)
        return;
    const Vornal::vnWorkpieceID workpiece = manager->GetWorkpieceID(process);
    // An id equal to -1 means there is no workpiece, and the bag is then left as it was.
    if (workpiece.IsEqual(-1))
        return;
    const Vornal::vnWorkpieceSettings settings = manager->GetWorkpieceSettings(process, workpiece);

    // Bound by reference, so the writes below change the stored bag of this process.
    Properties& bag = m_processSettings.Get(process);
    // A number the lists do not know leaves the text as it was.
    if (const auto text = Options::DataModel.TextOf(settings.dataModel))
        bag.Set(Key::DataModel, *text);
    if (const auto text = Options::Accuracy.TextOf(settings.accuracy))
        bag.Set(Key::Accuracy, *text);
    // Precision is stored whatever the accuracy, though GetWorkpieceSettings reads it back only
    // for Custom.
    bag.Set(Key::Precision, settings.precision);
    bag.Set(Key::TransformX, settings.transform.x);
    bag.Set(Key::TransformY, settings.transform.y);
    bag.Set(Key::TransformZ, settings.transform.z);
}

void CVornalApplicationDoc::ReadDrawSettings(const Vornal::vnProcessID& process) {
    Vornal::twVornalInterface* manager = GetManager();
    if (manager == nullptr)
        return;
    const Vornal::vnDrawSettings draw = manager->GetDrawSettings(process);

    Properties& bag = m_processSettings.Get(process);
    bag.Set(Key::DrawMode, Options::DrawModeText(draw.drawMode));
    // Colours are stored packed, with each alpha in its own key.
    bag.Set(Key::StockColor, ColorToPacked(draw.stockColor));
    bag.Set(Key::StockAlpha, draw.stockColor.alpha);
    bag.Set(Key::TargetColor, ColorToPacked(draw.targetColor));
    bag.Set(Key::TargetAlpha, draw.targetColor.alpha);
    // The tool alpha is taken from the tool edge colour alone.
    bag.Set(Key::ToolAlpha, draw.toolEdgeColor.alpha);
    bag.Set(Key::ToolEdgeColor, ColorToPacked(draw.toolEdgeColor));
    bag.Set(Key::ToolNCEdgeColor, ColorToPacked(draw.toolNonCuttingEdgeColor));
    bag.Set(Key::ToolArborColor, ColorToPacked(draw.arborColor));
    bag.Set(Key::ToolHolderColor, ColorToPacked(draw.holderColor));
    bag.Set(Key::ShowTool, draw.showTool);
    bag.Set(Key::ShowWorkpiece, draw.showWorkpiece);
    bag.Set(Key::ShowTargetshape, draw.showTargetShape);
}

// Workpiece ids are taken as 0 to count-1. One that is not initialised is only initialised on this
// pass and gets no settings. For a valid process every workpiece is sent the same settings, built
// from its bag.
void CVornalApplicationDoc::ApplyWorkpieceSettings(const Vornal::vnProcessID& process) {
    Vornal::twVornalInterface* manager = GetManager();
    if (manager == nullptr)
        return;
    const int count = manager->GetWorkpieceCount(process);
    for (int w = 0; w < count; ++w) {
        const Vornal::vnWorkpieceID workpiece(w);
        if (!manager->IsWorkpieceInitialized(process, workpiece)) {
            manager->InitializeWorkpiece(process, workpiece);
            continue;
        }
        Vornal::vnWorkpieceSettings settings;
        if (IsProcessValid(process)) {
            settings = GetWorkpieceSettings(process);
        } else {
            // A process the import did not finish keeps what the library holds.
            const Vornal::vnWorkpieceID current = manager->GetWorkpieceID(process);
            // With no current workpiece there is nothing to copy, so this one is skipped.
            if (current.IsEqual(-1))
                continue;
            settings = manager->GetWorkpieceSettings(process, current);
        }
        manager->SetWorkpieceSettings(process, settings);
    }
}

bool CVornalApplicationDoc::GetUseOrthoProjection() const {
    // The key is checked first, so a missing key gives false.
    return m_settings.Has(Key::UseOrthoProjection) && m_settings.Get(Key::UseOrthoProjection).ToBool();
}
std::array<float, 3> CVornalApplicationDoc::GetBackgroundColor() const {
    // Only the three colour channels are returned; any alpha PackedToColor gives is dropped.
    const Vornal::vnColor color = PackedToColor(m_settings.Get(Key::BackgroundColor).ToUInt());
    return {color.red, color.green, color.blue};
}

std::uint32_t CVornalApplicationDoc::GetOperationColorRef(int operation) const {
    // The operation number is used as the float key into the operation colour list.
    return ColorToPacked(m_operationColors.GetColor(static_cast<float>(operation)));
}

bool CVornalApplicationDoc::IsProcessValid(const Vornal::vnProcessID& process) const {
    // A process with no bag counts as not valid, and so does one whose IsValid reads false.
    return m_processSettings.Has(process) && m_processSettings.Get(process).Get(Key::IsValid).ToBool();
}

std::vector<Vornal::vnProcessID> CVornalApplicationDoc::GetPropertyProcessIDs() const {
    return m_processSettings.GetIDs();
}
