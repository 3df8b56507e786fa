// The hyperlink: its label and underline rows in the normal and hovered colours, a
// default font when none was set, and redraws of what lies below on hover changes.
#include <gtest/gtest.h>

#include "framework/graphics/Graphics.h"
#include "framework/widgets/HyperlinkWidget.h"
#include "tests/framework/widgets/ControlTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/FakeMonoFont.h"

using namespace Orvo;
using testsupport::At;

namespace {

// A fill unlike either link colour, so every pixel the link paints can be told apart from the
// untouched screen.
constexpr uint32_t BACKGROUND = 0xFF102030;

}  // namespace

TEST(HyperlinkWidgetTest, LabelAndUnderlineRows) {
    struct Case {
        const char* what;
        bool isOver;
        int underlineSize;
        uint32_t colour;
    } cases[] = {
        {"normal, one row", false, 1, 0xFF0000FF},
        {"hovered, two rows", true, 2, 0xFFFF0000},
    };
    FakeMonoFont font(8, 10, 14);
    for (const Case& c : cases) {
        // A fresh widget for each case, so each Draw is checked on its own; no listener is needed
        // because only drawing is exercised.
        HyperlinkWidget link(3, nullptr);
        link.Resize(0, 0, 40, 20);
        link.mLabel = "ab";
        link.SetFont(&font);
        link.mTextColor = Color(0, 0, 255);
        link.mOverTextColor = Color(255, 0, 0);
        link.mUnderlineSize = c.underlineSize;
        // The hover flag picks the colour: Color(0, 0, 255) reads as 0xFF0000FF when not over, and
        // Color(255, 0, 0) as 0xFFFF0000 when over.
        link.mIsOver = c.isOver;
        MemoryImage screen;
        MakeSolid(screen, 40, 20, BACKGROUND);
        Graphics g(&screen);
        link.Draw(&g);
        // x = (40 - 16) / 2 = 12; baseline (10 + 20) / 2 - 1 = 14; underline from 17.
        const auto& calls = static_cast<FakeMonoFont*>(link.mFont)->mCalls;
        // Each Draw is expected to render the label with exactly one text call.
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls[0].x, 12) << c.what;
        EXPECT_EQ(calls[0].y, 14) << c.what;
        EXPECT_EQ(calls[0].color.ToARGB(), c.colour) << c.what;
        // Columns 12 and 27 are the first and last of the 16-pixel label span, and 11 and 28 lie
        // just outside it, so the underline must match the label's width exactly and cover rows 17
        // to 17 + underlineSize - 1 only.
        for (int row = 0; row < 20; ++row) {
            const bool underline = row >= 17 && row < 17 + c.underlineSize;
            EXPECT_EQ(At(screen, 12, row), underline ? c.colour : BACKGROUND) << c.what << " row " << row;
            EXPECT_EQ(At(screen, 27, row), underline ? c.colour : BACKGROUND) << c.what << " row " << row;
            EXPECT_EQ(At(screen, 11, row), BACKGROUND) << c.what << " row " << row;
            EXPECT_EQ(At(screen, 28, row), BACKGROUND) << c.what << " row " << row;
        }
    }
}

TEST(HyperlinkWidgetTest, MakesItsOwnFontAndRedrawsWhatLiesBelowOnHover) {
    EventRecorder events;
    HyperlinkWidget link(3, &events);
    EXPECT_TRUE(link.mHandCursor);
    // The link covers 10..69 by 10..29, and below, added first, lies under it across the whole 100
    // x 100 area.
    link.Resize(10, 10, 60, 20);
    link.mLabel = "link";
    LogWidget below("below", nullptr, 0, 0, 100, 100);
    TestManager manager;
    manager.AddWidget(&below);
    manager.AddWidget(&link);
    // Cleared so that only the hover change can mark it dirty again.
    below.mDirty = false;
    manager.MouseMove(20, 20);
    EXPECT_TRUE(below.mDirty);
    // The moved event carries link-relative coordinates: (20, 20) minus the link's origin (10,
    // 10).
    EXPECT_EQ(events.mLog, (std::vector<std::string>{"entered 3", "moved 3 10,10"}));
    below.mDirty = false;
    // Leaving the link also redraws what lies below.
    manager.MouseMove(90, 90);
    EXPECT_TRUE(below.mDirty);
    MemoryImage screen;
    MakeSolid(screen, 60, 20, BACKGROUND);
    Graphics g(&screen);
    // Drawn without SetFont, so a non-null mFont afterwards shows that the link supplied one
    // itself.
    link.Draw(&g);
    EXPECT_NE(link.mFont, nullptr);
    manager.RemoveWidget(&link);
    manager.RemoveWidget(&below);
}
