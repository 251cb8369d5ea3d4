#pragma once

#include "gui/controls/MyTextButton.h"
#include "gui/panels/UIComponent_Base.h"

#include <deque>
#include <memory>

namespace qdk_midi
{
class MIDI_Monitor_Buffer;
}

namespace qdk_gui
{
/** The MIDI monitor: the MIDI processor's monitor buffer as a list (one or more rows per line,
    bytes in hex with direction, label and description), copied with Ctrl+C, and the SysEx tools
    as buttons that only tell the listeners (the main window), which hand each request on.

    The list keeps an index of where each buffer line starts. A refresh indexes only the lines
    added since the last one and forgets the ones the buffer dropped from its front, so a flood
    of traffic costs work in proportion to the new lines, and the history stays as bounded as the
    buffer's.
*/
class MIDI_Monitor : public UIComponent_Base, public juce::Button::Listener
{
public:
    /** What the buttons ask for. An empty path means the default file. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void monitor_clear() = 0;
        virtual void monitor_save_output() = 0;
        virtual void monitor_fetch() = 0;
        virtual void monitor_scan() = 0;
        virtual void monitor_set_diff (bool on) = 0;
        virtual void monitor_load_sysex (const juce::String& path) = 0;
        virtual void monitor_parse_sysex (const juce::String& path) = 0;
        virtual void monitor_set_capture (bool on) = 0;
        virtual void monitor_send_sysex (const juce::String& path, bool upload) = 0;
    };

    /** One list row, copied out of the buffer. */
    struct Row
    {
        bool valid = false;
        bool first = false;    ///< the first row of its line
        juce::int64 line = -1; ///< the line's number since the last clear
        bool has_bytes = false;
        bool show_text = false;
        bool highlight = false;
        bool has_direction = false;
        bool inbound = false;
        juce::String label, description; ///< first row only
        juce::String hex, text;
    };

    /** The list model over the buffer. */
    class Lines : public juce::ListBoxModel
    {
    public:
        explicit Lines (MIDI_Monitor& owner);

        int getNumRows() override;
        int row_count() const;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;

        Row get_row (int row) const;

        /** Brings the index up to the buffer; answers how many rows left the front of the list
            (lines the buffer dropped), -1 after a rebuild.
        */
        int update_index();

        /** Rows a line takes with the buffer's bytes per row. */
        static int rows_of (int byte_count, int row_limit, int bytes_per_row);

        MIDI_Monitor& owner;
        qdk_midi::MIDI_Monitor_Buffer* buffer = nullptr;
        /** Absolute start row of each line the buffer still holds, oldest first. */
        std::deque<juce::int64> row_starts;
        /** Absolute row after the last indexed line; the list shows rows first_row .. total_rows - 1. */
        juce::int64 total_rows = 0;
        juce::int64 first_row = 0;
        int seen_bytes_per_row = -1;
        int seen_clear_count = -1;
        /** The buffer's drop count when the index last matched it, and when the index was rebuilt. */
        int seen_dropped = 0;
        int dropped_at_rebuild = 0;
        /** Lines indexed since construction: each line is indexed once unless the index is rebuilt. */
        juce::int64 lines_indexed = 0;
        /** Made once: rows are painted often, and a font is found by its name. */
        juce::Font small_face, large_face;
    };

    MIDI_Monitor();
    ~MIDI_Monitor() override;

    /** The buffer the list shows (the MIDI processor's); the next refresh rebuilds the index. */
    void set_buffer (qdk_midi::MIDI_Monitor_Buffer* buffer_in);
    qdk_midi::MIDI_Monitor_Buffer* get_buffer() const noexcept { return buffer; }

    /** Indexes what the buffer gained and updates the list; the view follows the newest row only
        when it was at the end.
    */
    void refresh();

    void add_listener (Listener* listener) { listeners.add (listener); }
    void remove_listener (Listener* listener) { listeners.remove (listener); }

    /** The selected rows as Ctrl+C copies them. */
    juce::String get_copy_text() const;

    /** What a Shift-click on a file button asks the user, built apart from showing it. */
    struct Chooser_Request
    {
        juce::String title;
        juce::String pattern;
        int flags = 0;
    };
    Chooser_Request build_file_chooser (const juce::Button& button) const;
    /** Shows the chooser; it stays alive until its callback ran. */
    void show_file_chooser (juce::Button& button);
    /** A chooser's answer: a file with a path is handed to the listeners, anything else is dropped. */
    void file_chosen (juce::Button& button, const juce::File& file);

    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;

    //============================================================================== look
    static constexpr int row_height = 15;
    static constexpr int scroll_bar_thickness = 20;
    static constexpr int button_row_height = 30;
    static constexpr int list_top = 35;
    static constexpr int diff_margin_right = 5;
    static constexpr juce::uint32 byte_line_odd = 0xff808080, byte_line_even = 0xff555555;
    static constexpr juce::uint32 text_line = 0xff483d8b, text_line_highlight = 0xff8b0000;
    static constexpr juce::uint32 selected_overlay = 0x99186ccb;
    static constexpr float small_font = 10.0f, large_font = 14.0f;
    static constexpr int number_width = 25, direction_width = 25;
    static constexpr int text_inset = 3;
    static constexpr int hex_width = 300, label_width = 75;
    static constexpr int text_bytes_reserve = 500, text_width = 300, text_description_width = 200;
    static constexpr int copy_number_width = 6, copy_direction_width = 4, copy_text_extra = 4;

    qdk_midi::MIDI_Monitor_Buffer* buffer = nullptr;
    Lines lines;
    juce::ListBox list;
    MyTextButton clear_button, save_output_button, diff_button, fetch_button, scan_button, save_sysex_button,
        load_sysex_button, send_sysex_button, upload_sysex_button, parse_sysex_button, only_when_visible_button;

private:
    bool is_file_button (const juce::Button* button) const;
    void tell_file_listeners (const juce::Button& button, const juce::String& path);
    bool at_end() const;

    juce::ListenerList<Listener> listeners;
    std::unique_ptr<juce::FileChooser> chooser;
    std::shared_ptr<int> alive = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDI_Monitor)
};
} // namespace qdk_gui
