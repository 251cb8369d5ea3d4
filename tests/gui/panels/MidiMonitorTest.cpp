/*
 * Checks the MIDI monitor panel from the lines put into its buffer to the rows, pixels, copied
 * text and listener calls that come out. Most tests fill the buffer of a Monitor_Rig, call
 * refresh() so that the monitor indexes the new lines, and then read rows back through the list
 * and its model. That order matters, since the rows reflect the buffer as it stood at the last
 * refresh. The button test uses a bare monitor with a listener that writes its calls down as text.
 * The last test takes its buffer from an instrument's processor instead and fills it by a fetch.
 */
#include "editions/zorva/ZorvaMidiFixture.h"
#include "gui/panels/MIDI_Monitor.h"
#include "midi/MIDI_Monitor_Buffer.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qdk_gui::MIDI_Monitor;
using qdk_midi::MIDI_Monitor_Buffer;
using qdk_midi::MIDI_Monitor_Line;

/** Records every listener call as one text. */
struct Recording_Listener : MIDI_Monitor::Listener
{
    void monitor_clear() override { calls.add ("clear"); }
    void monitor_save_output() override { calls.add ("save_output"); }
    void monitor_fetch() override { calls.add ("fetch"); }
    void monitor_scan() override { calls.add ("scan"); }
    // The bool goes through int so that the text ends in 1 or 0, the form the button table
    // expects, such as "diff 1".
    void monitor_set_diff (bool on) override { calls.add ("diff " + juce::String ((int) on)); }
    // The quotes keep an empty path visible: a click without a file reads "load ''".
    void monitor_load_sysex (const juce::String& path) override { calls.add ("load '" + path + "'"); }
    void monitor_parse_sysex (const juce::String& path) override { calls.add ("parse '" + path + "'"); }
    void monitor_set_capture (bool on) override { calls.add ("capture " + juce::String ((int) on)); }
    void monitor_send_sysex (const juce::String& path, bool upload) override
    {
        calls.add ("send '" + path + "' " + juce::String ((int) upload));
    }

    // Kept in call order and joined with "|" by the button test, so a listener told twice would
    // show as "clear|clear" and fail.
    juce::StringArray calls;
};

// The mask keeps each value within the seven bits of a MIDI data byte, so the count starts again
// at 0 after 127: byte 128 is 0 and byte 299 is 43.
std::vector<uint8_t> counting_bytes (int n)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < n; ++i)
        bytes.push_back ((uint8_t) (i & 0x7f));
    return bytes;
}

/** A monitor of a desktop size over a buffer of its own. */
struct Monitor_Rig
{
    // The row width belongs to the buffer, not to the monitor. With the default of 16 a 300-byte
    // dump needs 19 rows; the copy test passes 4 so that six bytes already wrap.
    explicit Monitor_Rig (int bytes_per_row = 16)
        : buffer (bytes_per_row)
    {
        monitor.set_buffer (&buffer);
        monitor.setBounds (0, 0, 900, 335); // the list is 300 high: 20 rows
    }

    void add_text (const juce::String& text, bool highlight = false)
    {
        auto line = MIDI_Monitor_Line::make_text (text);
        line.flag_f = highlight;
        buffer.add (line, true);
    }

    // Integer division turns the pixel offset into a row index, so a row that is partly scrolled
    // off still counts as the top one.
    int view_top_row() const { return monitor.list.getViewport()->getViewPositionY() / MIDI_Monitor::row_height; }

    // Declared before the monitor, so it is destroyed after it and the address given to set_buffer
    // stays valid for the monitor's whole life.
    MIDI_Monitor_Buffer buffer;
    MIDI_Monitor monitor;
};

class MidiMonitor : public vx_test::MessageLoop
{
};

