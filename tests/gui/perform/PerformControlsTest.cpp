#include "gui/perform/PerformFixture.h"

#include "gui/controls/LabeledControl.h"
#include "midi/MIDIPort.h"

#include <gtest/gtest.h>

#include <thread>

using qdk_gui::PerformControls;
using vx_test::runMessageLoopFor;

namespace
{
class PerformControlsTest : public vx_test::PerformFixture
{
protected:
    juce::StringArray menu_texts (PerformControls& p, int index)
    {
        juce::StringArray texts;
        const auto menu = p.build_control_menu (index);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (!it.getItem().isSeparator)
                texts.add (it.getItem().text);
        return texts;
    }

    qdk_midi::MIDIPort& surface() { return *processor->get_port (qdk_midi::MIDIProcessor::control_surface_port); }
};
} // namespace

TEST_F (PerformControlsTest, InitBuildsNamedControlsOverTheirRange)
{
    struct Case
    {
        bool bipolar;
        double lo, hi;
    };
    for (const auto& c : {Case{false, 0, 127}, Case{true, -64, 63}})
    {
        auto& p = make_perform ("Perform", 16, c.bipolar);
        ASSERT_EQ (p.get_control_count(), 16);
        for (int i = 0; i < 16; ++i)
        {
            auto* s = p.get_slider (i);
            EXPECT_EQ (s->getName(), "Perform " + juce::String (i + 1));
            EXPECT_EQ (s->getMinimum(), c.lo);
            EXPECT_EQ (s->getMaximum(), c.hi);
            EXPECT_EQ (s->getValue(), 0.0);
            EXPECT_NE (dynamic_cast<qdk_gui::LabelSlider*> (p.get_control (i)), nullptr);
            EXPECT_EQ (param ("/custom/" + juce::String (i + 1)).control, s) << "its parameter shows it";
        }
    }
}

TEST_F (PerformControlsTest, RangePercentsLimitTheControlAndAlwaysLeaveItARange)
{
    struct Case
    {
        bool two_state; // the 0..1 toggle, else the 0..127 level slider
        int lo_percent, hi_percent;
        double lo, hi;
    };
    const Case cases[] = {
        {false, 20, 80, 25, 101},    {false, 0, 100, 0, 127},  {false, 50, 50, 63, 64}, // both marks together: one step
        {false, 100, 100, 126, 127}, {false, 80, 20, 25, 101},                          // marks the wrong way round
        {false, -10, 150, 0, 127}, // marks outside the source's range
        {true, 0, 60, 0, 1},       // a two-state source under 100 %
        {true, 40, 99, 0, 1},        {true, 100, 100, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.lo_percent) + ".." + juce::String (c.hi_percent) +
                      (c.two_state ? " two-state" : ""));
        auto& p = make_perform();
        p.set_range_percent (2, c.lo_percent, c.hi_percent);
        ASSERT_TRUE (p.assign_control (2, c.two_state ? (juce::Component*) &sources->toggle : &sources->level));
        EXPECT_EQ (p.get_slider (2)->getMinimum(), c.lo);
        EXPECT_EQ (p.get_slider (2)->getMaximum(), c.hi);
        EXPECT_LE (p.get_min_percent (2), p.get_max_percent (2));
    }

    // Both Range thumbs dragged together on a continuous control.
    auto& p = make_perform();
    ASSERT_TRUE (p.assign_control (4, &sources->level));
    auto* range = p.range_sliders[4];
    ASSERT_NE (range, nullptr);
    range->setMinAndMaxValues (30, 30, juce::dontSendNotification);
    p.sliderDragEnded (range);
    EXPECT_EQ (p.get_slider (4)->getMinimum(), 38.0);
    EXPECT_EQ (p.get_slider (4)->getMaximum(), 39.0);
}

