#pragma once

#include "gui/controls/MyCombo.h"
#include "gui/controls/MyLabel.h"
#include "gui/controls/MySlider.h"
#include "gui/panels/Presets_UI.h"
#include "gui/panels/UIComponent_Paged.h"
#include "library/Preset.h"
#include "library/TuningTable.h"

#include <functional>
#include <memory>
#include <optional>

namespace qdk_gui
{
/** The tuning page: one row per MIDI note that says which note the key plays ("Target") and how
    far it is detuned ("Tune"), with the tuning preset bar on top. The rows show the MIDI
    processor's working table, or a tuning preset chosen in the bar's selector; every edit goes to
    the working table, which the processor sends to the instrument.

    The page is built in ui_post_create, and only when the main window's options give it a tuning
    page kind.
*/
class Tuning : public UIComponent_Paged, public juce::ComboBox::Listener, public qdk_midi::Preset::Listener
{
public:
    /** One note's row. */
    class Note : public juce::Component, public juce::ComboBox::Listener, public juce::Slider::Listener
    {
    public:
        Note (Tuning& page, int note);
        ~Note() override;

        void comboBoxChanged (juce::ComboBox*) override;
        void sliderValueChanged (juce::Slider*) override;
        void sliderDragStarted (juce::Slider*) override;
        void sliderDragEnded (juce::Slider*) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        /** Shows an entry without telling anyone. */
        void show (int target_note, int fine);

        static constexpr juce::uint32 gradient_left = 0xff101010, gradient_right = 0xff282828;

        Tuning* page = nullptr;
        int note = 0;
        MyLabel name_label{"Note"};
        MultiCombo target{"Target"};
        MySlider tune{"Tune"};

    private:
        void send_edit();
        bool dragging = false;
    };

    Tuning (qdk_app::AudioApp_Interface* app, qdk_midi::TuningData::Listener* listener);
    ~Tuning() override;

    void ui_post_create() override;
    void resized() override;
    void show_page (int page) override;

    /** Shows table index in the rows: -1 the working table, else that tuning preset's. */
    void show_table (int index);

    /** The bar's selector: shows the chosen preset's table. */
    void comboBoxChanged (juce::ComboBox* box) override;

    /** A tuning preset was loaded: the rows show the working table again. */
    bool preset_changed (int kind, int index, const juce::String& name, bool, bool) override;

    /** Asked by the bar before the loaded preset changes (see Presets_UI::Options). */
    bool discard_check (std::function<void (bool)> carry_on);

    /** The warning that edits would be dropped, built apart from showing it. */
    static juce::MessageBoxOptions build_discard_alert();
    /** Shows a question; the answer is 1 for the first button. Tests put their own here. */
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)> ask;

    /** An edit of one row: into the working table, the bar marked modified. */
    void send_row_edit (int note, int target_note, int fine);

    /** The number of notes one page shows, and the rows per line of the layout. */
    int notes_per_page() const;
    int rows_per_line() const;

    static constexpr int note_count = qdk_midi::TuningData::Dump::note_count;
    static constexpr int lines_per_page = 8;
    static constexpr int working_table = -1;
    static constexpr int top_row_max_height = 50, top_row_margin_bottom = 10;
    static constexpr float page_buttons_grow = 0.2f;
    static constexpr int target_grid_columns = 8, target_grid_rows = 16;
    static constexpr int tune_box_width = 30, tune_box_height = 20;

    qdk_midi::TuningData::Listener* tuning_listener = nullptr;
    std::unique_ptr<Presets_UI> bar;
    juce::OwnedArray<Note> notes;
    int current_table = 0;

private:
    struct Edit
    {
        int note = 0, target = 0, fine = 0;
    };

    const qdk_midi::TuningData::TuningTable* find_table (int index);
    void apply_edit (const Edit& edit);
    void build();

    /** An edit made while a preset was shown waits here until that preset became the working table. */
    std::optional<Edit> pending_edit;
    bool awaiting_discard = false;
    std::shared_ptr<int> alive = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tuning)
};
} // namespace qdk_gui