TEST_F (MidiMonitor, LinesTakeRowsByTheirBytesAndLimit)
{
    // The limit is an upper bound on the rows. With -1, 300 bytes may take 300 / 16 + 1 = 19 and
    // need all of them, while 16 bytes may take 2 but need 1. A limit of 0 still leaves one row,
    // so no line disappears from the list.
    struct Case
    {
        int bytes, limit, rows;
    };
    // No bytes: one row; otherwise ceil(n / 16), cut at the limit (-1: n / 16 + 1).
    const Case cases[] = {{0, -1, 1}, {300, -1, 19}, {300, 4, 4}, {16, -1, 1}, {32, -1, 2}, {3, 0, 1}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bytes) + " bytes, limit " + juce::String (c.limit));
        Monitor_Rig rig;
        const auto bytes = counting_bytes (c.bytes);
        // make_text gives the line without bytes that the zero case needs; its row comes from the
        // text alone.
        if (c.bytes == 0)
            rig.add_text ("text");
        else
            rig.buffer.add (MIDI_Monitor_Line::make_sysex (false, bytes.data(), c.bytes, "dump", c.limit), true);

        rig.monitor.refresh();
        EXPECT_EQ (rig.monitor.lines.getNumRows(), c.rows);
    }

    // An empty buffer gives no rows, and Ctrl+A then selects nothing.
    Monitor_Rig empty;
    empty.monitor.refresh();
    EXPECT_EQ (empty.monitor.lines.getNumRows(), 0);
    // The key counts as handled even when there is nothing to select.
    EXPECT_TRUE (empty.monitor.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (empty.monitor.list.getNumSelectedRows(), 0);
}

// The four rows are a plain text, a highlighted text, an incoming message and an outgoing one. The
// two messages differ only in make_midi's first argument, so their different greys can come from
// the direction alone.
TEST_F (MidiMonitor, RowsPaintTheirLineColoursAndTheSelectionOverlay)
{
    Monitor_Rig rig;
    const uint8_t note[] = {0x90, 0x3c, 0x64};
    rig.add_text ("plain");
    rig.add_text ("alarm", true);
    rig.buffer.add (MIDI_Monitor_Line::make_midi (true, note, 3, "Note", "C3"), true);
    rig.buffer.add (MIDI_Monitor_Line::make_midi (false, note, 3, "Note", "C3"), true);
    rig.monitor.refresh();

    struct Case
    {
        int row;
        juce::uint32 colour;
    };
    const Case cases[] = {{0, 0xff483d8b}, {1, 0xff8b0000}, {2, 0xff555555}, {3, 0xff808080}};

    for (const auto& c : cases)
    {
        for (const bool selected : {false, true})
        {
            SCOPED_TRACE (juce::String (c.row) + (selected ? " selected" : ""));
            juce::Image image (juce::Image::ARGB, 900, MIDI_Monitor::row_height, true);
            {
                // The inner scope ends the Graphics before the pixels are read, so that no drawing
                // is still pending in the context.
                juce::Graphics g (image);
                rig.monitor.lines.paintListBoxItem (c.row, g, 900, MIDI_Monitor::row_height, selected);
            }
            auto expected = juce::Colour (c.colour);
            if (selected)
                expected = expected.overlaidWith (juce::Colour (MIDI_Monitor::selected_overlay));
            // Far right, where no column writes.
            const auto pixel = image.getPixelAt (890, 1);
            // The tolerance of 2 per channel leaves room for rounding when the translucent overlay
            // is blended in.
            EXPECT_NEAR (pixel.getRed(), expected.getRed(), 2);
            EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 2);
            EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 2);
        }
    }
}

/** How wide the ink in the area runs, first to last pixel column: pixels clearly apart from the
    area's background, read at its right end where no text reaches.
*/
int ink_width (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto background = image.getPixelAt (area.getRight() - 2, area.getCentreY()).getPerceivedBrightness();
    // -1 means that no ink has been seen yet. The left edge is set once and the right edge moves
    // with each inked column, so ink in columns 10 to 40 gives 31, and an area without ink gives
    // 0.
    int left = -1, right = -1;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (std::abs (image.getPixelAt (x, y).getPerceivedBrightness() - background) > 0.2f)
            {
                left = left < 0 ? x : left;
                right = x;
                // One inked pixel settles the column; this leaves only the inner loop and goes on
                // with the next x.
                break;
            }
    return left < 0 ? 0 : right - left + 1;
}

