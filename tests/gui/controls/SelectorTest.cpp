/*
 * Checks a bar that arranges buttons and other components in flex boxes, and a button that opens a
 * grid of numbers and takes its caption from the choice made there. The bar tests look at what
 * adding an entry returns and changes: which components are counted, which become children, and
 * which can be found again by text. The grid tests put the button and its hidden grid under one
 * parent, in whose coordinates the grid is placed, and follow a choice and a cancel to the owner.
 */
#include "ControlTestSupport.h"

#include "gui/controls/Selector_Base.h"

#include <gtest/gtest.h>

namespace
{
using qdk_gui::MultiCombo;
using qdk_gui::MyTextButton;
using qdk_gui::Selector_Base;
using qdk_gui::TouchSelectButton;

struct Recording_Listener : Selector_Base::Listener
{
    // Keeps captions, not pointers, so it cannot tell which of two buttons with the same caption
    // was clicked.
    void selector_button_clicked (juce::Button* b) override { clicked.add (b->getButtonText()); }
    juce::StringArray clicked;
};

std::unique_ptr<MyTextButton> text_button (const juce::String& text)
{
    auto b = std::make_unique<MyTextButton> (text);
    b->setButtonText (text);
    return b;
}

// A bar of four entries, two of them with the same text. Adding returns how many entries were
// counted: 1 for a MyTextButton, 0 for the plain juce::TextButton, which still takes its place in
// the layout.
struct SelectorBar : ::testing::Test
{
    void SetUp() override
    {
        for (auto* text : {"Main", "Arp", "Main"})
            buttons.push_back (text_button (text));
        plain.setButtonText ("Plain");
        for (auto& b : buttons)
            EXPECT_EQ (selector.add_entries (juce::FlexItem (*b).withFlex (1.0f), 7, juce::Colours::blue, 0, true), 1);
        EXPECT_EQ (selector.add_entries (juce::FlexItem (plain).withFlex (1.0f), 7, juce::Colours::blue, 0, true), 0);
        selector.listener = &listener;
        selector.setSize (400, 40);
    }

