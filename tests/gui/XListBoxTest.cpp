// The coloured line list: the colour prefix of each stored line, adding past a full list,
// searching, copying and its own commands, and what a line looks like on screen.
#include "gui/controls/CXListBox.h"

#include "gui/controls/Clipboard.h"

#include "InputEvents.h"
#include "QtTestApp.h"

#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace kv;

TEST(CXListBox, StoredLinesCarryTheirColours)
{
    // Colours are 0xBBGGRR values written as six hex digits, red first. The text colour 0x0000FF
    // becomes "FF0000", the back 0xFFFFFF becomes "FFFFFF", and each character of "\r\n" becomes a
    // space.
    EXPECT_EQ(CXListBox::EncodeLine(0x0000FF, 0xFFFFFF, "a\r\nb"), "FF0000FFFFFFa  b");
    const struct {
        const char* stored;
        uint32_t text, back;
        const char* shown;
    } cases[] = {
        {"FF0000FFFFFFa  b", 0x0000FF, 0xFFFFFF, "a  b"},
        {"0a0B0c102030x", 0x0C0B0A, 0x302010, "x"}, // lower case digits count
        {"ZZ00G0zz1020y", 0x000000, 0x201000, "y"}, // anything else counts as 0
        {"hello", 0x000000, 0xFFFFFF, "hello"},     // under 12: black on white, all of it shown
        {"", 0x000000, 0xFFFFFF, ""},
        {"123456789ABC", 0x563412, 0xBC9A78, ""},   // just a prefix
    };
    // Decoding reads the digits back in pairs: "0a0B0c" gives bytes 0a, 0B, 0c, and so text
    // 0x0C0B0A. A stored line shorter than the twelve-digit prefix is shown whole, in black on
    // white.
    for (const auto& c : cases) {
        const CXListBox::Line line = CXListBox::DecodeLine(c.stored);
        EXPECT_EQ(line.text, c.text) << c.stored;
        EXPECT_EQ(line.back, c.back) << c.stored;
        EXPECT_EQ(line.shown, QString(c.shown)) << c.stored;
    }
}

TEST(CXListBox, AddInsertAndReadLines)
{
    TestApp();
    CXListBox list;
    list.AddLine(0x0000FF, 0x00FF00, "red on green");
    // With colours off, later lines are stored black on white whatever colours are passed.
    // InsertLine without colours stores them the same way.
    list.EnableColors(false);
    list.AddLine(0x0000FF, 0x00FF00, "plain");
    list.InsertLine(0, "first");
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetStoredText(0), "000000FFFFFFfirst");
    EXPECT_EQ(list.GetStoredText(1), "FF000000FF00red on green");
    EXPECT_EQ(list.GetStoredText(2), "000000FFFFFFplain");
    EXPECT_EQ(list.GetText(1), "red on green");
    EXPECT_EQ(list.GetTextLen(1), 12);
    // An index past the end reads as an empty string rather than failing.
    EXPECT_EQ(list.GetText(7), "");

    // A line of 10000 characters is kept and read back whole.
    const QString longText(10000, QChar('q'));
    list.AddLine(0, 0xFFFFFF, longText);
    EXPECT_EQ(list.GetText(3), longText);
    EXPECT_EQ(list.GetTextLen(3), 10000);
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(CXListBox, AFullListDropsItsOldestLinesAndStillAdds)
{
    TestApp();
    const struct {
        int capacity;
        int added;
        int count;
        const char* first;
    } cases[] = {
        {30, 31, 11, "L20"}, // 30 lines: the oldest 20 go
        {30, 51, 11, "L40"}, // a second drop on the way
        {15, 16, 2, "L14"},  // 20 or fewer: all but one go
        {1, 3, 1, "L0"},     // fewer than 2 lines: nothing more is added
    };
    // Take capacity 30: the 31st line drops the oldest 20 and leaves L20..L30. Filling again to
    // L49 and adding L50 drops L20..L39, leaving the eleven lines L40..L50.
    for (const auto& c : cases) {
        CXListBox list;
        list.SetCapacity(c.capacity);
        for (int i = 0; i < c.added; ++i) {
            list.AddLine(0, 0xFFFFFF, QString("L%1").arg(i));
            // Everything is selected after the first line so that the end can show the selection
            // is cleared in every case.
            if (i == 0)
                list.SelectAll();
        }
        EXPECT_EQ(list.GetCount(), c.count) << c.capacity << " " << c.added;
        EXPECT_EQ(list.GetText(0), c.first) << c.capacity << " " << c.added;
        if (c.capacity > 1) {
            EXPECT_EQ(list.GetText(list.GetCount() - 1), QString("L%1").arg(c.added - 1));
        }
        EXPECT_TRUE(list.SelectedRows().empty());
    }
    CXListBox defaults;
    // Without SetCapacity, a list holds 32767 lines.
    EXPECT_EQ(defaults.Capacity(), 32767);
}