// The monitor's small text (line numbers, directions, labels and descriptions) is read on a desktop
// screen beside the bytes: painted by the monitor itself, the same letters in the small face run
// nearly as long as in the bytes' own face (a face's letters grow with its height).
TEST_F (MidiMonitor, TheSmallTextIsNearlyAsLargeAsTheBytesText)
{
    Monitor_Rig rig;
    const juce::String letters ("WWWWWWWW");
    // The same eight letters go in as the bytes and as the description, so the row paints them
    // once in each face and the two widths can be compared directly.
    rig.buffer.add (
        MIDI_Monitor_Line::make_sysex (false, (const uint8_t*) letters.toRawUTF8(), letters.length(), letters, -1),
        true);
    rig.monitor.refresh();
    ASSERT_EQ (rig.monitor.lines.getNumRows(), 1);

    juce::Image image (juce::Image::RGB, rig.monitor.getWidth(), rig.monitor.getHeight(), true);
    {
        juce::Graphics g (image);
        // Paints the children as well, so the list's rows land in the image at the monitor's own
        // coordinates.
        rig.monitor.paintEntireComponent (g, false);
    }

    // The row's columns: number and direction, the bytes, their letters, then the description.
    juce::Rectangle<int> row (0, MIDI_Monitor::list_top, rig.monitor.list.getVisibleRowWidth(),
                              MIDI_Monitor::row_height);
    // The row is cut up from the left. Taking away all but text_bytes_reserve drops the bytes
    // column, whose width varies with the monitor, and leaves the fixed strip that starts with the
    // letters and goes on with the description.
    row.removeFromLeft (MIDI_Monitor::number_width + MIDI_Monitor::direction_width);
    row.removeFromLeft (row.getWidth() - MIDI_Monitor::text_bytes_reserve);
    const auto bytes_letters = row.removeFromLeft (MIDI_Monitor::text_width);
    const auto description = row.removeFromLeft (MIDI_Monitor::text_description_width);

    const int large = ink_width (image, bytes_letters), small = ink_width (image, description);
    // Without this check two empty columns would pass the comparison below as 0 >= 0. With ink, a
    // width of 100 px for the bytes' letters asks for at least 85 px of small text: 13/14 is about
    // 93 percent, 10/14 about 71.
    ASSERT_GT (large, 0) << "the bytes' letters are not drawn";
    // 13 px against 14 px; a 10 px face runs less than three quarters as long.
    EXPECT_GE (small * 100, large * 85) << "the small text runs " << small << " px against " << large << " px";
}

TEST_F (MidiMonitor, TheViewFollowsNewRowsOnlyFromTheEnd)
{
    Monitor_Rig rig;
    for (int i = 0; i < 100; ++i)
        rig.add_text ("line " + juce::String (i));
    rig.monitor.refresh();
    // With 20 rows in view, the end of 100 rows has row 80 at the top.
    EXPECT_EQ (rig.view_top_row(), 80);

    // Row 10 is away from the end, so the next refresh must add its 50 rows without moving the
    // view.
    rig.monitor.list.getViewport()->setViewPosition (0, 10 * MIDI_Monitor::row_height);
    for (int i = 100; i < 150; ++i)
        rig.add_text ("line " + juce::String (i));
    rig.monitor.refresh();
    EXPECT_EQ (rig.monitor.lines.getNumRows(), 150);
    EXPECT_EQ (rig.view_top_row(), 10);

    // Brings the view back to the end, with row 130 of 150 at the top, so following starts again:
    // one more line makes it 151 - 20 = 131.
    rig.monitor.list.scrollToEnsureRowIsOnscreen (149);
    rig.add_text ("line 150");
    rig.monitor.refresh();
    EXPECT_EQ (rig.view_top_row(), 131);
}

