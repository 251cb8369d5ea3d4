/*
 * Builds the rows of favourite slots, turns clicks on them into listener requests and shows what
 * the application's favourites sets hold afterwards. A click runs from the row's buttonClicked to
 * store, clear or recall of the owning panel, from there to the listeners, and ends in update_rows
 * for the set concerned. Names are read back as soon as the listeners return, so a listener that
 * completes its change later has to trigger update_rows itself. Rows for both sets are created in
 * either build; outside the plug-in the second set only gets empty bounds.
 */
#include "gui/browser/Favourites.h"

#include "app/AudioApp_Interface.h"
#include "app/Helpers.h"
#include "app/Preset_Interface.h"
#include "app/Presets_Interface.h"

namespace qdk_gui
{
namespace
{
/** Layout of the panel and its rows. */
constexpr int rows_per_column = 8;
// Upper limits for the flex layouts, not fixed sizes: items may come out smaller when space is
// short.
constexpr int caption_height = 15;
constexpr int index_width = 30, store_width = 30, clear_width = 30;
} // namespace

Favourites::Favourite::Favourite (Favourites& owner_in, int index_in, bool plugin_in)
    : owner (owner_in)
    , index (index_in)
    , plugin (plugin_in)
{
    // Slots count from 0 in the code and from 1 on screen: index 0 shows "1", index 15 shows "16".
    index_label.setText (juce::String (index + 1), juce::dontSendNotification);
    index_label.setJustificationType (juce::Justification::centred);
    store_button.set_text ("+");
    name_button.set_text (empty_name);
    clear_button.set_text ("X");

    addAndMakeVisible (index_label);
    for (auto* b : {&store_button, &name_button, &clear_button})
    {
        addAndMakeVisible (b);
        b->addListener (this);
    }
}

Favourites::Favourite::~Favourite()
{
    for (auto* b : {&store_button, &name_button, &clear_button})
        b->removeListener (this);
}

void Favourites::Favourite::buttonClicked (juce::Button* button)
{
    if (button == &store_button)
        owner.store (index, plugin);
    else if (button == &clear_button)
        owner.clear (index, plugin);
    else if (button == &name_button)
        owner.recall (index, plugin);
}

void Favourites::Favourite::resized()
{
    // All four items share the width, but three are capped at 30, so the name takes the rest: in a
    // row 300 wide it gets 300 - 90 = 210.
    juce::FlexBox row;
    row.items.add (juce::FlexItem (index_label).withFlex (1).withMaxWidth (index_width));
    row.items.add (juce::FlexItem (store_button).withFlex (1).withMaxWidth (store_width));
    row.items.add (juce::FlexItem (name_button).withFlex (1));
    row.items.add (juce::FlexItem (clear_button).withFlex (1).withMaxWidth (clear_width));
    row.performLayout (getLocalBounds());
}

//==============================================================================
Favourites::Favourites()
    : UIComponent_Base ("Favourites")
{
    for (int i = 0; i < slot_count; ++i)
    {
        addAndMakeVisible (global_rows.add (new Favourite (*this, i, false)));
        // Plain pointers into rows that global_rows owns; they hold only as long as no row is
        // removed from it.
        buttons.push_back (&global_rows.getLast()->name_button);
    }
    for (int i = 0; i < slot_count; ++i)
        addAndMakeVisible (plugin_rows.add (new Favourite (*this, i, true)));

    if (qdk_app::is_plugin())
    {
        for (auto* caption : {&global_caption, &plugin_caption})
        {
            caption->setJustificationType (juce::Justification::centred);
            addAndMakeVisible (caption);
        }
    }
}

Favourites::~Favourites() = default;

void Favourites::add_listener (Listener* l)
{
    if (l != nullptr)
        listeners.add (l);
}

void Favourites::ui_post_create()
{
    update_rows (false);
    if (qdk_app::is_plugin())
        update_rows (true);
    resized();
}

void Favourites::update_rows (bool plugin)
{
    // Without an application the set stays null, and every row below then shows as empty.
    auto* set = get_app() == nullptr ? nullptr : plugin ? app->get_plugin_favourites() : app->get_favourites();
    auto& rows = plugin ? plugin_rows : global_rows;

    for (int i = 0; i < rows.size(); ++i)
    {
        // A slot the set does not hold shows as an empty one.
        auto* patch = set != nullptr && i < set->get_count() ? set->get (i, false, true, false) : nullptr;
        const auto name = patch != nullptr ? patch->get_name (false, false) : juce::String (empty_name);
        auto& row = *rows[i];

        row.name_button.text = name;
        // The button is changed and repainted only when its text differs, so refreshing unchanged
        // rows costs no redraw.
        if (row.name_button.getButtonText() != name)
        {
            row.name_button.setButtonText (name);
            row.name_button.repaint();
        }

        // The shown text decides whether a slot counts as stored, so empty_name doubles as the
        // marker for an empty slot.
        const bool stored = name != empty_name;
        row.name_button.setEnabled (stored);
        row.clear_button.setEnabled (stored);
        row.store_button.setEnabled (true);
    }
}

void Favourites::refresh_names()
{
    update_rows (false);
    update_rows (true);
}

void Favourites::store (int index, bool plugin)
{
    listeners.call ([=] (Listener& l) { l.store_favourite (index, plugin, nullptr); });
    update_rows (plugin);
}

void Favourites::clear (int index, bool plugin)
{
    listeners.call ([=] (Listener& l) { l.clear_favourite (index, plugin); });
    update_rows (plugin);
}

void Favourites::recall (int index, bool plugin)
{
    listeners.call ([=] (Listener& l) { l.recall_favourite (index, plugin); });
    update_rows (plugin);
}

void Favourites::resized()
{
    const bool plugin = qdk_app::is_plugin();

    // Collects up to eight rows from `first` on: 0 gives slots 0 to 7, 8 gives slots 8 to 15. The
    // second bound ends the column early if the array is shorter.
    auto column = [] (juce::OwnedArray<Favourite>& rows, int first)
    {
        juce::FlexBox box;
        box.flexDirection = juce::FlexBox::Direction::column;
        for (int i = first; i < first + rows_per_column && i < rows.size(); ++i)
            box.items.add (juce::FlexItem (*rows[i]).withFlex (1));
        return box;
    };

    std::vector<juce::FlexBox> columns{column (global_rows, 0), column (global_rows, rows_per_column)};
    if (plugin)
    {
        columns.push_back (column (plugin_rows, 0));
        columns.push_back (column (plugin_rows, rows_per_column));
    }

    // The flex items refer to the boxes in `columns` without copying them, so the vector must be
    // complete before this loop and must live until performLayout has run.
    juce::FlexBox row;
    for (auto& c : columns)
        row.items.add (juce::FlexItem (c).withFlex (1));

    if (!plugin)
    {
        // These rows are visible children here too; empty bounds are what keeps them off the
        // panel.
        for (auto* r : plugin_rows)
            r->setBounds ({});
        row.performLayout (getLocalBounds());
        return;
    }

    // Each caption takes half the width and so spans the two columns of its set: at 400 wide,
    // captions of 200 stand above columns of 100.
    juce::FlexBox captions;
    captions.items.add (juce::FlexItem (global_caption).withFlex (1));
    captions.items.add (juce::FlexItem (plugin_caption).withFlex (1));

    juce::FlexBox panel;
    panel.flexDirection = juce::FlexBox::Direction::column;
    panel.items.add (juce::FlexItem (captions).withFlex (1).withMaxHeight (caption_height));
    panel.items.add (juce::FlexItem (row).withFlex (1));
    panel.performLayout (getLocalBounds());
}
} // namespace qdk_gui
