/*
 * Tests the list commands on a document's image overlays (add, edit, show or hide, set active,
 * move and delete) and the field conversions of the overlay edit form. The fixture attaches a fake
 * view that records which overlay it was told is active, a message recorder whose yes/no answer
 * each test sets, and a view-hint recorder. Editors are scripted: each one changes the copy it is
 * given and returns whether to apply it. A return of false stands for a cancelled dialog.
 */
#include "document/CKVDoc.h"
#include "document/OverlayListActions.h"

#include "DocumentFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kv;

namespace {

// Answers every question with `answer`, recording texts.
struct Answering : MessageRecorder {
    bool answer = true;
    // Records the question before answering, so tests can check the delete prompt's text even when
    // the answer refuses it.
    bool AskYesNo(const std::string& text) override
    {
        texts.push_back(text);
        return answer;
    }
};

// The view has no sampler; it keeps only the last overlay it was made active with and how many
// times that happened.
struct FakeView : DocumentView {
    SurfaceSampler* GetSurfaceSampler() override { return nullptr; }
    void SetActiveOverlay(ImageOverlay* overlay) override
    {
        active = overlay;
        ++calls;
    }
    ImageOverlay* active = nullptr;
    int calls = 0;
};

// An editor that applies a change, or cancels.
struct ScriptedEditor : OverlayEditor {
    std::function<bool(ImageOverlay&)> step;
    // The editor works on a copy; returning false must leave the listed overlay untouched even
    // when the copy was changed.
    bool Edit(ImageOverlay& copy) override { return step(copy); }
};

struct OverlayDoc : ::testing::Test {
    void SetUp() override
    {
        doc.AttachView(&view);
        // The flag is cleared after attaching so each test's IsModified check sees only that
        // test's own changes.
        doc.SetModifiedFlag(false);
    }
    void TearDown() override { doc.DetachView(&view); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const auto& row : actions.Rows())
            names.push_back(row.name);
        return names;
    }
    // Returns the last overlay in the list, which relies on Add appending the new overlay.
    ImageOverlay* AddNamed(const std::string& name)
    {
        ScriptedEditor editor;
        editor.step = [&](ImageOverlay& copy) {
            copy.name = name;
            return true;
        };
        EXPECT_TRUE(actions.Add(editor));
        return doc.GetOverlays().At(doc.GetOverlays().Count() - 1);
    }

    DocumentEnvironment env; // the document's "Default.srf" goes to the test's own folder
    Answering messages;
    ViewRecorder hints;
    FakeView view;
    CKVDoc doc;
    // Members initialise in declaration order, so doc is built before actions, whose initializer
    // takes doc's overlays and doc itself.
    OverlayListActions actions{doc.GetOverlays(), &doc};
};

} // namespace

TEST_F(OverlayDoc, AddNamesUntitledAndMakesTheFirstActive)
{
    ScriptedEditor keep;
    std::string first, second;
    keep.step = [&](ImageOverlay& copy) { return first = copy.name, true; };
    ASSERT_TRUE(actions.Add(keep));
    keep.step = [&](ImageOverlay& copy) { return second = copy.name, true; };
    ASSERT_TRUE(actions.Add(keep));
    // The counter is process-wide: consecutive numbers.
    ASSERT_EQ(first.rfind("Untitled-", 0), 0u);
    // "Untitled-" is 9 characters long, so substr(9) is the number. The second add's number is one
    // more than the first's.
    EXPECT_EQ(std::stoi(second.substr(9)), std::stoi(first.substr(9)) + 1);
    EXPECT_EQ(view.active, doc.GetOverlays().At(0));
    EXPECT_EQ(doc.GetOverlays().GetActive(), doc.GetOverlays().At(0));
    EXPECT_EQ(actions.ActiveText(), first);
    // Each add sends one hint, 13, so two adds give two.
    EXPECT_EQ(hints.hints, (std::vector<int>{13, 13}));
    EXPECT_TRUE(doc.IsModified());

    ScriptedEditor cancel;
    cancel.step = [](ImageOverlay&) { return false; };
    // A cancelled add returns false and adds nothing, so the count stays at 2.
    EXPECT_FALSE(actions.Add(cancel));
    EXPECT_EQ(doc.GetOverlays().Count(), 2);

    const auto rows = actions.Rows();
    EXPECT_EQ(rows[0].visible, "Yes");
    // A new overlay is listed as visible and 512 by 256 pixels.
    EXPECT_EQ(rows[0].width, "512");
    EXPECT_EQ(rows[0].height, "256");
}

