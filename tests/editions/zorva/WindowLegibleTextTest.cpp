// The window on a small display: the editor scales the whole window down to fit a 1366 x 768
// screen, and its small texts (the page bar, the side panel's tabs, the section headers' buttons,
// the envelope's curve captions, the perform captions, the notes of XY pads and V-Macro columns
// that drive nothing, the "Custom" page's edit boxes) still reach the screen at a readable size,
// whole inside their boxes. The side panel's tabs keep their content inside their area, and the
// favourites list stays clear of the window's resize corner.

#include "editions/zorva/MainWindowFixture.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/LegibleText.h"
#include "gui/controls/MySlider.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "gui/main/SubPanel.h"
#include "gui/perform/CustomLayout.h"
#include "gui/perform/PerformControls.h"
#include "gui/perform/XYPad.h"
#include "support/PictureChecks.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
namespace legible = qdk_gui::legible_text;

template <typename T> std::vector<T*> shown_in (juce::Component& top, juce::Component& c)
{
    std::vector<T*> found;
    for (auto* child : c.getChildren())
    {
        if (!vx_test::shown_within (*child, top))
            continue;
        if (auto* t = dynamic_cast<T*> (child))
            found.push_back (t);
        const auto inner = shown_in<T> (top, *child);
        found.insert (found.end(), inner.begin(), inner.end());
    }
    return found;
}

/** Lays out every component again, top down, as the window does at its first layout. */
void relayout_tree (juce::Component& c)
{
    c.resized();
    for (auto* child : c.getChildren())
        relayout_tree (*child);
}

struct Screen
{
    int width, height;
};
constexpr Screen small_screen{1366, 768}, large_screen{1920, 1080};

class WindowLegibleText : public vx_test::Edition_Window_Test
{
protected:
    void TearDown() override
    {
        legible::set_smallest_scale (1.0f);
        Edition_Window_Test::TearDown();
    }

    /** The window with its side panel on the tab, laid out for a display of this size as the
        program lays it out there; the scale the editor then draws it at.
    */
    float show_on (Screen screen, juce::Button& tab)
    {
        window->show_sub_panel (true);
        tab.setToggleState (true, juce::dontSendNotification);
        window->side_panel->buttonClicked (&tab);
        const auto size = window->get_size_limits();
        // The program works the scale out at its start: full screen (3 px short of the display)
        // or the page with the side panel open, whichever is smaller.
        const float scale = legible::scale_to_fit ({0, 0, screen.width, screen.height - 3}, size);
        legible::set_smallest_scale (scale);
        window->setSize (size.x, size.y);
        relayout_tree (*window);
        vx_test::runMessageLoopFor (50);
        return scale;
    }

    juce::Rectangle<int> in_window (juce::Component& c) { return window->getLocalArea (&c, c.getLocalBounds()); }

    /** The label a combo box shows its text in (not its name label). */
    static juce::Label* text_of (juce::ComboBox& box)
    {
        auto* mine = dynamic_cast<qdk_gui::MyCombo*> (&box);
        for (auto* child : box.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child);
                label != nullptr && (mine == nullptr || label != mine->name_label.get()))
                return label;
        return nullptr;
    }

    qdk_gui::VoxarelleLookAndFeel look;
    /** The store of a window's "Custom" page, which outlives the window. */
    std::unique_ptr<qdk_midi::UserLayout> layouts;
};