TEST_F (PerformControlsTest, EveryMoveReachesTheInstrumentExactlyOnce)
{
    auto& p = make_perform();
    ASSERT_TRUE (p.assign_control (2, &sources->level));
    EXPECT_EQ (param ("/custom/3").target, &param ("/amp/level"));
    runMessageLoopFor (50);
    clear_sent();

    // A move of the perform control: sent once through "/custom/3", the source follows silently.
    p.get_slider (2)->setValue (40, juce::sendNotificationSync);
    runMessageLoopFor (50);
    EXPECT_EQ (sent(), bytes ({0xB0, 21, 40}));
    EXPECT_EQ (sources->level.getValue(), 40.0);
    EXPECT_EQ (param ("/amp/level").get_value(), 40);

    // A move of the source: its panel sends it once, the perform control follows without sending.
    clear_sent();
    sources->level.setValue (70, juce::sendNotificationSync);
    runMessageLoopFor (50);
    EXPECT_EQ (sent(), bytes ({0xB0, 21, 70}));
    EXPECT_EQ (p.get_slider (2)->getValue(), 70.0);

    // Back to the value the control last sent: the source holds 70, so it must go out.
    clear_sent();
    p.get_slider (2)->setValue (40, juce::sendNotificationSync);
    runMessageLoopFor (50);
    EXPECT_EQ (sent(), bytes ({0xB0, 21, 40}));

    // Whatever sets "/custom/3" (a learned controller) drives the source.
    clear_sent();
    param ("/custom/3").set_val (55, true);
    runMessageLoopFor (50);
    EXPECT_EQ (sent(), bytes ({0xB0, 21, 55}));
}

TEST_F (PerformControlsTest, ComboSourceFollowsInvertedAndSendsOnlyItsOwnValue)
{
    struct Case
    {
        bool inverted;
        double shown;
    };
    for (const auto& c : {Case{false, 1}, Case{true, 3}})
    {
        auto& p = make_perform();
        sources->list.setSelectedItemIndex (0, juce::sendNotificationSync);
        ASSERT_TRUE (p.assign_control (0, &sources->list));
        p.set_invert (0, c.inverted);
        runMessageLoopFor (50);
        clear_sent();

        sources->list.setSelectedItemIndex (1, juce::sendNotificationSync);
        runMessageLoopFor (50);
        EXPECT_EQ (p.get_slider (0)->getValue(), c.shown);
        EXPECT_EQ (sent(), bytes ({0xB0, 6, 1})) << "the list's own item, once, inverted or not";
        EXPECT_FALSE (param ("/amp/pan").names.performance_change.load()) << "the marker is cleared again";

        // From the control to the list.
        clear_sent();
        p.get_slider (0)->setValue (4, juce::sendNotificationSync);
        runMessageLoopFor (50);
        const int item = c.inverted ? 0 : 4;
        EXPECT_EQ (sources->list.getSelectedItemIndex(), item);
        EXPECT_EQ (sent(), bytes ({0xB0, 6, item}));
        EXPECT_FALSE (param ("/amp/pan").names.performance_change.load());
        p.clear_control (0);
    }
}

// A list source that waits to take its items in until used is driven as a filled one: the
// control selects the list's item (inverted from its own count) and the list sends it.
TEST_F (PerformControlsTest, AListSourceWaitingForItsItemsFollowsTheControl)
{
    for (const bool inverted : {false, true})
    {
        sources->list.fill_when_used = true;
        sources->list.set_items (1, 5, {"a", "b", "c", "d", "e"}, {});
        ASSERT_TRUE (sources->list.is_fill_pending());
        auto& p = make_perform();
        ASSERT_TRUE (p.assign_control (0, &sources->list));
        p.set_invert (0, inverted);
        runMessageLoopFor (50);
        clear_sent();

        p.get_slider (0)->setValue (3, juce::sendNotificationSync);
        runMessageLoopFor (50);
        const int item = inverted ? 1 : 3;
        EXPECT_EQ (sources->list.getSelectedItemIndex(), item) << inverted;
        EXPECT_EQ (sources->list.getText(), juce::String::charToString ((juce::juce_wchar) ('a' + item))) << inverted;
        EXPECT_EQ (sent(), bytes ({0xB0, 6, item})) << inverted;
        p.clear_control (0);
    }
}