// Ten seconds of 10,000 lines a second, refreshed every 50 ms as the window does: each line is
// indexed once, the list holds no more than the buffer keeps, and its rows stay on the lines they
// show while the oldest ones are dropped.
TEST_F (MidiMonitor, AFloodIsIndexedOnceAndStaysBoundedAndCurrent)
{
    Monitor_Rig rig;
    constexpr int per_refresh = 500, refreshes = 200;

    for (int r = 0; r < refreshes; ++r)
    {
        for (int i = 0; i < per_refresh; ++i)
            rig.add_text ("flood " + juce::String (r * per_refresh + i));
        rig.monitor.refresh();
    }

    constexpr int total = per_refresh * refreshes;
    const int kept = (int) MIDI_Monitor_Buffer::max_lines;
    // A refresh that indexed the whole buffer again would push this counter above the 100,000
    // lines added.
    EXPECT_EQ (rig.monitor.lines.lines_indexed, total);
    EXPECT_EQ (rig.monitor.lines.getNumRows(), kept);

    const auto first = rig.monitor.lines.get_row (0);
    const auto last = rig.monitor.lines.get_row (kept - 1);
    ASSERT_TRUE (first.valid && last.valid);
    // A line's number counts on from the first line added and does not change when older ones are
    // dropped, so row 0 now shows line total - kept.
    EXPECT_EQ (first.line, total - kept);
    EXPECT_EQ (first.description, "flood " + juce::String (total - kept));
    EXPECT_EQ (last.description, "flood " + juce::String (total - 1));
    EXPECT_EQ (rig.view_top_row(), kept - 20);

    // Scrolled up with a line selected, the view and the selection stay on their lines while the
    // buffer drops older ones.
    rig.monitor.list.getViewport()->setViewPosition (0, 5000 * MIDI_Monitor::row_height);
    // The first true stops the list from scrolling to the selected row, which leaves row 5000 at
    // the top and the selected line three below it.
    rig.monitor.list.selectRow (5003, true, true);
    // Row numbers shift when old lines go, so the line's own number is what gets compared after
    // the refresh.
    const auto watched = rig.monitor.lines.get_row (5003).line;
    for (int i = 0; i < per_refresh; ++i)
        rig.add_text ("more " + juce::String (i));
    rig.monitor.refresh();

    EXPECT_EQ (rig.monitor.lines.get_row (rig.view_top_row()).line, watched - 3);
    EXPECT_EQ (rig.monitor.lines.get_row (rig.monitor.list.getSelectedRow()).line, watched);

    // Lines dropped between two refreshes are not shown as other lines.
    for (int i = 0; i < kept; ++i)
        rig.add_text ("late " + juce::String (i));
    // The loop added as many lines as the buffer keeps, so the lines the index still points to are
    // gone. The row reports itself invalid until the refresh finds "late 0" at the front.
    EXPECT_FALSE (rig.monitor.lines.get_row (0).valid);
    rig.monitor.refresh();
    EXPECT_EQ (rig.monitor.lines.get_row (0).description, "late 0");
}

TEST_F (MidiMonitor, ClearingRebuildsTheIndexAndDropsTheSelection)
{
    Monitor_Rig rig;
    for (int i = 0; i < 5; ++i)
        rig.add_text ("before " + juce::String (i));
    rig.monitor.refresh();
    rig.monitor.list.selectRangeOfRows (1, 3, true);

    // Clearing and adding happen between two refreshes, so the monitor has to notice that its
    // index of five lines is out of date. Numbering starts again at 0, and the selected rows 1 to
    // 3 no longer exist.
    rig.buffer.clear();
    rig.add_text ("after");
    rig.monitor.refresh();

    EXPECT_EQ (rig.monitor.lines.getNumRows(), 1);
    EXPECT_EQ (rig.monitor.list.getNumSelectedRows(), 0);
    const auto row = rig.monitor.lines.get_row (0);
    EXPECT_EQ (row.line, 0);
    EXPECT_EQ (row.description, "after");
}

TEST_F (MidiMonitor, CtrlCCopiesTheSelectedRowsAsAlignedText)
{
    // Four bytes per row split the six-byte dump in two. Its rows are then numbered 00: and 01:,
    // bytes that are not printable become dots, and only the first row carries the line number,
    // direction and description.
    Monitor_Rig rig (4);
    const uint8_t cc[] = {0xB0, 0x4A, 0x40};
    const uint8_t dump[] = {0xF0, 0x01, 0x02, 0x41, 0x42, 0xF7};
    rig.add_text ("hello");
    rig.buffer.add (MIDI_Monitor_Line::make_midi (true, cc, 3, "CC", "Cutoff 64"), true);
    rig.buffer.add (MIDI_Monitor_Line::make_sysex (false, dump, 6, "dump", -1), true);
    rig.buffer.add (MIDI_Monitor_Line::make_midi (false, cc, 3, {}, {}), true);
    rig.monitor.refresh();

    EXPECT_TRUE (rig.monitor.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (rig.monitor.get_copy_text(), "0     hello\n"
                                            "1     In  b0 4a 40  CC  Cutoff 64\n"
                                            "2     Out 00: f0 01 02 41   ...A  dump\n"
                                            "          01: 42 f7         B.\n"
                                            "3     Out b0 4a 40");
    EXPECT_TRUE (rig.monitor.keyPressed (juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0)));
    // A shortcut the monitor does not use returns false, which lets JUCE offer the key to other
    // components.
    EXPECT_FALSE (rig.monitor.keyPressed (juce::KeyPress ('x', juce::ModifierKeys::commandModifier, 0)));
}