// Each text the table names, wherever it shows: its font reaches the screen at least at the
// readable height, and the text stands whole inside its box (on as many lines as the box holds).
TEST_F (WindowLegibleText, SmallTextsReadWholeOnTheSmallDisplay)
{
    z->app.settings.set_flag ("has_xy", true);
    make_window();
    const float scale = show_on (small_screen, window->side_panel->xy_button);
    ASSERT_LT (scale, 0.75f);
    const float readable = legible::min_screen_height - 0.01f;

    struct Case
    {
        const char* what;
        juce::StringArray texts;
    };
    const auto perform_captions = []
    {
        juce::StringArray t;
        for (int i = 1; i <= 16; ++i)
            t.add ("Perform " + juce::String (i));
        return t;
    }();
    const std::vector<Case> buttons{
        {"page bar", {"Synth", "Macro", "Mod", "V-Macro"}},
        {"side panel tabs", {"Hide", "Settings", "XY / Performance", "Randomise / Morph", "Favourites", "Browse"}},
        {"mixer header", {"Arp", "Voice", "Ribbon/System", "Macro/Mod"}},
    };
    const std::vector<Case> captions{
        {"envelope curves", {"Attack Curve", "Decay Curve", "Rel Curve"}},
        {"perform captions", perform_captions},
    };

    const auto all_buttons = shown_in<qdk_gui::MyTextButton> (*window, *window);
    for (const auto& c : buttons)
        for (const auto& text : c.texts)
        {
            SCOPED_TRACE (juce::String (c.what) + ": " + text);
            int found = 0;
            for (auto* b : all_buttons)
            {
                if (b->getButtonText() != text || b->getWidth() == 0)
                    continue;
                ++found;
                const auto t = look.button_text_layout (*b);
                EXPECT_EQ (t.text, text);
                EXPECT_GE (t.font.getHeight() * scale, readable) << "font " << t.font.getHeight();
                EXPECT_LE (t.font.getStringWidthFloat (t.text), (float) t.area.getWidth() + 0.5f);
                EXPECT_LE (t.font.getHeight(), (float) b->getHeight());
            }
            EXPECT_GE (found, 1);
        }

    const auto all_labels = shown_in<qdk_gui::MyLabel> (*window, *window);
    for (const auto& c : captions)
        for (const auto& text : c.texts)
        {
            SCOPED_TRACE (juce::String (c.what) + ": " + text);
            int found = 0;
            for (auto* l : all_labels)
            {
                if (l->getText() != text || l->getWidth() == 0)
                    continue;
                ++found;
                const float font = l->getFont().getHeight();
                EXPECT_GE (font * scale, readable) << "font " << font;
                // What is drawn: the text, or its short name where the text does not fit.
                const auto area = l->getBorderSize().subtractedFrom (l->getLocalBounds());
                const int lines = juce::jmax (1, (int) ((float) area.getHeight() / font));
                const bool whole = legible::lines_needed (text, font, (float) area.getWidth()) <= lines;
                const auto drawn = whole ? text : l->name;
                EXPECT_LE (legible::lines_needed (drawn, font, (float) area.getWidth()), lines)
                    << "'" << drawn << "' in " << area.toString() << " at " << font;
                EXPECT_LE (font, (float) l->getHeight());
                // Squeezed onto one line rather than wrapped, the letters would read narrower than the size.
                EXPECT_GE (l->getMinimumHorizontalScale(), 1.0f);
            }
            EXPECT_GE (found, 1);
        }
}

// The side panel's tabs at both display sizes: everything a tab shows lies inside the panel's
// area under its tab row, and the panel inside the window.
TEST_F (WindowLegibleText, SidePanelTabsKeepTheirContentInsideTheirArea)
{
    z->app.settings.set_flag ("has_xy", true);
    make_window();
    auto& side = *window->side_panel;

    for (const auto screen : {small_screen, large_screen})
        for (auto* tab : {&side.settings_button, &side.xy_button, &side.favourites_button})
        {
            SCOPED_TRACE (juce::String (screen.width) + " " + tab->getButtonText());
            show_on (screen, *tab);
            const auto panel = in_window (side);
            const auto row_bottom = in_window (side.hide_button).getBottom();
            EXPECT_LE (panel.getBottom(), window->getHeight());

            int checked = 0;
            for (auto* c : shown_in<juce::Component> (*window, side))
            {
                const auto area = in_window (*c);
                if (area.isEmpty() || c->getParentComponent() == &side && c->getY() < side.hide_button.getBottom())
                    continue; // the tab row itself
                ++checked;
                EXPECT_TRUE (panel.contains (area))
                    << c->getName() << " " << area.toString() << " in " << panel.toString();
                EXPECT_GE (area.getY(), row_bottom) << c->getName() << " " << area.toString();
            }
            EXPECT_GT (checked, 10);
        }
}

