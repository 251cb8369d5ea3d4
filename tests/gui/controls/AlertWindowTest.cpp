/*
 * Checks where an alert window is put on the screen and how its styled fields behave. The
 * placement is a function of the area, the window's size and the tablet flag, so it is tested with
 * plain numbers and no window. A real window then gets text fields and a combo box, is sized and
 * placed, and its position is compared with what the same function returns.
 */
#include "ControlTestSupport.h"

#include "gui/controls/VoxarelleDynamicAlertWindow.h"

#include <gtest/gtest.h>

namespace
{
using qdk_app::VoxarelleDynamicAlertWindow;

TEST (AlertPlacement, CentredRaisedAndKeptInTheUserArea)
{
    // First row: (1040 - 300) / 2 = 370, raised by 60 to 310. On a tablet the window goes to y 50
    // instead, but in the last row the area starts at 100, so it stays at 100.
    const struct
    {
        juce::Rectangle<int> area;
        int h;
        bool tablet;
        int centred_y, y;
    } cases[] = {
        {{0, 0, 1920, 1040}, 300, false, 370, 310},
        {{0, 0, 1920, 1040}, 300, true, 370, 50},
        {{0, 0, 1920, 300}, 200, false, 50, 20}, // near the top: raised by 30 only
        // A short area: the arithmetic gives -80, the window stays at the area's top.
        {{0, 0, 1920, 200}, 300, false, -50, 0},
        {{0, 100, 1920, 200}, 100, true, 150, 100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString() + " " + juce::String (c.h));
        const auto p = VoxarelleDynamicAlertWindow::placement (c.area, 400, c.h, c.tablet);
        EXPECT_EQ (p.x, c.area.getCentreX() - 200);
        EXPECT_EQ (p.centred_y, c.centred_y);
        EXPECT_EQ (p.y, c.y);
    }
}

TEST (AlertWindow, StyledFieldsAndFocus)
{
    VoxarelleDynamicAlertWindow window ("Store", "Name");
    // The text is three bytes but two characters. The literal is split because an "a" directly
    // after \xa9 would be read as another hex digit.
    auto* first = window.add_styled_text_editor ("first",
                                                 juce::String::fromUTF8 ("\xc3\xa9"
                                                                         "a"),
                                                 16, 18, false);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getCaretPosition(), 2) << "characters, not bytes";
    EXPECT_EQ (first->findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xff000000u);
    EXPECT_EQ (first->findColour (juce::TextEditor::textColourId).getARGB(), 0xffffffffu);
    EXPECT_EQ (first->findColour (juce::CaretComponent::caretColourId).getARGB(), 0xffffffffu);
    EXPECT_EQ (first->getFont().getHeight(), 18.0f);
    first->setText ("12345678901234567890", false);
    // With everything selected the 26 letters replace the old text, and the limit of 16 given
    // above cuts them off.
    first->selectAll();
    first->insertTextAtCaret ("abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ (first->getText().length(), 16);

    auto* second = window.add_styled_text_editor ("second", {}, -1, -1, true);
    auto* third = window.add_styled_text_editor ("third", {}, -1, -1, true);
    EXPECT_EQ (second->getCaretPosition(), 0);
    EXPECT_EQ (window.focus_editor, third) << "the later field with focus wins";

    window.add_styled_combo_box ("kind", {"A", "B"}, "Kind");
    ASSERT_NE (window.getComboBoxComponent ("kind"), nullptr);
    EXPECT_EQ (window.getComboBoxComponent ("kind")->findColour (0x1000100).getARGB(), 0xff505050u);

    // The size comes first because the placement depends on it.
    window.setSize (400, 300);
    window.place_and_focus();
    // The field that takes the focus is put first in the order; the others keep 0, which means no
    // explicit order.
    EXPECT_EQ (third->getExplicitFocusOrder(), 1);
    EXPECT_EQ (first->getExplicitFocusOrder(), 0);
    // Without a display there is no user area to compare with, so the position is not checked.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        const auto p = VoxarelleDynamicAlertWindow::placement (display->userArea, 400, 300, false);
        EXPECT_EQ (window.getPosition(), juce::Point<int> (p.x, p.y));
    }
}
} // namespace
