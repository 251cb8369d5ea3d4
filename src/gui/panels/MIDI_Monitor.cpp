/*
 * Shows the contents of a MIDI buffer as a scrolling list of numbered rows under a row of buttons,
 * where one buffered line can fill several rows of hex bytes. A refresh first brings the list
 * model's row index up to date with the buffer, then corrects the selection and the scroll
 * position for rows that left the top. Painting and copying both find their rows through that
 * index and take the buffer's lock again, because the buffer may have moved on since the last
 * refresh. Button clicks are handed to the listeners, with a file path where the user picked one.
 */
#include "gui/panels/MIDI_Monitor.h"

#include "app/AppState.h"
#include "midi/MIDI_Monitor_Buffer.h"

#include <algorithm>

namespace qdk_gui
{
namespace
{
/** One column of a row: the text left-aligned, vertically centred, inset from the column's left. */
void draw_column (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<int> column)
{
    if (text.isEmpty() || column.getWidth() <= MIDI_Monitor::text_inset)
        return;

    g.setFont (font);
    g.drawText (text, column.withTrimmedLeft (MIDI_Monitor::text_inset), juce::Justification::centredLeft, true);
}

/** Takes a column off the left of what is left of the row, no wider than that. */
juce::Rectangle<int> take (juce::Rectangle<int>& rest, int width)
{
    // The lower bound matters too: a caller may pass a negative width in a narrow window, and then
    // gets an empty column and leaves the rest untouched.
    return rest.removeFromLeft (juce::jlimit (0, rest.getWidth(), width));
}
/** The small face is still read at a glance on a desktop screen; the rows are 15 high. */
constexpr float readable_small_font = 13.0f;
} // namespace

//==============================================================================
MIDI_Monitor::Lines::Lines (MIDI_Monitor& owner_in)
    : owner (owner_in)
    , small_face ("Courier New", readable_small_font, juce::Font::plain)
    , large_face ("Courier New", large_font, juce::Font::plain)
{
}

int MIDI_Monitor::Lines::rows_of (int byte_count, int row_limit, int bytes_per_row)
{
    if (byte_count <= 0 || bytes_per_row <= 0)
        return 1;

    // Rounds up: 40 bytes at 16 per row need (40 + 15) / 16 = 3 rows, and 32 bytes need 2. A row
    // limit of -1 means no limit, as byte_count / bytes_per_row + 1 is never below the rows
    // needed. With a limit of 2 the 40 bytes show only their first 32.
    const int needed = (byte_count + bytes_per_row - 1) / bytes_per_row;
    const int limit = row_limit == -1 ? byte_count / bytes_per_row + 1 : row_limit;
    // A line always shows at least its first row, whatever limit it was given.
    return juce::jmax (1, juce::jmin (needed, limit));
}

int MIDI_Monitor::Lines::getNumRows()
{
    return row_count();
}

int MIDI_Monitor::Lines::row_count() const
{
    // Both totals are 64-bit and keep growing until the next rebuild, while the list counts rows
    // in int, so the difference is capped.
    return (int) juce::jmin ((juce::int64) std::numeric_limits<int>::max(), total_rows - first_row);
}

// Each entry of row_starts is the absolute row at which a line begins, counted since the last
// rebuild. Lines leaving the front do not renumber the others; only first_row moves up, and a list
// row is the absolute row minus first_row. Returns how many rows left the top, or -1 when earlier
// row numbers no longer mean anything.
int MIDI_Monitor::Lines::update_index()
{
    if (buffer == nullptr)
    {
        // Reports -1 only on the first call after rows were shown; later calls without a buffer
        // find nothing to discard and return 0.
        const bool had_rows = total_rows != 0 || !row_starts.empty();
        row_starts.clear();
        total_rows = first_row = 0;
        seen_clear_count = seen_bytes_per_row = -1;
        return had_rows ? -1 : 0;
    }

    // Held to the end of the method, so that the lines and the counters read here belong to the
    // same moment.
    const juce::ScopedLock sl (buffer->get_lock());
    const auto& buffered = buffer->get_lines();
    const int bytes_per_row = buffer->get_bytes_per_row();
    const int clears = buffer->get_clear_count();
    const int dropped = buffer->get_dropped_count();
    const auto old_first = first_row;

    // A clear makes the indexed lines obsolete, and another row width changes how many rows a line
    // takes. Neither can be mended by trimming the front.
    bool rebuild = clears != seen_clear_count || bytes_per_row != seen_bytes_per_row;

    if (!rebuild)
    {
        // The buffer keeps only its newest lines: the ones it let go since the last refresh leave
        // the front of the index, so that the index keeps matching the buffer's positions.
        const auto gone = (juce::int64) (juce::uint32) (dropped - seen_dropped);
        // More lines can have gone than were ever indexed, when some arrived and left between two
        // refreshes. The whole index is then forgotten and the lines now buffered are appended
        // after it.
        const auto forget = (size_t) juce::jmin (gone, (juce::int64) row_starts.size());
        row_starts.erase (row_starts.begin(), row_starts.begin() + (std::ptrdiff_t) forget);

        // An index longer than the buffer cannot match it position by position, so it is built
        // anew.
        rebuild = buffered.size() < row_starts.size();
    }

    if (rebuild)
    {
        row_starts.clear();
        total_rows = 0;
        seen_clear_count = clears;
        seen_bytes_per_row = bytes_per_row;
        dropped_at_rebuild = dropped;
    }

    seen_dropped = dropped;

    // After the trimming, entry i of the index stands for buffered line i, so only the lines past
    // its end need measuring. A line already indexed is not measured again.
    for (size_t i = row_starts.size(); i < buffered.size(); ++i)
    {
        const auto& line = buffered[i];
        row_starts.push_back (total_rows);
        total_rows += rows_of ((int) line.bytes.size(), line.rows, bytes_per_row);
        ++lines_indexed;
    }

    // With no lines left, first_row equals total_rows and the row count becomes 0.
    first_row = row_starts.empty() ? total_rows : row_starts.front();

    if (rebuild)
        return -1;

    return (int) juce::jmin ((juce::int64) std::numeric_limits<int>::max(), first_row - old_first);
}

// Gives back a Row that is not valid when the row is out of range or its line is no longer in the
// buffer. Callers must check valid before using the rest.
MIDI_Monitor::Row MIDI_Monitor::Lines::get_row (int row) const
{
    Row result;

    if (buffer == nullptr || row < 0 || row >= row_count() || row_starts.empty())
        return result;

    const auto absolute = first_row + row;
    // Finds the first line that starts after the row; the one before it holds the row. With starts
    // 5, 6, 9 and first_row 5, row 3 is absolute row 8: the search stops at 9, steps back to 6,
    // and gives position 1 and row 2 within that line.
    auto it = std::upper_bound (row_starts.begin(), row_starts.end(), absolute);
    if (it == row_starts.begin())
        return result;
    --it;

    const auto position = (juce::int64) (it - row_starts.begin());
    const int row_in_line = (int) (absolute - *it);

    const juce::ScopedLock sl (buffer->get_lock());

    // The index was built for other contents or another row width, so its positions must not be
    // applied to this buffer until the next refresh.
    if (buffer->get_clear_count() != seen_clear_count || buffer->get_bytes_per_row() != seen_bytes_per_row)
        return result;

    // Lines may have left the buffer since the last refresh: the index is that many ahead of it.
    const auto gone = (juce::int64) (juce::uint32) (buffer->get_dropped_count() - seen_dropped);
    const auto index = position - gone;
    const auto& buffered = buffer->get_lines();

    if (index < 0 || index >= (juce::int64) buffered.size())
        return result;

    const auto& line = buffered[(size_t) index];
    result.valid = true;
    result.first = row_in_line == 0;
    result.line = (juce::int64) (juce::uint32) (seen_dropped - dropped_at_rebuild) + position;
    result.has_bytes = !line.bytes.empty();
    result.show_text = line.sysex_layout;
    result.highlight = line.flag_f;
    result.has_direction = line.has_message;
    result.inbound = line.incoming;

    // Continuation rows carry bytes only, so the label and description appear once per line.
    if (result.first)
    {
        result.label = line.label;
        result.description = line.text;
    }

    if (result.has_bytes)
    {
        result.hex = line.get_line (seen_bytes_per_row, row_in_line, false);
        if (result.show_text)
            result.text = line.get_ascii (seen_bytes_per_row, row_in_line, false);
    }

    return result;
}

void MIDI_Monitor::Lines::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // The buffer's lock is released again when get_row returns, so the drawing below does not hold
    // it.
    const auto r = get_row (row);
    if (!r.valid)
        return;