TEST_F (PerformControlsTest, ClearingLeavesTheSourceAsItIsAndUnhooked)
{
    auto& p = make_perform();
    sources->level.setValue (90, juce::sendNotificationSync);
    sources->list.setSelectedItemIndex (3, juce::sendNotificationSync);
    ASSERT_TRUE (p.assign_control (1, &sources->level));
    ASSERT_TRUE (p.assign_control (2, &sources->list));
    p.set_range_percent (1, 10, 20);
    runMessageLoopFor (50);
    clear_sent();

    EXPECT_TRUE (p.clear_control (1));
    EXPECT_TRUE (p.clear_control (2));
    EXPECT_FALSE (p.clear_control (2)) << "no source left";
    EXPECT_FALSE (p.clear_control (16));
    runMessageLoopFor (50);

    EXPECT_EQ (sources->level.getValue(), 90.0) << "the source keeps its value, not an empty holder's 0";
    EXPECT_EQ (sources->list.getSelectedItemIndex(), 3);
    EXPECT_TRUE (sent().empty()) << "clearing sends nothing";
    EXPECT_EQ (p.get_min_percent (1), 0);
    EXPECT_EQ (p.get_max_percent (1), 100);
    EXPECT_EQ (param ("/custom/2").target, nullptr);
    EXPECT_EQ (param ("/custom/2").names.display_name, "Custom 2");

    // The control no longer moves the source, nor the source the control.
    p.get_slider (1)->setValue (5, juce::sendNotificationSync);
    EXPECT_EQ (sources->level.getValue(), 90.0);
    sources->list.setSelectedItemIndex (4, juce::sendNotificationSync);
    EXPECT_EQ (p.get_slider (2)->getValue(), 0.0);

    // A list still heard by a deleted panel would reach freed memory here.
    ASSERT_TRUE (p.assign_control (3, &sources->list));
    perform.reset();
    sources->list.setSelectedItemIndex (1, juce::sendNotificationSync);

    // Nor may the parameters' refresh reach the controls of a deleted panel.
    EXPECT_EQ (param ("/custom/1").control, nullptr);
    param ("/custom/1").set_val (3, true);
    params->refresh_controls (false);
}

TEST_F (PerformControlsTest, SlotsStoreRecallStoreToAndInit)
{
    auto& p = make_perform ("Perform", 4);
    for (int i = 0; i < 4; ++i)
        p.get_slider (i)->setValue (10 * (i + 1), juce::dontSendNotification);
    p.store_bank (-1);
    EXPECT_EQ (app.auto_saves, juce::StringArray ({"-1 0 1 0"}));

    for (int i = 0; i < 4; ++i)
        p.get_slider (i)->setValue (0, juce::dontSendNotification);
    p.bank_selector.setSelectedItemIndex (1, juce::sendNotificationSync);
    p.bank_selector.setSelectedItemIndex (0, juce::sendNotificationSync);
    runMessageLoopFor (50);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (p.get_slider (i)->getValue(), 10.0 * (i + 1));

    // Store To "5": slot index 4, made current, the button off, nothing recalled.
    p.get_slider (0)->setValue (99, juce::dontSendNotification);
    p.store_to_button.setToggleState (true, juce::sendNotificationSync);
    p.bank_selector.setSelectedItemIndex (4, juce::sendNotificationSync);
    runMessageLoopFor (50);
    EXPECT_EQ (p.get_bank_value (4, 0), 99);
    EXPECT_EQ (p.get_current_bank(), 4);
    EXPECT_FALSE (p.store_to_button.getToggleState());
    EXPECT_FALSE (p.store_to_armed);
    EXPECT_EQ (p.get_slider (1)->getValue(), 20.0) << "nothing recalled";

    p.init_values();
    runMessageLoopFor (50);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (p.get_slider (i)->getValue(), 0.0);
        EXPECT_EQ (p.get_bank_value (4, i), 0);
    }
}