TEST_F (MidiMonitor, ButtonsTellTheListenersOnce)
{
    MIDI_Monitor monitor;
    Recording_Listener listener;
    monitor.add_listener (&listener);
    // Added a second time on purpose: each click below must still produce a single call.
    monitor.add_listener (&listener);

    struct Case
    {
        juce::Button* button;
        juce::String call;
    };
    // The cases share one monitor, so their order counts: the first click on diff turns it on and
    // the later one turns it off. The last button changes only the monitor itself and tells
    // nobody.
    const Case cases[] = {{&monitor.clear_button, "clear"},
                          {&monitor.save_output_button, "save_output"},
                          {&monitor.diff_button, "diff 1"},
                          {&monitor.fetch_button, "fetch"},
                          {&monitor.scan_button, "scan"},
                          {&monitor.save_sysex_button, "capture 1"},
                          {&monitor.load_sysex_button, "load ''"},
                          {&monitor.send_sysex_button, "send '' 0"},
                          {&monitor.upload_sysex_button, "send '' 1"},
                          {&monitor.parse_sysex_button, "parse ''"},
                          {&monitor.diff_button, "diff 0"},
                          {&monitor.only_when_visible_button, ""}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button->getButtonText());
        listener.calls.clear();
        c.button->triggerClick();
        // triggerClick posts the click instead of running it, so the message loop has to turn
        // before the calls are read.
        vx_test::runMessageLoopFor (20);
        EXPECT_EQ (listener.calls.joinIntoString ("|"), c.call);
    }

    // Shift-click: the chooser asks for a SysEx file under the button's text; a cancelled one tells
    // nobody, a chosen one hands its path on.
    const auto request = monitor.build_file_chooser (monitor.load_sysex_button);
    EXPECT_EQ (request.title, "Load Sysex");
    EXPECT_EQ (request.pattern, "*.syx");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    listener.calls.clear();
    // A default juce::File stands for a cancelled chooser.
    monitor.file_chosen (monitor.load_sysex_button, juce::File());
    EXPECT_TRUE (listener.calls.isEmpty());
    const auto chosen = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bank.syx");
    monitor.file_chosen (monitor.upload_sysex_button, chosen);
    EXPECT_EQ (listener.calls.joinIntoString ("|"), "send '" + chosen.getFullPathName() + "' 1");
}

TEST_F (MidiMonitor, OnlyTheEverydayToolsTakeRoomAndScanStaysHidden)
{
    for (const int stage : {0, 101})
    {
        SCOPED_TRACE (stage);
        // The stage is a global that has to be set before the monitor is built. At 0 the diff
        // button is hidden, yet the visible buttons still reach the right edge at 800.
        qdk_app::release_stage = stage;
        MIDI_Monitor monitor;
        monitor.setBounds (0, 0, 800, 400);

        EXPECT_EQ (monitor.list.getBounds(), juce::Rectangle<int> (0, 35, 800, 365));
        EXPECT_EQ (monitor.clear_button.getY(), 0);
        EXPECT_EQ (monitor.clear_button.getHeight(), 30);
        EXPECT_TRUE (monitor.save_sysex_button.isVisible());
        EXPECT_EQ (monitor.diff_button.isVisible(), stage != 0);
        EXPECT_EQ (monitor.save_sysex_button.getRight(), 800);
        EXPECT_FALSE (monitor.scan_button.isVisible());
    }
    // The checks above are EXPECTs, which do not leave the test, so the global is put back even
    // after a failure.
    qdk_app::release_stage = 0;
}

//==============================================================================
class MidiMonitorRoad : public vx_test::Zorva_Midi
{
};

TEST_F (MidiMonitorRoad, ASysexFromTheInstrumentAppearsAsAnIncomingRow)
{
    auto& z = add_instance();
    ASSERT_TRUE (z.connect());
    // Empties the monitor after connecting, so that a matching row must come from the fetch.
    z.processor->get_monitor().clear();
    ASSERT_TRUE (fetch (z, 0));

    MIDI_Monitor monitor;
    monitor.setBounds (0, 0, 900, 400);
    monitor.set_buffer (&z.processor->get_monitor());
    monitor.refresh();

    bool found = false;
    for (int row = 0; row < monitor.lines.getNumRows() && !found; ++row)
    {
        const auto r = monitor.lines.get_row (row);
        // Only the first row of a line is accepted, as it is the one that holds the opening f0 of
        // the SysEx.
        found = r.valid && r.first && r.inbound && r.has_direction && r.hex.contains ("f0");
    }
    EXPECT_TRUE (found);

    juce::Image image (juce::Image::ARGB, 900, 400, true);
    juce::Graphics g (image);
    // Nothing is compared here; the paint only has to run through with lines from a real exchange.
    monitor.paintEntireComponent (g, false);
}
} // namespace