    // Byte lines alternate their shade by line number, not by row: all rows of one line share a
    // shade, and it does not flip when older lines leave the top.
    juce::uint32 background;
    if (r.has_bytes)
        background = (r.line % 2) != 0 ? byte_line_odd : byte_line_even;
    else
        background = r.highlight ? text_line_highlight : text_line;

    g.fillAll (juce::Colour (background));
    if (selected)
        g.fillAll (juce::Colour (selected_overlay));

    g.setColour (owner.getLookAndFeel().findColour (juce::Label::textColourId));

    juce::Rectangle<int> rest (0, 0, width, height);
    draw_column (g, r.first ? juce::String (r.line) : juce::String(), small_face, take (rest, number_width));
    draw_column (g,
                 r.first && r.has_bytes && r.has_direction ? juce::String (r.inbound ? "In" : "Out") : juce::String(),
                 small_face, take (rest, direction_width));

    if (!r.has_bytes)
    {
        draw_column (g, r.description, small_face, rest);
    }
    else if (r.show_text)
    {
        // The bytes take whatever the reserve leaves, so the text and description columns keep to
        // the right as the window widens. The label is not drawn in this layout.
        draw_column (g, r.hex, large_face, take (rest, rest.getWidth() - text_bytes_reserve));
        draw_column (g, r.text, large_face, take (rest, text_width));
        draw_column (g, r.description, small_face, take (rest, text_description_width));
    }
    else
    {
        draw_column (g, r.hex, large_face, take (rest, hex_width));
        draw_column (g, r.label, small_face, take (rest, label_width));
        draw_column (g, r.description, small_face, rest);
    }
}