TEST_F (PerformControlsTest, NothingIsRecalledAtConstructionOverARestoredState)
{
    auto& p = make_perform();
    ASSERT_TRUE (p.assign_control (0, &sources->level));
    p.set_bank_value (0, 0, 5);
    juce::XmlElement state ("perform_controls");
    p.write (state);

    sources->level.setValue (80, juce::sendNotificationSync);
    auto& fresh = make_perform();
    fresh.read (state);
    runMessageLoopFor (50);
    clear_sent();
    runMessageLoopFor (100);
    EXPECT_EQ (fresh.get_slider (0)->getValue(), 80.0) << "slot 0 (5) must not be recalled over the source";
    EXPECT_EQ (sources->level.getValue(), 80.0);
    EXPECT_TRUE (sent().empty());
}

TEST_F (PerformControlsTest, MorphBlendsBetweenSlots)
{
    struct Case
    {
        int amount;
        bool force;
        std::array<int, 4> expected; // -1: untouched
    };
    // Slot 0: 10, 100, 50, 0; slot 1: 20, 0, 50, 126. Control 3 is excluded.
    const std::array<int, 4> a{10, 100, 50, 0}, b{20, 0, 50, 126};
    for (const auto& c : {Case{0, false, {10, 100, -1, -1}}, Case{127, false, {20, 0, -1, -1}},
                          Case{64, false, {15, 50, -1, -1}}, Case{127, true, {20, 0, 50, -1}}})
    {
        auto& p = make_perform ("Perform", 4);
        for (int i = 0; i < 4; ++i)
        {
            p.set_bank_value (0, i, a[(size_t) i]);
            p.set_bank_value (1, i, b[(size_t) i]);
            p.get_slider (i)->setValue (7, juce::dontSendNotification);
        }
        p.set_excluded (3, true);
        p.morph_banks (0, 1, c.amount, c.force);
        runMessageLoopFor (50);
        for (int i = 0; i < 4; ++i)
        {
            const int want = c.expected[(size_t) i] == -1 ? 7 : c.expected[(size_t) i];
            EXPECT_EQ (p.get_slider (i)->getValue(), want) << "amount " << c.amount << ", control " << i;
        }
    }
}

TEST_F (PerformControlsTest, MapThenClickAssignsAndOtherClicksClear)
{
    auto& p = make_perform();
    p.map_buttons[2]->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (p.mapping_active);
    EXPECT_EQ (p.mapping_index, 2);

    EXPECT_TRUE (p.control_selected (&sources->cutoff, (qdk_app::Mapping_Interface::MappingMode) 0, 0, 0));
    EXPECT_EQ (p.get_source (2), &sources->cutoff);
    EXPECT_FALSE (p.map_buttons[2]->getToggleState());
    EXPECT_EQ (p.mapping_index, -1);
    EXPECT_EQ (app.auto_state_saves, 1);

    // A click on something that cannot be a source clears the control.
    p.map_buttons[2]->setToggleState (true, juce::sendNotificationSync);
    p.control_selected (&sources->text, (qdk_app::Mapping_Interface::MappingMode) 0, 0, 0);
    EXPECT_EQ (p.get_source (2), nullptr);

    // Shift-click on Map 2 clears control 2.
    ASSERT_TRUE (p.assign_control (1, &sources->level));
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::shiftModifier;
    p.map_buttons[1]->setToggleState (true, juce::sendNotificationSync);
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_EQ (p.get_source (1), nullptr);
    EXPECT_FALSE (p.map_buttons[1]->getToggleState());
}