// At 1920 x 1080 the window is drawn at its own size and the editor's resize corner (18 px) sits
// over the side panel's bottom-right: the favourites list's last row, with its "X", stays clear
// of it.
TEST_F (WindowLegibleText, TheFavouritesListStaysClearOfTheResizeCorner)
{
    for (const auto screen : {large_screen, small_screen})
    {
        SCOPED_TRACE (screen.width);
        const float scale = show_on (screen, window->side_panel->favourites_button);
        const int corner = (int) std::ceil (18.0f / scale);
        const juce::Rectangle<int> corner_area (window->getWidth() - corner, window->getHeight() - corner, corner,
                                                corner);
        int rows = 0;
        for (auto* b : shown_in<juce::Button> (*window, window->side_panel->favourites))
        {
            rows += b->getButtonText() == "X" ? 1 : 0;
            EXPECT_FALSE (in_window (*b).intersects (corner_area))
                << "'" << b->getButtonText() << "' " << in_window (*b).toString() << " under "
                << corner_area.toString();
        }
        EXPECT_GE (rows, 16);
    }
}
// A pad or a V-Macro column that drives nothing says so in its middle: at both display sizes the
// note reads at the readable height or more, each of its texts whole, wrapped between words inside
// the pad or the column (clear of its edges).
TEST_F (WindowLegibleText, TheNotAssignedNotesOfPadsAndVMacroColumnsReadWhole)
{
    z->app.settings.set_flag ("has_xy", true);
    z->app.settings.set_flag ("has_control_rhm", true);
    make_window();
    window->set_view (qdk_gui::MainGUI_Base::view_performance);
    const float readable = legible::min_screen_height - 0.01f;

    for (const auto screen : {small_screen, large_screen})
    {
        SCOPED_TRACE (screen.width);
        const float scale = show_on (screen, window->side_panel->xy_button);

        int pads = 0;
        for (auto* pad : shown_in<qdk_gui::XYPad> (*window, *window))
        {
            const auto said = pad->get_hint();
            if (said.isEmpty())
                continue;
            ++pads;
            const auto hint = pad->hint_layout();
            SCOPED_TRACE ("pad " + juce::String (pad->get_size()) + " " + hint.area.toString());
            EXPECT_EQ (said.size(), 2) << "with the pad's menu, the note says how to assign";
            EXPECT_EQ (hint.lines.joinIntoString (" "), said.joinIntoString (" "));
            EXPECT_GE (hint.font_height * scale, readable) << "font " << hint.font_height;
            const juce::Rectangle<int> square (pad->get_size(), pad->get_size());
            EXPECT_TRUE (pad->getLocalBounds().contains (square + pad->square_offset));
            EXPECT_TRUE (square.reduced (2).contains (hint.area));
            EXPECT_GE ((float) hint.area.getHeight(), hint.font_height * (float) hint.lines.size());
            for (const auto& line : hint.lines)
                EXPECT_LE (juce::Font (hint.font_height).getStringWidthFloat (line), (float) hint.area.getWidth())
                    << line;
        }
        EXPECT_GE (pads, 1);

        int notes = 0;
        for (auto* strip : shown_in<qdk_gui::PerformControls> (*window, *window))
        {
            if (strip->side_panel_mode)
                continue; // the side panel's strip shows no notes
            for (int i = 0; i < strip->get_control_count(); ++i)
            {
                auto& column = *strip->controls[i];
                if (!column.isVisible() || strip->is_assigned (i))
                    continue;
                notes += strip->get_instance_name() == "V-Macro" ? 1 : 0;
                const auto hint = strip->hint_of (i);
                SCOPED_TRACE (strip->get_instance_name() + " " + juce::String (i) + " in " +
                              column.getBounds().toString());
                EXPECT_EQ (hint.lines.joinIntoString (" "), qdk_gui::PerformControls::unassigned_hint);
                EXPECT_GE (hint.font_height * scale, readable) << "font " << hint.font_height;
                EXPECT_TRUE (
                    column.getBounds().reduced (qdk_gui::PerformControls::Sizes::hint_margin, 0).contains (hint.area))
                    << hint.area.toString();
                EXPECT_GE ((float) hint.area.getHeight(), hint.font_height * (float) hint.lines.size());
                for (const auto& line : hint.lines)
                    EXPECT_LE (juce::Font (hint.font_height).getStringWidthFloat (line), (float) hint.area.getWidth())
                        << line;
            }
        }
        EXPECT_GE (notes, 1) << "the V-Macro page's columns without a destination";
    }
}