TEST_F(OverlayDoc, EmptySelectionsAreRefusedWithTheirMessages)
{
    ScriptedEditor editor;
    editor.step = [](ImageOverlay&) { return true; };
    // Each empty selection (index -1 or an empty list) is refused with its own message, in call
    // order, and the document stays unmodified.
    EXPECT_FALSE(actions.Edit(-1, editor));
    EXPECT_FALSE(actions.SetVisible({}, true));
    EXPECT_FALSE(actions.SetVisible({}, false));
    EXPECT_FALSE(actions.SetActive(-1));
    EXPECT_EQ(actions.Move(-1, -1), -1);
    EXPECT_FALSE(actions.Delete(-1));
    EXPECT_EQ(messages.texts,
              (std::vector<std::string>{"Please select an entry to edit", "Please select an entry to show",
                                        "Please select an entry to hide", "Please select an entry to set active",
                                        "Please select an entry to move", "Please select an entry to delete"}));
    EXPECT_EQ(actions.ActiveText(), "<No active Overlay; no overlay tools usable>");
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(OverlayDoc, MoveSwapsNeighboursAndStopsAtTheEnds)
{
    AddNamed("a");
    AddNamed("b");
    AddNamed("c");
    hints.hints.clear();
    // A move past either end returns the same index and keeps the order. Move(0, +1) swaps the
    // first two and returns the new index, 1.
    EXPECT_EQ(actions.Move(0, -1), 0);
    EXPECT_EQ(actions.Move(2, +1), 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(actions.Move(0, +1), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "a", "c"}));
    // From b, a, c, moving index 2 down swaps it with index 1, giving b, c, a and returning 1.
    EXPECT_EQ(actions.Move(2, -1), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "c", "a"}));
    // Every move, even one that changes nothing, redraws.
    EXPECT_EQ(hints.hints.size(), 4u);
}

TEST_F(OverlayDoc, ShowHideSetActiveEditAndDelete)
{
    ImageOverlay* a = AddNamed("a");
    ImageOverlay* b = AddNamed("b");
    EXPECT_TRUE(actions.SetVisible({0, 1}, false));
    EXPECT_FALSE(a->visible);
    EXPECT_FALSE(b->visible);
    // Making b active shows it again, while a stays hidden.
    EXPECT_TRUE(actions.SetActive(1));
    EXPECT_EQ(view.active, b);
    EXPECT_TRUE(b->visible);
    EXPECT_FALSE(a->visible);

    ScriptedEditor rename;
    rename.step = [](ImageOverlay& copy) { return copy.name = "renamed", true; };
    EXPECT_TRUE(actions.Edit(1, rename));
    EXPECT_EQ(b->name, "renamed");
    EXPECT_EQ(actions.ActiveText(), "renamed");
    ScriptedEditor cancel;
    cancel.step = [](ImageOverlay& copy) { return copy.name = "lost", false; };
    EXPECT_FALSE(actions.Edit(1, cancel));
    EXPECT_EQ(b->name, "renamed");

    // With the answer set to no, the delete is refused after asking with the overlay's name in
    // quotes.
    messages.answer = false;
    EXPECT_FALSE(actions.Delete(1));
    EXPECT_EQ(doc.GetOverlays().Count(), 2);
    EXPECT_EQ(messages.texts.back(), "Delete overlay \"renamed\"");
    messages.answer = true;
    EXPECT_TRUE(actions.Delete(1));
    EXPECT_EQ(doc.GetOverlays().Count(), 1);
    // Deleting the active overlay leaves neither the list nor the view with an active one.
    EXPECT_EQ(view.active, nullptr);
    EXPECT_EQ(doc.GetOverlays().GetActive(), nullptr);
    EXPECT_EQ(actions.ActiveText(), "<No active Overlay; no overlay tools usable>");
}

TEST(OverlayEditFields, OkSortsAltitudesConvertsFeetAndSizesPixels)
{
    ImageOverlay copy;
    // The copy starts without pixels, so applying the fields must create a 40 by 20 image.
    copy.pixels.reset();
    OverlayEditFields f = OverlayFieldsFrom(copy, true);
    f.width = 40;
    f.height = 20;
    f.north = 10;
    f.south = -10;
    f.west = -20;
    f.east = 20;
    f.softLow = 300;
    f.hardLow = -100;
    f.hardHigh = 1000;
    f.softHigh = 0;
    f.opacity = 128;
    // With false the altitudes are read as feet. They are sorted to -100, 0, 300, 1000, then
    // multiplied by 0.3048 to give -30.48, 0, 91.44 and 304.8 metres.
    ASSERT_TRUE(ApplyOverlayFields(copy, f, false));
    ASSERT_TRUE(copy.HasPixels());
    EXPECT_EQ(copy.pixels->Width(), 40u);
    EXPECT_EQ(copy.pixels->Height(), 20u);
    EXPECT_EQ(copy.north, 10);
    EXPECT_FLOAT_EQ(copy.softLow, -30.48f);
    EXPECT_FLOAT_EQ(copy.hardLow, 0.0f);
    EXPECT_FLOAT_EQ(copy.hardHigh, 91.44f);
    EXPECT_FLOAT_EQ(copy.softHigh, 304.8f);
    // An opacity of 128 out of 255 is about 50.2 percent and shows as "50%".
    EXPECT_EQ(OpacityPercentText(copy.opacity), "50%");
    EXPECT_EQ(OpacityPercentText(255), "100%");
    EXPECT_STREQ(OverlayAltitudeUnit(false), "ft");
    EXPECT_STREQ(OverlayAltitudeUnit(true), "m");
    // Shown back in feet.
    EXPECT_NEAR(OverlayFieldsFrom(copy, false).softHigh, 1000.0, 1e-3);

    // A size change resamples the pixels that are there.
    copy.Fill(0xFF00FF00u);
    f = OverlayFieldsFrom(copy, true);
    f.width = 16;
    f.height = 16;
    ASSERT_TRUE(ApplyOverlayFields(copy, f, true));
    EXPECT_EQ(copy.pixels->Width(), 16u);
    // The colour bits are masked so alpha is ignored; the green fill survives the resize from 40
    // by 20 to 16 by 16.
    EXPECT_EQ(copy.PixelRow(8)[8] & 0xFFFFFF, 0x00FF00u);
}