TEST_F (PerformControlsTest, StoredBlockRoundTrip)
{
    auto& p = make_perform();
    ASSERT_TRUE (p.assign_control (0, &sources->level));
    ASSERT_TRUE (p.assign_control (3, &sources->cutoff));
    p.set_range_percent (3, 20, 80);
    ASSERT_TRUE (p.assign_control (3, &sources->cutoff));
    p.set_bank_value (2, 5, 300);
    p.set_bank_value (15, 15, -5);

    juce::XmlElement state ("perform_controls");
    p.write (state);
    auto* controls = state.getChildByName ("Perform")->getChildByName ("Controls");
    ASSERT_NE (controls, nullptr);
    EXPECT_EQ (controls->getIntAttribute ("id_3"), index_of ("/filter/cutoff"));
    EXPECT_EQ (controls->getIntAttribute ("min_3"), 20);
    EXPECT_EQ (controls->getIntAttribute ("max_3"), 80);
    EXPECT_EQ (state.getChildByName ("Perform")->getChildByName ("Banks")->getNumAttributes(), 2);

    auto& back = make_perform();
    back.read (state);
    EXPECT_EQ (back.get_source (0), &sources->level);
    EXPECT_EQ (back.get_source (3), &sources->cutoff);
    EXPECT_EQ (back.get_min_percent (3), 20);
    EXPECT_EQ (back.get_max_percent (3), 80);
    EXPECT_EQ (back.get_bank_value (2, 5), 300);
    EXPECT_EQ (back.get_bank_value (15, 15), -5);

    // No "id_3": control 3 is cleared; "id_0" without min and max: the lowest step of the range;
    // min above max: the marks are put in order.
    juce::XmlElement edited (state);
    auto* c = edited.getChildByName ("Perform")->getChildByName ("Controls");
    c->removeAttribute ("id_3");
    c->removeAttribute ("min_0");
    c->removeAttribute ("max_0");
    c->setAttribute ("id_5", index_of ("/amp/level"));
    c->setAttribute ("min_5", 80);
    c->setAttribute ("max_5", 20);
    back.read (edited);
    EXPECT_EQ (back.get_source (3), nullptr);
    EXPECT_EQ (back.get_max_percent (3), 100);
    EXPECT_EQ (back.get_slider (0)->getMinimum(), 0.0);
    EXPECT_EQ (back.get_slider (0)->getMaximum(), 1.0);
    EXPECT_EQ (back.get_min_percent (5), 20);
    EXPECT_EQ (back.get_max_percent (5), 80);
    EXPECT_EQ (back.get_slider (5)->getMinimum(), 25.0);
    EXPECT_EQ (back.get_slider (5)->getMaximum(), 101.0);

    // Without sources: an empty "Controls" and only non-zero values.
    auto& empty = make_perform();
    juce::XmlElement bare ("perform_controls");
    empty.write (bare);
    EXPECT_EQ (bare.getChildByName ("Perform")->getChildByName ("Controls")->getNumAttributes(), 0);
    EXPECT_EQ (bare.getChildByName ("Perform")->getChildByName ("Banks")->getNumAttributes(), 0);
}

TEST_F (PerformControlsTest, MenuOffersClearAssignAndLearn)
{
    auto& p = make_perform();
    EXPECT_EQ (menu_texts (p, 0), juce::StringArray ({"Assign", "MIDI Learn"}));
    ASSERT_TRUE (p.assign_control (0, &sources->level));
    EXPECT_EQ (menu_texts (p, 0), juce::StringArray ({"Clear", "Assign", "MIDI Learn"}));

    // "Assign" takes the parameter's bound control.
    p.perform_menu_result (1, PerformControls::menu_assign_first + index_of ("/filter/cutoff"));
    EXPECT_EQ (p.get_source (1), &sources->cutoff);
    p.perform_menu_result (0, PerformControls::menu_clear);
    EXPECT_EQ (p.get_source (0), nullptr);

    {
        vx_test::ScopedLayout tablet (true, false);
        auto& touch = make_perform();
        EXPECT_EQ (menu_texts (touch, 0), juce::StringArray ({"Assign"})) << "no learn items on touch layouts";
        auto& page = make_perform ("V-Macro", 2, false, {"/amp/level", "/lfo/rate"});
        EXPECT_EQ (menu_texts (page, 0), juce::StringArray()) << "plain sliders have no Assign";
    }
}

