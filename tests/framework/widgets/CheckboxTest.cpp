// The check box: toggling per press with its notifications, the silent setter, and its
// three looks read back from the pixels.
#include <gtest/gtest.h>

#include "framework/graphics/Graphics.h"
#include "framework/widgets/Checkbox.h"
#include "tests/framework/widgets/ControlTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace Orvo;
using testsupport::At;

namespace {

// The fill each screen starts with; '.' in the rows marks pixels the box did not touch.
constexpr uint32_t BACKGROUND = 0xFF102030;
constexpr uint32_t RED = 0xFFFF0000;
constexpr uint32_t GREEN = 0xFF00FF00;

// Turns each pixel row into letters, so a 6 x 6 look is compared whole. Any colour outside the map
// shows as '?'.
std::vector<std::string> Rows(MemoryImage& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.mHeight; ++y) {
        std::string row;
        for (int x = 0; x < image.mWidth; ++x) {
            switch (At(image, x, y)) {
            case BACKGROUND: row += '.'; break;
            case 0xFFFFFFFF: row += 'W'; break;
            case 0xFF505050: row += 'g'; break;
            case 0xFFFEFE00: row += 'Y'; break;  // lines keep 255/256 of a channel
            case RED: row += 'R'; break;
            case GREEN: row += 'G'; break;
            default: row += '?'; break;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// Each press flips the box. That includes the second press of a double click and the press with
// count -1, so three presses give on, off, on and end checked.
TEST(CheckboxTest, EveryPressTogglesAndTellsTheListener) {
    EventRecorder events;
    Checkbox box(nullptr, nullptr, 9, &events);
    TestManager manager;
    box.Resize(0, 0, 10, 10);
    manager.AddWidget(&box);
    manager.MouseDown(5, 5, 1);
    manager.MouseUp(5, 5, 1);
    manager.MouseDown(5, 5, 2);  // the second press of a double click
    manager.MouseUp(5, 5, 2);
    manager.MouseDown(5, 5, -1);
    manager.MouseUp(5, 5, -1);
    EXPECT_EQ(events.mLog, (std::vector<std::string>{"checkbox 9 on", "checkbox 9 off", "checkbox 9 on"}));
    EXPECT_TRUE(box.IsChecked());
    EXPECT_TRUE(box.mHandCursor);
}

// SetChecked with false changes the state and marks the box dirty but logs nothing; with true it
// notifies. With a null listener, neither the notifying setter nor a press fails, and the press
// still toggles the box back to unchecked.
TEST(CheckboxTest, SetCheckedTellsOnlyWhenAskedAndANullListenerIsSkipped) {
    EventRecorder events;
    Checkbox box(nullptr, nullptr, 2, &events);
    box.SetChecked(true, false);
    EXPECT_TRUE(box.IsChecked());
    EXPECT_TRUE(box.mDirty);
    EXPECT_TRUE(events.mLog.empty());
    box.SetChecked(false, true);
    EXPECT_EQ(events.mLog, std::vector<std::string>{"checkbox 2 off"});
    Checkbox silent(nullptr, nullptr, 3, nullptr);
    silent.SetChecked(true, true);
    silent.MouseDown(0, 0, MOUSE_BUTTON_LEFT, 1);
    EXPECT_FALSE(silent.IsChecked());
}

// The pixel looks of a 6 x 6 box. With no images, the box draws a white border and a grey inside,
// and checking it adds two yellow lines. With two images, the state picks one. A single sheet with
// rectangles picks its cell; the checked cell is columns 6..11, which is green.
TEST(CheckboxTest, Looks) {
    MemoryImage unchecked, checked, sheet;
    MakeSolid(unchecked, 6, 6, RED);
    MakeSolid(checked, 6, 6, GREEN);
    MakeBands(sheet, {RED, GREEN}, 6, 6, false);
    struct Case {
        const char* what;
        Image* uncheckedImage;
        Image* checkedImage;
        bool cells;
        bool isChecked;
        std::vector<std::string> rows;
    } cases[] = {
        {"drawn, unchecked", nullptr, nullptr, false, false,
         {"WWWWWW", "WggggW", "WggggW", "WggggW", "WggggW", "WWWWWW"}},
        // The second line runs from the right border (5, 1) to (1, 4).
        {"drawn, checked", nullptr, nullptr, false, true,
         {"WWWWWW", "WYgggY", "WgYgYW", "WgYYgW", "WYggYW", "WWWWWW"}},
        {"two images, checked", &unchecked, &checked, false, true,
         {"GGGGGG", "GGGGGG", "GGGGGG", "GGGGGG", "GGGGGG", "GGGGGG"}},
        {"two images, unchecked", &unchecked, &checked, false, false,
         {"RRRRRR", "RRRRRR", "RRRRRR", "RRRRRR", "RRRRRR", "RRRRRR"}},
        {"cells, checked", &sheet, nullptr, true, true,
         {"GGGGGG", "GGGGGG", "GGGGGG", "GGGGGG", "GGGGGG", "GGGGGG"}},
        {"one image without cells draws nothing", &unchecked, nullptr, false, true,
         {"......", "......", "......", "......", "......", "......"}},
    };
    for (const Case& c : cases) {
        Checkbox box(c.uncheckedImage, c.checkedImage, 1, nullptr);
        box.Resize(0, 0, 6, 6);
        // Both rectangles index the same sheet, which is passed as the unchecked image while the
        // checked image stays null.
        if (c.cells) {
            box.mUncheckedRect = Rect(0, 0, 6, 6);
            box.mCheckedRect = Rect(6, 0, 6, 6);
        }
        // The setter runs without notifying, since the listener is null and only the look is under
        // test.
        box.SetChecked(c.isChecked, false);
        MemoryImage screen;
        MakeSolid(screen, 6, 6, BACKGROUND);
        Graphics g(&screen);
        box.Draw(&g);
        EXPECT_EQ(Rows(screen), c.rows) << c.what;
    }
}