// The "Custom" page's edit view: the texts of its boxes (a cell's parameter and display, the grid
// size) read at the readable height or more, whole inside their boxes, at both display sizes; a
// cell's greyed display box still reads, though plainly fainter than a live one.
TEST_F (WindowLegibleText, TheCustomPagesEditBoxesReadWholeAndGreyedOnesStillRead)
{
    layouts = std::make_unique<qdk_midi::UserLayout> (&z->app);
    custom_layouts = layouts.get();
    make_window();
    // The boxes' texts are placed and drawn by the program's look-and-feel, as its window has it.
    window->setLookAndFeel (&look);
    window->set_view (qdk_gui::MainGUI_Base::view_custom_layout);
    auto* page = dynamic_cast<qdk_gui::CustomLayout*> (window->custom_layout.get());
    ASSERT_NE (page, nullptr);
    page->toggle_edit();
    // A dial in the first cell: its display box is live, the other cells' are greyed.
    int dial = -1;
    for (int k = 1; k < page->offered.size() && dial < 0; ++k)
        if (page->offered[k]->kind == 1)
            dial = k;
    ASSERT_GT (dial, 0);
    page->parameter_choosers[0]->item_selected (nullptr, dial, page->offered_names[dial]);
    const float readable = legible::min_screen_height - 0.01f;

    for (const auto screen : {small_screen, large_screen})
    {
        SCOPED_TRACE (screen.width);
        const float scale = show_on (screen, window->side_panel->settings_button);
        ASSERT_TRUE (vx_test::shown_within (*page, *window));

        int boxes = 0;
        for (auto* box : shown_in<qdk_gui::MultiCombo> (*window, *page))
        {
            auto* text = text_of (*box);
            ASSERT_NE (text, nullptr);
            const auto shown = text->getText();
            // The parameters' names are as long as they come; the short values stand whole.
            if (box != page->parameter_choosers[1] && shown.length() > 8)
                continue;
            ++boxes;
            SCOPED_TRACE (box->getName() + " '" + shown + "' " + box->getBounds().toString());
            const auto font = look.getLabelFont (*text);
            const auto area = text->getBorderSize().subtractedFrom (text->getLocalBounds());
            EXPECT_GE (font.getHeight() * scale, readable) << "font " << font.getHeight();
            EXPECT_LE (font.getHeight(), (float) area.getHeight()) << area.toString();
            EXPECT_LE (font.getStringWidthFloat (shown), (float) area.getWidth()) << area.toString();
            EXPECT_TRUE (box->getLocalBounds().contains (text->getBounds()));
        }
        EXPECT_GE (boxes, 20);

        // Measured as the screen shows the box, drawn at the window's scale.
        const auto text_contrast = [scale] (qdk_gui::MultiCombo& box)
        {
            const auto picture = vx_test::picture_of (box, scale);
            const auto area = (text_of (box)->getBounds().toFloat() * scale).getSmallestIntegerContainer();
            return vx_test::text_contrast (picture, area, vx_test::ground_of (picture, area));
        };
        auto& live = *page->display_choosers[0];
        auto& greyed = *page->display_choosers[1];
        ASSERT_TRUE (live.isEnabled());
        ASSERT_FALSE (greyed.isEnabled());
        ASSERT_EQ (greyed.getText(), "Rotary");
        const double live_contrast = text_contrast (live), greyed_contrast = text_contrast (greyed);
        EXPECT_GE (greyed_contrast, 3.0);
        EXPECT_LT (greyed_contrast, 0.75 * live_contrast) << "live " << live_contrast;
    }
}
} // namespace