    Selector_Base selector{juce::Colours::black};
    // Owned here, because a FlexItem merely points at its component.
    std::vector<std::unique_ptr<MyTextButton>> buttons;
    juce::TextButton plain;
    Recording_Listener listener;
};

// select acts on the first entry with the text, while is_selected also looks at later ones, so the
// second "Main" can make its answer true although select passes it over.
TEST_F (SelectorBar, SelectFindsTheFirstButtonOfThatTextOnly)
{
    EXPECT_TRUE (selector.select ("Main", true, false));
    EXPECT_TRUE (buttons[0]->getToggleState());
    EXPECT_FALSE (buttons[2]->getToggleState());
    EXPECT_EQ (listener.clicked, juce::StringArray ({"Main"})) << "notify reaches the listener as a click";
    EXPECT_EQ (selector.last_clicked, buttons[0].get());

    // Off switches only that one off; nothing else turns on.
    EXPECT_TRUE (selector.select ("Main", false, true));
    EXPECT_FALSE (buttons[0]->getToggleState());
    EXPECT_FALSE (buttons[1]->getToggleState());

    // A later entry of the same text that is on still counts as selected.
    buttons[2]->setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (selector.is_selected ("Main"));
    EXPECT_FALSE (selector.is_selected ("Arp"));
    EXPECT_FALSE (selector.select ("Nothing", true, false));
}

// enable finds an entry by text or by pointer, even one that was not counted when added; select
// and is_selected return false for it.
TEST_F (SelectorBar, EnableFindsPlainButtonsSelectDoesNot)
{
    EXPECT_TRUE (selector.enable ("Plain", false));
    EXPECT_FALSE (plain.isEnabled());
    EXPECT_FALSE (selector.select ("Plain", false, false));
    EXPECT_FALSE (selector.is_selected ("Plain"));
    EXPECT_TRUE (selector.enable (buttons[1].get(), false));
    EXPECT_FALSE (buttons[1]->isEnabled());
    EXPECT_FALSE (plain.getParentComponent() == &selector) << "other components are left alone";
}

TEST_F (SelectorBar, EntriesJoinTheGroupAndTakeTheFontHeight)
{
    for (auto& b : buttons)
    {
        EXPECT_EQ (b->getParentComponent(), &selector);
        EXPECT_EQ (b->getRadioGroupId(), 7);
        EXPECT_TRUE (b->selected_outline);
        EXPECT_EQ (b->own_font_height, 15);
        EXPECT_EQ (b->findColour (juce::TextButton::buttonOnColourId), juce::Colours::blue);
    }
    Selector_Base keep (juce::Colours::black);
    // Has to be set before the entry is added, since that is when the height is handed over; with
    // -1 the button keeps its own.
    keep.font_height = -1;
    auto b = text_button ("X");
    b->own_font_height = 11;
    keep.add_entries (juce::FlexItem (*b), 1, juce::Colours::red, 0, true);
    EXPECT_EQ (b->own_font_height, 11);

    selector.resized();
    // 400 pixels are shared by four entries of flex 1, 100 each; the plain button takes its share
    // too.
    EXPECT_EQ (buttons[0]->getWidth(), 100);
    selector.clear_entries();
    EXPECT_EQ (buttons[0]->getParentComponent(), nullptr);
    EXPECT_TRUE (selector.entry_buttons.empty());
    // The visitor returns true for whatever it is given, so a result of false shows that no entry
    // is left.
    EXPECT_FALSE (selector.visit_entries ([] (juce::Component*) { return true; }));
}

// A filled box goes in as one layout item, but the count covers its contents: button and combo box
// make 2, while the label is not counted and gets no parent. The walk over the entries still
// visits the label.
TEST (SelectorNested, ABoxCountsItsEntriesAndOnlyTheBoxReachesTheTop)
{
    Selector_Base selector (juce::Colours::black);
    auto button = text_button ("Seq");
    MultiCombo combo ("Pages");
    juce::Label label ("l", "Label");
    TouchSelectButton touch ("XY Patch");
    touch.init_number_grid();

    // Has to be filled before it is added, because adding counts the items and gives them their
    // parent.
    auto& box = selector.make_box();
    box.items.add (juce::FlexItem (*button).withFlex (1.0f));
    box.items.add (juce::FlexItem (combo).withFlex (1.0f));
    box.items.add (juce::FlexItem (label).withFlex (1.0f));
    EXPECT_EQ (selector.add_entries (juce::FlexItem (box).withFlex (1.0f), 1, {}, 0, true), 2);
    EXPECT_EQ (button->getParentComponent(), &selector);
    EXPECT_EQ (combo.getParentComponent(), &selector);
    EXPECT_EQ (label.getParentComponent(), nullptr);
    ASSERT_EQ (selector.layout.items.size(), 1);
    EXPECT_EQ (selector.layout.items[0].associatedFlexBox, &box);

    // Depth first: the box's entries come before later top-level items.
    EXPECT_EQ (selector.add_entries (juce::FlexItem (touch), 1, {}, 0, true), 1);
    EXPECT_EQ (touch.getParentComponent(), nullptr) << "its owner places it";
    juce::Array<juce::Component*> order;
    selector.visit_entries (
        [&] (juce::Component* c)
        {
            // Returning false lets the walk go on to the next entry.
            order.add (c);
            return false;
        });
    EXPECT_EQ (order, juce::Array<juce::Component*> ({button.get(), &combo, &label, &touch}));
}

//==============================================================================
struct Recording_Owner : qdk_gui::SelectionComponent::Listener
{
    // A cancel is stored as "-1 " with a trailing blank, since its text is empty.
    void selection_clicked (qdk_gui::SelectionComponent*, int index, const juce::String& text,
                            juce::ModifierKeys) override
    {
        choices.add (juce::String (index) + " " + text);
    }
    juce::StringArray choices;
};

struct TouchGrid : ::testing::Test
{
    void SetUp() override
    {
        parent.setSize (1000, 800);
        parent.addAndMakeVisible (button);
        button.init_number_grid();
        // Added without being made visible, so that the click in the tests is what opens it.
        parent.addChildComponent (button.get_grid());
        button.popup_parent = &parent;
        button.owner = &owner;
    }