TEST_F (PerformControlsTest, ALearnedControllerDrivesTheSourceAndAGonePanelLearnsNothing)
{
    auto& p = make_perform();
    ASSERT_TRUE (p.assign_control (1, &sources->level));
    p.perform_menu_result (1, PerformControls::menu_learn);

    std::thread input ([this] { surface().offer_to_learn (30); });
    input.join();
    runMessageLoopFor (50);
    EXPECT_EQ (surface().get_mapped_index (p.get_slider (1)), 30);
    EXPECT_EQ (surface().get_param_at (30), &param ("/custom/2"));
    ASSERT_EQ (menu_texts (p, 1).size(), 3);
    EXPECT_TRUE (menu_texts (p, 1)[2].startsWith ("Unmap "));

    p.perform_menu_result (1, PerformControls::menu_unmap);
    EXPECT_EQ (surface().get_param_at (30), nullptr);

    // A learn pending when the panel goes binds nothing.
    p.perform_menu_result (4, PerformControls::menu_learn);
    auto* gone = p.get_slider (4);
    perform.reset();
    std::thread late ([this] { surface().offer_to_learn (31); });
    late.join();
    runMessageLoopFor (50);
    EXPECT_EQ (surface().get_mapped_index (gone), -1);
    EXPECT_EQ (surface().get_param_at (31), nullptr);
}

TEST_F (PerformControlsTest, LearnButtonsShowTheBinding)
{
    vx_test::ScopedLayout tablet (true, false);
    auto& p = make_perform();
    ASSERT_EQ (p.learn_buttons.size(), 16);

    p.learn_buttons[1]->setToggleState (true, juce::sendNotificationSync);
    std::thread input ([this] { surface().offer_to_learn (40); });
    input.join();
    runMessageLoopFor (50);
    EXPECT_FALSE (p.learn_buttons[1]->getToggleState()) << "the button turns itself off";

    struct Case
    {
        int button;
        juce::Colour colour, text;
        bool tooltip;
    };
    for (const auto& c : {Case{1, juce::Colour (0xff808080), juce::Colour (0xff000000), true},
                          Case{2, juce::Colour (0xff333333), juce::Colour (0xffffffff), false}})
    {
        auto* b = p.learn_buttons[c.button];
        EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId).getRed(), c.colour.getRed()) << c.button;
        EXPECT_EQ (b->findColour (juce::TextButton::textColourOffId), c.text);
        EXPECT_EQ (b->getTooltip().isNotEmpty(), c.tooltip);
    }

    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::shiftModifier;
    p.learn_buttons[1]->setToggleState (true, juce::sendNotificationSync);
    juce::ModifierKeys::currentModifiers = {};
    runMessageLoopFor (50);
    EXPECT_EQ (surface().get_mapped_index (p.get_slider (1)), -1);
    EXPECT_FALSE (p.learn_buttons[1]->getToggleState());
}

TEST_F (PerformControlsTest, SelectionAndPhoneStripsChooseWhatIsShown)
{
    auto& p = make_perform();
    p.set_side_panel_mode (false, true);
    p.control_selected (p.get_slider (0), (qdk_app::Mapping_Interface::MappingMode) 3, 1, 0);
    p.control_selected (p.get_slider (3), (qdk_app::Mapping_Interface::MappingMode) 3, 1, 0);
    p.resized();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (p.get_control (i)->isVisible(), i == 0 || i == 3) << i;
    p.set_select_mode (true);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE (p.get_control (i)->isVisible()) << i;

    vx_test::ScopedLayout phone (false, true);
    auto& strips = make_perform();
    strips.set_side_panel_mode (true, false);
    strips.resized();
    const int upper_y = strips.map_buttons[0]->getY();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (strips.map_buttons[i]->isVisible(), i < 8) << i;
        EXPECT_FALSE (strips.get_control (i)->isVisible());
    }
    EXPECT_EQ (strips.map_buttons[3]->getY(), upper_y);
    EXPECT_GT (strips.map_buttons[4]->getY(), upper_y);
    EXPECT_EQ (strips.map_buttons[4]->getButtonText(), "M5");
    EXPECT_EQ (strips.map_view_button->getButtonText(), "1 - 8");

    strips.map_view_button->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (strips.map_view_button->getButtonText(), "9 - 16");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (strips.map_buttons[i]->isVisible(), i >= 8) << i;
    EXPECT_EQ (strips.source_labels[8]->getText(), "[None]");
}