void MIDI_Monitor::Lines::listBoxItemClicked (int, const juce::MouseEvent&)
{
    // Ctrl+C and Ctrl+A belong to the monitor, not to the list.
    owner.grabKeyboardFocus();
}

//==============================================================================
MIDI_Monitor::MIDI_Monitor()
    : UIComponent_Base ("MIDI_Monitor")
    , lines (*this)
    , list ("MIDI Monitor", &lines)
    , clear_button ("Clear")
    , save_output_button ("Save Output")
    , diff_button ("Diff Sysex")
    , fetch_button ("Fetch")
    , scan_button ("Scan")
    , save_sysex_button ("Save Sysex")
    , load_sysex_button ("Load Sysex")
    , send_sysex_button ("Send Sysex")
    , upload_sysex_button ("Upload Sysex")
    , parse_sysex_button ("Parse Sysex")
    , only_when_visible_button ("Only When Vis")
{
    list.setRowHeight (row_height);
    list.setMultipleSelectionEnabled (true);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));
    list.getViewport()->setScrollBarsShown (true, false);
    list.getViewport()->setScrollBarThickness (scroll_bar_thickness);
    list.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId,
                                           getLookAndFeel().findColour (juce::ScrollBar::thumbColourId));
    addAndMakeVisible (list);
    setWantsKeyboardFocus (true);

    for (auto* button :
         {&clear_button, &save_output_button, &diff_button, &fetch_button, &scan_button, &save_sysex_button,
          &load_sysex_button, &send_sysex_button, &upload_sysex_button, &parse_sysex_button, &only_when_visible_button})
    {
        button->setButtonText (button->getName());
        // This toggle only keeps its own state; its clicks are not reported to buttonClicked.
        if (button != &only_when_visible_button)
            button->addListener (this);
    }

    // The state flips before the click is reported, so buttonClicked reads the new state from
    // these buttons.
    for (auto* toggle : {&diff_button, &save_sysex_button, &only_when_visible_button})
        toggle->setClickingTogglesState (true);

    // The row shows the everyday tools. The developer's probes (fetch, the file operations and the
    // parameter sweep) stay wired for the owner but take no room; "Diff Sysex" shows on
    // pre-release builds only.
    for (auto* shown : {&clear_button, &save_output_button, &save_sysex_button})
        addAndMakeVisible (shown);

    addChildComponent (diff_button);
    diff_button.setVisible (qdk_app::release_stage.load() != 0);

    for (auto* probe : {&fetch_button, &scan_button, &load_sysex_button, &send_sysex_button, &upload_sysex_button,
                        &parse_sysex_button, &only_when_visible_button})
        addChildComponent (probe);
}