    // Declared before button, so it is destroyed after it.
    juce::Component parent;
    TouchSelectButton button{"XY Patch"};
    Recording_Owner owner;
};

// The 64 texts count from 1, so a text is its index plus 1, and the caption starts as the first
// text, not as the name given to the constructor.
TEST_F (TouchGrid, NumberGridIsEightByEightAndStartsAtOne)
{
    auto& grid = button.get_grid();
    EXPECT_EQ (grid.get_items().size(), 64);
    EXPECT_EQ (button.getButtonText(), "1");
    EXPECT_EQ (grid.getX(), 55);
    EXPECT_EQ (grid.get_cell_width(), 60);
    EXPECT_EQ (grid.get_cell_height(), 25);
}

// The grid goes below the button with left edges in line if it fits. With a width above 400, 900 +
// w passes the parent's 1000, so the right edges meet at 980. With a height above 200, 730 + h
// passes 800, so the grid moves above the button to 700 - h.
TEST_F (TouchGrid, PlacementNearTheEdges)
{
    auto& grid = button.get_grid();
    const int w = grid.get_grid_width(), h = grid.get_grid_height();
    // The cases rely on these sizes: a smaller grid might fit and not reach an edge, or fit into
    // the 200 x 150 parent used at the end.
    ASSERT_GT (w, 400);
    ASSERT_GT (h, 200);

    const struct
    {
        juce::Rectangle<int> button_bounds;
        juce::Point<int> expected;
    } cases[] = {
        {{100, 100, 80, 30}, {100, 130}},          // room below and to the right
        {{900, 100, 80, 30}, {900 + 80 - w, 130}}, // right edge: right-aligned to the button
        {{100, 700, 80, 30}, {100, 700 - h}},      // bottom edge: above the button
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button_bounds.toString());
        button.setBounds (c.button_bounds);
        ASSERT_TRUE (button.prepare_grid());
        EXPECT_EQ (grid.getPosition(), c.expected);
    }

    // A parent smaller than the grid: at 0 and shrunk to it.
    parent.setSize (200, 150);
    button.setBounds (100, 100, 80, 30);
    ASSERT_TRUE (button.prepare_grid());
    EXPECT_EQ (grid.getBounds(), juce::Rectangle<int> (0, 0, 200, 150));

    button.popup_parent = nullptr;
    EXPECT_FALSE (button.prepare_grid());
}

TEST_F (TouchGrid, AChoiceBecomesTheCaptionACancelKeepsIt)
{
    auto& grid = button.get_grid();
    button.setBounds (10, 10, 80, 30);
    button.triggerClick();
    // triggerClick posts a message, so the loop has to run before the grid is open.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (grid.isVisible());
    EXPECT_TRUE (grid.isCurrentlyModal());

    // With true the choice is reported as a click would be. Caption, hiding and the end of the
    // modal state follow within the call, so no loop is run.
    grid.set_selected_index (4, true);
    EXPECT_EQ (button.getButtonText(), "5");
    EXPECT_FALSE (grid.isVisible());
    EXPECT_FALSE (grid.isCurrentlyModal());

    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // Handed straight to the handler, so the cancel takes effect at once. The owner hears of it as
    // index -1, but the caption stays.
    grid.handleCommandMessage (qdk_gui::SelectionComponent::cancel_message);
    EXPECT_EQ (button.getButtonText(), "5");
    EXPECT_FALSE (grid.isVisible());
    EXPECT_EQ (owner.choices, juce::StringArray ({"4 5", "-1 "}));
}
} // namespace