// On the page each control is a bar slider over a visible track, and the captions share one size at
// which no word is wider than its column: "Wavescan" never breaks into "Wa" and "vescan".
TEST_F (PerformControlsTest, PageColumnsShowATrackAndCaptionsBreakOnlyBetweenWords)
{
    auto& p = make_perform();
    p.set_side_panel_mode (false, true);
    p.setSize (1200, 200); // columns of 75 pixels
    p.set_labels ({"Osc1 Wavescan", "Cut", "Env Attack"});

    auto* first = dynamic_cast<qdk_gui::MySlider*> (p.get_slider (0));
    ASSERT_NE (first, nullptr);
    ASSERT_NE (first->name_label, nullptr);
    const int size = first->get_name_label_font_height();
    EXPECT_LT (size, PerformControls::Sizes::font_other);
    EXPECT_GE (size, PerformControls::Sizes::font_smallest);
    for (int i = 0; i < 3; ++i)
    {
        auto* s = dynamic_cast<qdk_gui::MySlider*> (p.get_slider (i));
        auto& label = *s->name_label;
        EXPECT_EQ (s->get_name_label_font_height(), size) << "one size for the strip";
        const auto font = label.getLookAndFeel().getLabelFont (label);
        const auto width = (float) label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth();
        for (const auto& word : juce::StringArray::fromTokens (label.getText(), " ", ""))
            EXPECT_LE (font.getStringWidthFloat (word), width) << word.toStdString();
    }

    // A wider strip takes a larger size again.
    p.setSize (2400, 200);
    EXPECT_GT (first->get_name_label_font_height(), size);

    // The track: a column at its lowest value is not the page's black.
    juce::Image image (juce::Image::ARGB, p.getWidth(), p.getHeight(), true);
    juce::Graphics g (image);
    p.paintEntireComponent (g, false);
    const auto column = p.get_control (5)->getBounds();
    EXPECT_EQ (p.get_slider (5)->getValue(), 0.0);
    EXPECT_EQ (image.getPixelAt (column.getCentreX(), column.getBottom() - 10).getARGB(),
               PerformControls::Sizes::track_colour);
}