MIDI_Monitor::~MIDI_Monitor()
{
    // An open file chooser may still report after this point; its callback finds the token expired
    // and leaves without touching the monitor.
    alive.reset();
    // The list must not call into the model while the members are being destroyed.
    list.setModel (nullptr);
}

// Only marks the index as outdated; the rows change at the next refresh, which rebuilds them and
// clears the selection. This relies on a buffer's clear count never being -1. Null is allowed and
// empties the list.
void MIDI_Monitor::set_buffer (qdk_midi::MIDI_Monitor_Buffer* buffer_in)
{
    buffer = buffer_in;
    lines.buffer = buffer_in;
    // Whatever was indexed belonged to the other buffer.
    lines.seen_clear_count = -1;
}

bool MIDI_Monitor::at_end() const
{
    const int content = lines.row_count() * list.getRowHeight();
    // An empty list counts as being at its end, so the view follows the first lines that arrive.
    if (content == 0)
        return true;

    const auto* view = list.getViewport();
    // One row of slack: with 100 rows of 15 and a view 300 high, any position from 1185 on counts
    // as the end.
    return view->getViewPositionY() + view->getViewHeight() >= content - list.getRowHeight();
}

void MIDI_Monitor::refresh()
{
    // These three must be read before the index changes: at_end measures the old row count, and
    // updateContent can cut the selection down to the new one.
    const bool follow = at_end();
    const auto view_position = list.getViewport()->getViewPosition();
    const auto selection = list.getSelectedRows();

    const int removed = lines.update_index();
    list.updateContent();

    if (removed < 0)
    {
        list.deselectAllRows();
    }
    else if (removed > 0)
    {
        // Rows left the top: the selection and a view the user has scrolled stay on their lines.
        juce::SparseSet<int> shifted;
        for (int i = 0; i < selection.getNumRanges(); ++i)
        {
            // With 5 rows removed, a selection of rows 3 to 7 becomes rows 0 to 2, and one of rows
            // 1 to 3 becomes empty and is left out.
            const auto range = selection.getRange (i);
            const auto moved =
                juce::Range<int> (juce::jmax (0, range.getStart() - removed), juce::jmax (0, range.getEnd() - removed));
            if (!moved.isEmpty())
                shifted.addRange (moved);
        }
        list.setSelectedRows (shifted, juce::dontSendNotification);

        // With 4 rows of 15 removed, a view at 150 moves to 90 and still shows the same lines. A
        // view that follows the end is scrolled there below instead.
        if (!follow)
            list.getViewport()->setViewPosition (view_position.x,
                                                 juce::jmax (0, view_position.y - removed * list.getRowHeight()));
    }

    list.repaint();

    const int rows = lines.getNumRows();
    if (follow && rows > 0)
        list.scrollToEnsureRowIsOnscreen (rows - 1);
}

// Builds one text line per selected row, in columns like those painted. Rows whose line has left
// the buffer since the refresh are skipped.
juce::String MIDI_Monitor::get_copy_text() const
{
    const auto selection = list.getSelectedRows();
    juce::StringArray out;

    for (int i = 0; i < selection.size(); ++i)
    {
        const auto r = lines.get_row (selection[i]);
        if (!r.valid)
            continue;

        juce::String text = (r.first ? juce::String (r.line) : juce::String()).paddedRight (' ', copy_number_width);

        if (!r.has_bytes)
        {
            text << r.description;
        }
        else
        {
            const bool shows_direction = r.first && r.has_direction;
            text << (shows_direction ? juce::String (r.inbound ? "In" : "Out") : juce::String())
                        .paddedRight (' ', copy_direction_width);
            // Pads to three characters per byte plus a fixed extra, so the text column lines up
            // even after a short last row. The width is the one get_row used for the row, not the
            // buffer's current one.
            text << (r.show_text ? r.hex.paddedRight (' ', 3 * lines.seen_bytes_per_row + copy_text_extra) : r.hex);

            if (r.show_text)
                text << "  " << r.text;
            else if (r.label.isNotEmpty())
                text << "  " << r.label;

            if (r.description.isNotEmpty())
                text << "  " << r.description;
        }

        out.add (text.trimEnd());
    }

    return out.joinIntoString ("\n");
}

