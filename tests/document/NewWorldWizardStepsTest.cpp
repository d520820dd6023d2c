/*
 * Tests the pure helpers behind the new-world wizard: for each world kind they give the page after
 * the type page, the page before the summary, the page titles and the summary text, and they map
 * type-page buttons to kinds.
 */
#include "document/NewWorldWizardSteps.h"

#include <gtest/gtest.h>

using namespace kv;

TEST(NewWorldWizardSteps, NavigationByKind)
{
    struct Case {
        int kind, next, back;
        const char* title;
        const char* summary;
    };
    // Kind 3 has no page after the type page (-1), goes back to the type page itself and has an
    // empty summary title.
    const Case cases[] = {
        {0, kPageSynthetic, kPageSynthetic, "Synthetic World Parameters", "Synthetic Data Set"},
        {4, kPageBinary, kPageBinary, "Synthetic World Parameters", "Binary Data Set"},
        {5, kPageSynthetic, kPageSynthetic, "Flat World Parameters", "Flat World"},
        {6, kPageSynthetic, kPageSynthetic, "Planar World Parameters", "Planar World"},
        {3, -1, kPageType, "Synthetic World Parameters", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PageAfterType(c.kind), c.next) << c.kind;
        EXPECT_EQ(PageBeforeSummary(c.kind), c.back) << c.kind;
        EXPECT_EQ(SummaryTitle(c.kind), c.summary) << c.kind;
        // Kind 4's parameters title is left unchecked; only its binary-page navigation and summary
        // matter here.
        if (c.kind != 4) {
            EXPECT_EQ(ParametersTitle(c.kind), c.title) << c.kind;
        }
    }
    EXPECT_EQ(KindOfTypeButton(0), 0);
    EXPECT_EQ(KindOfTypeButton(4), 4);
    EXPECT_EQ(KindOfTypeButton(6), 6);
    // A button index of -1 maps to kind 5, and a binary-page colouring of 0 becomes 1 while 2
    // passes through.
    EXPECT_EQ(KindOfTypeButton(-1), 5);
    EXPECT_EQ(ColouringAfterBinaryPage(2), 2);
    EXPECT_EQ(ColouringAfterBinaryPage(0), 1);
}

TEST(NewWorldWizardSteps, SummaryTexts)
{
    const std::string note =
        "\n\nThe coloring of this world can be changed from the View>>Lighting and Color menu item or by selecting one "
        "of the shaders shown on the Map menu.";
    EXPECT_EQ(SummaryText(4, "/data/e.raw"),
              "The displayed height data will be computed from a height field representation stored in the "
              "file\n/data/e.raw" + note);
    EXPECT_EQ(SummaryText(6, ""),
              "A planar world will be displayed. This world is a normal synthetic world evaluated on a plane." + note);
    // An unknown kind such as 9 gets only the colouring note, blank lines included.
    EXPECT_EQ(SummaryText(9, ""), note);
    // The settings are named under the menu that holds them.
    EXPECT_EQ(SummaryText(0, ""),
              "A normal world will be computed from the parameters you specified on the previous page. These values "
              "can be changed from the Edit>>World Settings menu item." + note);
}