// On a touch screen the strip's one caption size has a readable floor. A caption whose words cannot
// fit its column at that floor shows the shorter caption its source has on its own panel, and the
// strip's size is fitted to that; the desktop goes smaller instead and keeps the full names.
TEST_F (PerformControlsTest, TouchCaptionsKeepAReadableSizeAndTakeTheSourcesShortCaption)
{
    sources->cutoff.show_name_label (true);
    sources->cutoff.name_label->setText ("Cut", juce::dontSendNotification);
    sources->level.show_name_label (true);
    sources->level.name_label->setText ("Lvl", juce::dontSendNotification);
    const auto full = param ("/filter/cutoff").names.display_name;
    ASSERT_GT (full.length(), 3);

    for (const bool tablet : {false, true})
    {
        SCOPED_TRACE (tablet ? "tablet" : "desktop");
        vx_test::ScopedLayout layout (tablet, false);
        auto& p = make_perform();
        p.set_side_panel_mode (false, true);
        p.setSize (560, 200); // columns of 35 pixels
        ASSERT_TRUE (p.assign_control (0, &sources->cutoff));
        ASSERT_TRUE (p.assign_control (1, &sources->level));

        auto& label = *dynamic_cast<qdk_gui::MySlider*> (p.get_slider (0))->name_label;
        const auto font = label.getLookAndFeel().getLabelFont (label);
        const auto width = (float) label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth();
        const int size = dynamic_cast<qdk_gui::MySlider*> (p.get_slider (0))->get_name_label_font_height();
        const int other = dynamic_cast<qdk_gui::MySlider*> (p.get_slider (1))->get_name_label_font_height();
        EXPECT_EQ (label.getText(), full) << "the control keeps its full name";
        EXPECT_EQ (label.getMinimumHorizontalScale(), 1.0f) << "never squeezed";

        bool full_fits = true;
        for (const auto& word : juce::StringArray::fromTokens (full, " ", ""))
            full_fits = full_fits && font.withHeight (12.0f).getStringWidthFloat (word) <= width;
        ASSERT_FALSE (full_fits) << "the case needs a name too wide for its column";

        if (tablet)
        {
            EXPECT_GE (size, PerformControls::Sizes::font_touch_floor);
            EXPECT_EQ (other, size) << "one size for the strip";
            EXPECT_EQ (label.name, "Cut") << "the short caption is what the look-and-feel draws";
            EXPECT_LE (font.getStringWidthFloat ("Cut"), width);
        }
        else
        {
            EXPECT_GE (juce::jmin (size, other), PerformControls::Sizes::font_smallest);
            EXPECT_TRUE (label.name.isEmpty());
        }
    }

    // Cleared, the control has no short caption left.
    vx_test::ScopedLayout layout (true, false);
    auto& p = make_perform();
    p.set_side_panel_mode (false, true);
    p.setSize (560, 200);
    ASSERT_TRUE (p.assign_control (0, &sources->cutoff));
    ASSERT_TRUE (p.clear_control (0));
    EXPECT_TRUE (dynamic_cast<qdk_gui::MySlider*> (p.get_slider (0))->name_label->name.isEmpty());
}

// On the page the Range thumbs start under their control's caption: at the top of their travel
// they never cover its text, on the desktop or on a tablet, whether the caption takes one line or
// breaks onto two.
TEST_F (PerformControlsTest, RangeThumbsStayUnderTheCaptionsText)
{
    for (const bool tablet : {false, true})
    {
        SCOPED_TRACE (tablet ? "tablet" : "desktop");
        vx_test::ScopedLayout layout (tablet, false);
        auto& p = make_perform();
        p.set_side_panel_mode (false, true);
        p.setSize (1024, 300); // columns of 64 pixels
        ASSERT_TRUE (p.assign_control (0, &sources->cutoff));
        ASSERT_TRUE (p.assign_control (1, &sources->level));
        p.show_range (true);
        p.resized();

        for (const int i : {0, 1})
        {
            auto* range = p.range_sliders[i];
            ASSERT_NE (range, nullptr);
            ASSERT_TRUE (range->isVisible());
            auto& label = *dynamic_cast<qdk_gui::MySlider*> (p.get_slider (i))->name_label;

            // The caption's lowest row of text, painted on its own.
            juce::Image image (juce::Image::ARGB, label.getWidth(), label.getHeight(), true);
            {
                juce::Graphics g (image);
                label.paintEntireComponent (g, false);
            }
            int lowest = -1;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth() && lowest < y; ++x)
                    if (image.getPixelAt (x, y).getAlpha() > 0x40)
                        lowest = y;
            ASSERT_GE (lowest, 0) << "the caption draws no text";
            const int text_bottom = p.getLocalPoint (&label, juce::Point<int> (0, lowest)).y;
            EXPECT_GT (range->getY(), text_bottom) << label.getText() << " in " << label.getWidth() << " px";
            EXPECT_EQ (range->getBottom(), p.get_control (i)->getBottom());
        }
    }
}