void MIDI_Monitor::resized()
{
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;

    row.items.add (juce::FlexItem (clear_button).withFlex (1.0f));
    row.items.add (juce::FlexItem (save_output_button).withFlex (1.0f));
    // The same condition as for showing the button in the constructor: while hidden, it must not
    // take a share of the row.
    if (qdk_app::release_stage.load() != 0)
        row.items.add (juce::FlexItem (diff_button).withFlex (1.0f).withMargin ({0, diff_margin_right, 0, 0}));
    row.items.add (juce::FlexItem (save_sysex_button).withFlex (1.0f));

    row.performLayout (juce::Rectangle<int> (0, 0, getWidth(), button_row_height).toFloat());
    list.setBounds (0, list_top, getWidth(), juce::jmax (0, getHeight() - list_top));
}

bool MIDI_Monitor::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0))
    {
        juce::SystemClipboard::copyTextToClipboard (get_copy_text());
        return true;
    }

    if (key == juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0))
    {
        const int rows = lines.getNumRows();
        // The last argument keeps the view where it is instead of scrolling to the selection.
        if (rows > 0)
            list.selectRangeOfRows (0, rows - 1, true);
        return true;
    }

    return false;
}

bool MIDI_Monitor::is_file_button (const juce::Button* button) const
{
    return button == &load_sysex_button || button == &send_sysex_button || button == &upload_sysex_button ||
           button == &parse_sysex_button;
}

// An empty path tells the listener that no file was picked here. Send and upload share one
// callback and differ only in its flag.
void MIDI_Monitor::tell_file_listeners (const juce::Button& button, const juce::String& path)
{
    if (&button == &load_sysex_button)
        listeners.call ([&] (Listener& l) { l.monitor_load_sysex (path); });
    else if (&button == &send_sysex_button)
        listeners.call ([&] (Listener& l) { l.monitor_send_sysex (path, false); });
    else if (&button == &upload_sysex_button)
        listeners.call ([&] (Listener& l) { l.monitor_send_sysex (path, true); });
    else if (&button == &parse_sysex_button)
        listeners.call ([&] (Listener& l) { l.monitor_parse_sysex (path); });
}

void MIDI_Monitor::buttonClicked (juce::Button* button)
{
    if (is_file_button (button))
    {
        // Shift lets the user pick a file first; a plain click reports at once with an empty path.
        if (juce::ModifierKeys::getCurrentModifiers().isShiftDown())
            show_file_chooser (*button);
        else
            tell_file_listeners (*button, {});
        return;
    }

    if (button == &clear_button)
        listeners.call ([] (Listener& l) { l.monitor_clear(); });
    else if (button == &save_output_button)
        listeners.call ([] (Listener& l) { l.monitor_save_output(); });
    else if (button == &diff_button)
        listeners.call ([on = button->getToggleState()] (Listener& l) { l.monitor_set_diff (on); });
    else if (button == &fetch_button)
        listeners.call ([] (Listener& l) { l.monitor_fetch(); });
    else if (button == &scan_button)
        listeners.call ([] (Listener& l) { l.monitor_scan(); });
    else if (button == &save_sysex_button)
        listeners.call ([on = button->getToggleState()] (Listener& l) { l.monitor_set_capture (on); });
}

MIDI_Monitor::Chooser_Request MIDI_Monitor::build_file_chooser (const juce::Button& button) const
{
    return {button.getButtonText(), "*.syx",
            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles};
}

void MIDI_Monitor::show_file_chooser (juce::Button& button)
{
    const auto request = build_file_chooser (button);
    chooser = std::make_unique<juce::FileChooser> (request.title, juce::File(), request.pattern);
    // Returns at once, so the chooser has to live on in a member. The callback tests the token
    // before it uses this or the button, both of which are gone once the monitor is destroyed.
    chooser->launchAsync (request.flags,
                          [this, weak = std::weak_ptr<int> (alive), target = &button] (const juce::FileChooser& fc)
                          {
                              if (weak.expired())
                                  return;
                              // The chooser itself stays until the next one replaces it: it is the
                              // caller of this function.
                              file_chosen (*target, fc.getResult());
                          });
}

void MIDI_Monitor::file_chosen (juce::Button& button, const juce::File& file)
{
    // A cancelled chooser gives an empty path. Passing that on would look like a plain click
    // without Shift and start the action, so it is dropped.
    const auto path = file.getFullPathName();
    if (path.isNotEmpty())
        tell_file_listeners (button, path);
}
} // namespace qdk_gui
