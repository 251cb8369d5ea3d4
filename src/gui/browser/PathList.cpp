/*
 * Shows scan folders as a scrolling column of rows next to an add and a scan button, and passes
 * each click on to the listeners as a request. Nothing in the list changes by itself: new content
 * arrives only through set_rows, which replaces all rows. A row's id is its position in the folder
 * array of that call, so the index given to path_removed is meaningful only against the same
 * array.
 */
#include "gui/browser/PathList.h"

namespace qdk_gui
{
namespace
{
constexpr int column_width = 100, button_height = 25, gap = 5;
constexpr int remove_width = 50, count_width = 75, row_gap = 2;
constexpr int scroll_bar_thickness = 20;
} // namespace

PathList::Row::Row (PathList& owner_in, int id_in)
    : juce::Component ("PathListRow")
    , owner (owner_in)
    , id (id_in)
{
    remove_button.setButtonText ("X");
    addAndMakeVisible (remove_button);
    addAndMakeVisible (name);
    // Added hidden: set_rows shows it when counts are known, and resized gives it no space until
    // then.
    addChildComponent (count);
    remove_button.addListener (this);
}

void PathList::Row::buttonClicked (juce::Button*)
{
    // The owner rebuilds the rows once the database has changed; this row may be gone by then.
    const int row_id = id;
    owner.listeners.call ([row_id] (PathList::Listener& l) { l.path_removed (row_id); });
}

void PathList::Row::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.items.add (
        juce::FlexItem (remove_button).withFlex (1).withMaxWidth (remove_width).withMargin ({0, row_gap, 0, 0}));
    box.items.add (juce::FlexItem (name).withFlex (1));
    if (count.isVisible())
        box.items.add (juce::FlexItem (count).withFlex (1).withMaxWidth (count_width).withMargin ({0, 0, 0, row_gap}));
    box.performLayout (getLocalBounds());
}

void PathList::Rows::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    for (auto* row : rows)
        box.items.add (
            juce::FlexItem (*row).withFlex (1).withMinHeight ((float) row_height).withMaxHeight ((float) row_height));
    // Laid out at the full height of the list, not at the component's own. The equal minimum and
    // maximum keep each row at 20, so 30 folders take 600 and the viewport scrolls the excess.
    box.performLayout (juce::Rectangle<int> (0, 0, getWidth(), row_height * rows.size()));
}

PathList::PathList()
    : UIComponent_Base ("PathList")
{
    add_button.setButtonText ("+");
    scan_button.setButtonText ("Scan");
    for (auto* b : {&add_button, &scan_button})
    {
        addAndMakeVisible (b);
        b->addListener (this);
    }
    // `false` leaves ownership here: rows is a member and must not be deleted by the viewport.
    viewport.setViewedComponent (&rows, false);
    viewport.setScrollBarsShown (true, true, false, false);
    viewport.setScrollBarThickness (scroll_bar_thickness);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffffffff));
    viewport.getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffffffff));
    addAndMakeVisible (viewport);
}

PathList::~PathList()
{
    // Detaches the member component while both objects are still whole, again without deleting it.
    viewport.setViewedComponent (nullptr, false);
}

void PathList::set_rows (const juce::StringArray& folders, const std::vector<int>& counts)
{
    // Deletes the old Row components, so pointers to them are invalid from here on.
    rows.rows.clear();
    for (int i = 0; i < folders.size(); ++i)
    {
        auto* row = rows.rows.add (new Row (*this, i));
        row->name.setText (folders[i], juce::dontSendNotification);
        // An empty vector means the counts are unknown and stay hidden. A short one is filled up
        // with zeros: three folders with counts {4, 7} show 4, 7 and 0.
        if (!counts.empty())
        {
            row->count.setText (juce::String (i < (int) counts.size() ? counts[(size_t) i] : 0),
                                juce::dontSendNotification);
            // Has to precede size_rows, since Row::resized reserves room only for a count that is
            // visible.
            row->count.setVisible (true);
        }
        rows.addAndMakeVisible (row);
    }
    size_rows();
}

void PathList::size_rows()
{
    rows.setBounds (viewport.getX(), viewport.getY(), viewport.getWidth(),
                    juce::jmax (0, row_height * rows.rows.size()));
    // setBounds calls resized only when the size changes. Replacing three folders by three others
    // keeps the size, so without this call the new rows would have no bounds.
    rows.resized();
}

void PathList::buttonClicked (juce::Button* button)
{
    if (button == &scan_button)
    {
        listeners.call ([] (Listener& l) { l.scan_paths(); });
        return;
    }
    if (button != &add_button)
        return;

    // Kept in a member because the chooser must stay alive until its asynchronous answer arrives.
    chooser = std::make_unique<juce::FileChooser> (chooser_title, juce::File());
    juce::Component::SafePointer<PathList> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [safe] (const juce::FileChooser& fc)
                          {
                              if (safe != nullptr)
                                  safe->folder_chosen (fc.getResult());
                          });
}

void PathList::folder_chosen (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    // A cancelled chooser returns an empty File, whose path is empty, so no listener is called.
    if (path.isEmpty())
        return;
    listeners.call ([&path] (Listener& l) { l.path_added (path); });
}

void PathList::resized()
{
    juce::FlexBox buttons;
    buttons.flexDirection = juce::FlexBox::Direction::column;
    buttons.items.add (juce::FlexItem (add_button).withFlex (1).withMaxHeight (button_height));
    buttons.items.add (juce::FlexItem (scan_button).withFlex (1).withMaxHeight (button_height));

    juce::FlexBox row;
    row.items.add (juce::FlexItem (buttons).withFlex (1).withMaxWidth (column_width));
    row.items.add (juce::FlexItem (viewport).withFlex (1).withMargin ({0, 0, 0, gap}));
    row.performLayout (getLocalBounds());
    // Comes after the layout because it takes the rows' width from the viewport's new bounds.
    size_rows();
}
} // namespace qdk_gui
