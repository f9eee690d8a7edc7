// The stocks the material builds from the model: the field each workpiece gets from its settings and
// the program that cuts it.

#include "twVornal/model/twModel.h"
#include "twVornal/stock/twStockMaterial.h"

#include "twVornalTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace vntest;
using namespace Vornal;

// "Auto" takes the height field, the faster one, while every move keeps the tool along the columns,
// and the field that keeps every interval once a single move tilts it; the other data models are
// taken as set whatever the program.
TEST(StockMaterial, AutoChoosesTheFieldByTheProgram) {
    struct Case {
        const char* what;
        std::int32_t dataModel;
        bool tilted;
        twStockKind kind;
    };
    const Case cases[] = {
        {"Auto, every move along z", vnWorkpieceSettings::Auto, false, twStockKind::HeightField},
        {"Auto, one tilted move", vnWorkpieceSettings::Auto, true, twStockKind::MultiDexel},
        {"3-axis, one tilted move", vnWorkpieceSettings::ThreeAxis, true, twStockKind::HeightField},
        {"5-axis, every move along z", vnWorkpieceSettings::FiveAxis, false, twStockKind::MultiDexel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        twModel model;
        const std::int32_t process = model.AddProcess();
        vnWorkpieceSettings settings;
        settings.accuracy = vnWorkpieceSettings::Custom;
        settings.precision = 1;
        settings.dataModel = c.dataModel;
        auto* cube = new vnGeometrieDefCube;
        cube->box.Extend({0, 0, -10});
        cube->box.Extend({40, 30, 0});
        model.InitializeWorkpiece(
            process,
            model.AddWorkpiece(process, settings, misc::twAutoPointer<vnGeometrieDef>(cube), "test"));
        const std::int32_t operation =
            model.AddOperation(model.AddTools({EndMill(6)}, model.AddChannel(), "test").front(), 0);
        misc::twstring why;
        model.AddMove(operation, Mill(Linear({5, 5, 20}, {5, 5, -2})), why);
        model.AddMove(
            operation,
            Mill(Linear({5, 5, -2}, {30, 5, -2}, Identity(), c.tilted ? Along({0.6f, 0, 0.8f}) : Identity())),
            why);
        twStockMaterial material;
        material.Restart(model);
        ASSERT_NE(material.Stock(process), nullptr);
        EXPECT_EQ(material.Stock(process)->Kind(), c.kind);
    }
}

} // namespace
