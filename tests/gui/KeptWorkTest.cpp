// Clicks in the window keep what the user made: a dialog cancelled, a check box ticked or a
// unit switched changes neither the world nor what was typed, and the window says when the
// world holds unsaved changes.
#include "DialogDriver.h"
#include "StartedApp.h"

#include "base/layers/ImageOverlay.h"
#include "base/grid/Grid2D.h"
#include "document/AltColorGenerate.h"
#include "document/CKVDoc.h"
#include "document/SimpleCreate.h"
#include "gui/app/KVApp.h"
#include "gui/commands/CommandIds.h"
#include "gui/commands/CommandTable.h"
#include "gui/view/MapWidget.h"
#include "view/CKVView.h"
#include "world/AltitudeGrid.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace kv;

namespace {

// The world's altitude at every cell, as the map shows it.
Grid2DPtr Altitudes(CKVDoc& doc)
{
    int w = 0, h = 0;
    doc.GetGridSize(w, h);
    Grid2DPtr grid = Alloc2D(w, h, sizeof(float));
    AltitudeGridProgress progress;
    EXPECT_TRUE(EvaluateAltitudeGrid(*doc.GetSampler(), *grid, progress));
    return grid;
}

} // namespace

// Terrain that Color to Altitude or Simple Create wrote over a new basis stays as it was made
// when the Preferences dialog is cancelled (the command recalculates the world afterwards).
TEST(KeptWork, PreferencesCancelKeepsGeneratedTerrain)
{
    StartedApp run;
    ASSERT_TRUE(run.started);
    CKVDoc& doc = *run.app->Document();
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"Color to Altitude",
         [&] {
             AltColorList list(1);
             list[0].color = 0x0000FF;
             list[0].altitude = 1500.0f;
             ASSERT_EQ(GenerateFromOverlays(doc, list), 0);
         }},
        {"Simple Create",
         [&] {
             SimpleCreateSettings settings;
             settings.resolution = 128;
             settings.rays = 8;
             ASSERT_EQ(doc.RunSimpleCreate(settings), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A painted half of the world over a world made from the noise alone: the basis
        // before the command is the ridged one with shaping on.
        doc.GetWorld().basisId = 0;
        doc.GetWorld().shapingOn = 1;
        doc.Recalculate();
        ImageOverlay* layer = doc.GetOverlays().AddNamed("SimpleCreateLayer", 64, 32, true);
        layer->west = -180;
        layer->east = 0;
        layer->north = 60;
        layer->south = -60;
        layer->Fill(0xFF0000FFu);
        c.make();
        const Grid2DPtr made = Altitudes(doc);

        ModalAnswerer cancel([](QDialog* d) { d->reject(); });
        ASSERT_TRUE(run.app->Router().Execute(cmd::kEditPreferences));
        EXPECT_EQ(cancel.answered, 1);
        EXPECT_EQ(Equal2D(Altitudes(doc).get(), made.get()), 1);
        doc.GetOverlays().RemoveAll();
    }
    doc.SetModifiedFlag(false);
}