TEST(CXListBox, FindStringWrapsAndAStartOutOfRangeSearchesFromTheTop)
{
    TestApp();
    CXListBox list;
    for (const char* t : {"Alpha", "beta", "Alphabet"})
        list.AddLine(0, 0xFFFFFF, t);
    const struct {
        int start;
        const char* text;
        int prefix, exact;
    } cases[] = {
        {0, "alp", 2, -1}, {2, "ALP", 0, -1}, {-1, "alp", 0, -1}, {99, "alp", 0, -1},
        {0, "alpha", 2, 0}, {1, "BETA", 1, 1}, {0, "gamma", -1, -1}, {0, "", 1, -1},
    };
    // The search is case-blind and starts on the row after `start`, wrapping round to `start`
    // itself last. From 0, "alp" meets "Alphabet" at 2 first. An exact search for "alpha" skips
    // "Alphabet" and wraps to 0. An empty text matches any prefix, so the next row wins.
    for (const auto& c : cases) {
        EXPECT_EQ(list.FindString(c.start, c.text), c.prefix) << c.start << " " << c.text;
        EXPECT_EQ(list.FindStringExact(c.start, c.text), c.exact) << c.start << " " << c.text;
    }
    // SelectString returns the row it finds, and that row ends up the only one selected.
    EXPECT_EQ(list.SelectString(-1, "be"), 1);
    EXPECT_EQ(list.SelectedRows(), std::vector<int>{1});
    CXListBox empty;
    EXPECT_EQ(empty.FindString(0, "a"), -1);
}

TEST(CXListBox, CommandsCopyTheSelectedLinesSelectAllAndClear)
{
    TestApp();
    CXListBox list;
    list.AddLine(0, 0xFFFFFF, "a\tb");
    list.AddLine(0, 0xFFFFFF, "skipped");
    list.AddLine(0, 0xFFFFFF, "c");
    list.selectionModel()->select(list.model()->index(2, 0), QItemSelectionModel::Select);
    list.selectionModel()->select(list.model()->index(0, 0), QItemSelectionModel::Select);
    // Selected rows are copied in row order, not selection order. Each line gets a newline, and
    // its tab becomes a space.
    EXPECT_TRUE(list.OnCommand(CXListBox::kCopy));
    EXPECT_EQ(GetClipboardString(), "a b\nc\n");

    EXPECT_TRUE(list.OnCommand(CXListBox::kSelectAll));
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{0, 1, 2}));
    list.Action(CXListBox::kCopy)->trigger();
    EXPECT_EQ(GetClipboardString(), "a b\nskipped\nc\n");
    // An id the list does not know is reported as unhandled.
    EXPECT_FALSE(list.OnCommand(33193));
    EXPECT_TRUE(list.OnCommand(CXListBox::kClear));
    EXPECT_EQ(list.GetCount(), 0);

    // The keys reach the list itself.
    list.AddLine(0, 0xFFFFFF, "x");
    list.AddLine(0, 0xFFFFFF, "y");
    // Ctrl+A and Ctrl+C sent to the widget run the same select-all and copy commands.
    KeyClick(&list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{0, 1}));
    KeyClick(&list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(GetClipboardString(), "x\ny\n");
}

TEST(CXListBox, LinesShowTheirColoursAndTheNewestComesIntoView)
{
    TestApp();
    CXListBox list;
    list.resize(240, 120);
    list.show();
    for (int i = 0; i < 40; ++i)
        list.AddLine(0x0000FF, i == 39 ? 0x00FF00 : 0xFF0000, QString("line %1").arg(i));
    QCoreApplication::processEvents();
    QScrollBar* bar = list.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Adding lines scrolls the view so that the newest line is in sight at the bottom.
    EXPECT_EQ(list.TopIndex(), bar->maximum());
    const QRect last = list.visualRect(list.model()->index(39, 0));
    ASSERT_TRUE(list.viewport()->rect().contains(last.center()));
    const QImage shot = list.viewport()->grab().toImage();
    // A point three pixels in from the right edge lies past the text, so it shows the line's
    // background. The last line is green (0x00FF00); the one above it, 0xFF0000, is blue. Points
    // are scaled by the device pixel ratio to index the grabbed image.
    const QPoint right(list.viewport()->width() - 3, last.center().y());
    EXPECT_EQ(shot.pixelColor(right * shot.devicePixelRatio()), QColor(0, 255, 0));
    const QRect previous = list.visualRect(list.model()->index(38, 0));
    EXPECT_EQ(shot.pixelColor(QPoint(right.x(), previous.center().y()) * shot.devicePixelRatio()),
              QColor(0, 0, 255));
}
