/*
 * Shows a tuning table as one row per note, each with a target note and a fine value, under a bar
 * of stored presets. Choosing a preset in the bar displays its table; the first edit made on it
 * turns that preset into the working table. A row hands its edit to send_row_edit, which either
 * applies it at once or parks it in pending_edit until preset_changed reports the switch. The
 * question about unsaved changes is answered asynchronously, so callbacks test the alive token
 * before they touch the page. Rows and bar are created by build(), from ui_post_create.
 */
#include "gui/panels/Tuning.h"

#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/controls/NoteSlider.h"
#include "library/Presets.h"
#include "library/Tuning.h"
#include "midi/MIDIProcessor.h"

namespace qdk_gui
{
namespace
{
const qdk_app::MainGUI_Options& options_of (qdk_app::AudioApp_Interface* app)
{
    // Static, because a reference is returned and must stay valid when there is no application.
    static const qdk_app::MainGUI_Options defaults;
    return app != nullptr ? app->get_main_gui_options() : defaults;
}

juce::StringArray note_names (int note_zero_octave)
{
    juce::StringArray names;
    for (int i = 0; i < Tuning::note_count; ++i)
        names.add (NoteSlider::note_text (i, note_zero_octave));
    return names;
}
} // namespace

//==============================================================================
Tuning::Note::Note (Tuning& page_in, int note_in)
    : page (&page_in)
    , note (note_in)
{
    setName ("Note" + juce::String (note));
    const auto& options = options_of (page_in.get_app());
    const auto names = note_names (options.note_zero_octave);

    name_label.setText (names[note], juce::dontSendNotification);

    // A range of one value would make the slider's range invalid: such a row keeps its fine value.
    const int fine_min = options.tuning_fine_min, fine_max = options.tuning_fine_max;
    tune.setSliderStyle (juce::Slider::LinearHorizontal);
    // With both limits at 0 the range becomes 0 to 1 and the slider is disabled, so the user
    // cannot move it to the extra value.
    tune.setRange (fine_min, juce::jmax (fine_min + 1, fine_max), 1.0);
    tune.setEnabled (fine_max > fine_min);
    tune.setTextBoxStyle (juce::Slider::TextBoxLeft, false, tune_box_width, tune_box_height);
    tune.setTextBoxIsEditable (true);

    target.setup (this, target_grid_columns, target_grid_rows, names, {});
    target.set_popup_parent (page);
    // Each row starts out mapped to its own note. The listeners are attached further down, so
    // nothing in this set-up is sent as an edit.
    target.setSelectedItemIndex (note, juce::dontSendNotification);

    addAndMakeVisible (name_label);
    addAndMakeVisible (target);
    addAndMakeVisible (tune);

    target.addListener (this);
    tune.addListener (this);
}

Tuning::Note::~Note()
{
    target.removeListener (this);
    tune.removeListener (this);
}

void Tuning::Note::show (int target_note, int fine)
{
    // Both controls are set silently; otherwise displaying a table would come back as edits from
    // every row. The target is clamped to the known notes, so a negative one shows note 0.
    target.setSelectedItemIndex (juce::jlimit (0, note_count - 1, target_note), juce::dontSendNotification);
    tune.setValue (fine, juce::dontSendNotification);
}

void Tuning::Note::comboBoxChanged (juce::ComboBox*)
{
    send_edit();
}

void Tuning::Note::sliderDragStarted (juce::Slider*)
{
    dragging = true;
}

void Tuning::Note::sliderDragEnded (juce::Slider*)
{
    // Cleared before sending, so that value changes after the drag are again sent one by one.
    dragging = false;
    send_edit();
}

void Tuning::Note::sliderValueChanged (juce::Slider*)
{
    // A drag is one edit, sent when it ends; a value typed into the box (or a wheel step) has no
    // drag around it and is sent as it comes, so it is not lost.
    if (!dragging)
        send_edit();
}

void Tuning::Note::send_edit()
{
    const int target_note = target.getSelectedItemIndex();
    // A negative index means that no target is selected, so there is no complete edit to send.
    if (target_note < 0 || page == nullptr)
        return;

    page->send_row_edit (note, target_note, (int) tune.getValue());
}

void Tuning::Note::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (gradient_left), 0.0f, 0.0f, juce::Colour (gradient_right),
                                             (float) getWidth(), 0.0f, false));
    g.fillAll();
}

void Tuning::Note::resized()
{
    juce::FlexBox column, first_line;
    column.flexDirection = juce::FlexBox::Direction::column;
    first_line.flexDirection = juce::FlexBox::Direction::row;

    // The selector gets twice the width of the name: in a row 300 wide, 100 and 200. The slider
    // takes the lower half of the height.
    first_line.items.add (juce::FlexItem (name_label).withFlex (1.0f));
    first_line.items.add (juce::FlexItem (target).withFlex (2.0f));
    column.items.add (juce::FlexItem (first_line).withFlex (1.0f));
    column.items.add (juce::FlexItem (tune).withFlex (1.0f));
    column.performLayout (getLocalBounds().toFloat());
}

//==============================================================================
Tuning::Tuning (qdk_app::AudioApp_Interface* app_in, qdk_midi::TuningData::Listener* listener)
    : UIComponent_Paged (app_in, "Tuning")
    , tuning_listener (listener)
{
    // The box is shown asynchronously, so the answer arrives after discard_check has already
    // returned.
    ask = [] (const juce::MessageBoxOptions& options, std::function<void (int)> answer)
    { juce::AlertWindow::showAsync (options, std::move (answer)); };
}

Tuning::~Tuning()
{
    // Expires the token first, so an answer or a bar callback that comes later finds the page gone
    // and does nothing.
    alive.reset();

    if (bar != nullptr)
    {
        bar->preset_selector.removeListener (this);
        // The SysEx processor was given a raw pointer to the bar, which must be withdrawn before
        // the bar is destroyed.
        if (auto* processor = get_midi_processor())
            if (auto* sysex = processor->get_sysex_processor())
                sysex->remove_listener (bar.get());
    }
}

void Tuning::ui_post_create()
{
    // Page kind 0 gets no rows or bar. The isEmpty test keeps a repeated call from adding a second
    // set of rows.
    if (options_of (get_app()).tuning_page_kind != 0 && notes.isEmpty())
        build();

    UIComponent_Base::ui_post_create();
}

void Tuning::build()
{
    auto* processor = get_midi_processor();
    auto* sysex = processor != nullptr ? processor->get_sysex_processor() : nullptr;

    for (int i = 0; i < note_count; ++i)
        addAndMakeVisible (notes.add (new Note (*this, i)));

    // On a rebuild the old bar has to be unregistered here, because the assignment below destroys
    // it.
    if (bar != nullptr && sysex != nullptr)
        sysex->remove_listener (bar.get());

    auto* tunings = processor != nullptr ? processor->get_tuning_bank() : nullptr;
    bar = std::make_unique<Presets_UI> (tunings != nullptr ? tunings->get_size() : 0, 1);
    addAndMakeVisible (*bar);
    if (sysex != nullptr)
        sysex->add_listener (bar.get());
    bar->preset_selector.addListener (this);

    Presets_UI::Options options;
    options.show_load_save = options.strip_load_save = options.save_whole_list = options.tuning_list = true;
    bar->in_strip = true;
    // The bar keeps this callback, so it holds only a weak token; once the page is gone it answers
    // false and never calls carry_on.
    options.discard_check = [this, weak = std::weak_ptr<int> (alive)] (std::function<void (bool)> carry_on)
    { return !weak.expired() && discard_check (std::move (carry_on)); };

    bar->set_presets (this, false, processor != nullptr ? processor->get_tuning_bank() : nullptr, 0, options, {}, {});
    bar->load_preset (0, false, 0, false);

    if (page_count >= 2)
        show_page (current_page);
    resized();
}

int Tuning::notes_per_page() const
{
    // The page count follows the layout (one, two or four pages): each page shows its equal share
    // of the notes, so that every note is on exactly one page.
    return page_count >= 2 ? (note_count + page_count - 1) / page_count : note_count;
}

int Tuning::rows_per_line() const
{
    // Rounds up so that no note is left without a cell. If a page held 32 notes on 5 lines, this
    // would give (32 + 4) / 5 = 7 per line: 35 cells, 3 of them blank.
    return (notes_per_page() + lines_per_page - 1) / lines_per_page;
}

void Tuning::show_page (int page)
{
    // With a single page every row stays visible, so there is nothing to switch.
    if (page_count < 2)
        return;

    const int per_page = notes_per_page();
    // A page covers a half-open range: at 32 notes per page, page 1 shows rows 32 to 63.
    for (int i = 0; i < notes.size(); ++i)
        notes[i]->setVisible (i >= page * per_page && i < (page + 1) * per_page);

    // Rows are placed by current_page, not by the argument, so current_page must already equal
    // page when this is called.
    resized();
}

void Tuning::resized()
{
    const bool mobile = qdk_app::is_phone_or_tablet();

    juce::FlexBox top;
    top.flexDirection = juce::FlexBox::Direction::row;
    if (bar != nullptr)
        top.items.add (juce::FlexItem (*bar).withFlex (1.0f).withMaxHeight ((float) top_row_max_height));
    // An empty item reserves the space for the page buttons. It must stay the last one in the row,
    // because its bounds are read back below through getLast().
    if (mobile)
        top.items.add (juce::FlexItem().withFlex (page_buttons_grow));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (juce::FlexItem (top)
                          .withFlex (1.0f)
                          .withMaxHeight ((float) top_row_max_height)
                          .withMargin ({0, 0, (float) top_row_margin_bottom, 0}));

    // Declared outside the loop because the column's items refer to these boxes, which must live
    // until performLayout has run.
    juce::FlexBox lines[lines_per_page];

    if (!notes.isEmpty())
    {
        const int per_page = notes_per_page();
        const int per_line = rows_per_line();
        const int first = page_count >= 2 ? per_page * current_page : 0;

        for (int line = 0; line < lines_per_page; ++line)
        {
            lines[line].flexDirection = juce::FlexBox::Direction::row;

            for (int j = 0; j < per_line; ++j)
            {
                const int index = first + line * per_line + j;
                // Cells beyond the page's share or the last note get an empty item of the same
                // weight, so a short line keeps the same cell width as the full ones.
                if (index < notes.size() && index < first + per_page)
                    lines[line].items.add (juce::FlexItem (*notes[index]).withFlex (1.0f));
                else
                    lines[line].items.add (juce::FlexItem().withFlex (1.0f));
            }

            column.items.add (juce::FlexItem (lines[line]).withFlex (1.0f));
        }
    }

    column.performLayout (getLocalBounds().toFloat());

    if (mobile)
    {
        // Valid only after performLayout, which also lays out the nested top row and fills in the
        // bounds of its items.
        layout_page_buttons (top.items.getLast().currentBounds.getSmallestIntegerContainer());
        for (int i = 0; i < page_buttons.size(); ++i)
        {
            page_buttons[i]->setVisible (true);
            page_buttons[i]->setToggleState (i == current_page, juce::dontSendNotification);
        }
    }
}

const qdk_midi::TuningData::TuningTable* Tuning::find_table (int index)
{
    auto* processor = get_midi_processor();
    if (processor == nullptr)
        return nullptr;

    // The working table lives in the processor, not in the bank, so its index is handled before
    // the bank's range check.
    if (index == working_table)
        return &processor->get_current_tuning();

    auto* bank = processor->get_tuning_bank();
    if (bank == nullptr || index < 0 || index >= bank->get_count())
        return nullptr;

    // A bank entry of another type, or none, gives null, which callers treat as no table.
    auto* tuning = dynamic_cast<qdk_midi::Tuning*> (bank->get (index, false, true, true));
    return tuning != nullptr ? &tuning->table : nullptr;
}

void Tuning::show_table (int index)
{
    const auto* table = find_table (index);
    // When the table cannot be found, the rows and current_table both stay as they were, so they
    // keep matching each other.
    if (table == nullptr)
        return;

    for (int i = 0; i < notes.size(); ++i)
    {
        const auto entry = table->get_entry (i);
        notes[i]->show (entry.target, entry.fine);
    }

    current_table = index;
}

void Tuning::comboBoxChanged (juce::ComboBox* box)
{
    // This handler only displays the chosen table; the working table is not touched until a row is
    // edited.
    if (bar != nullptr && box == &bar->preset_selector)
        show_table (box->getSelectedItemIndex());
}

bool Tuning::preset_changed (int, int, const juce::String&, bool, bool)
{
    // This also makes current_table the working table, so it has to come before the waiting edit,
    // which is sent for current_table.
    show_table (working_table);

    if (bar != nullptr && bar->is_modified())
        bar->postCommandMessage (Presets_UI::command_not_modified);

    if (pending_edit.has_value())
    {
        // Copied and cleared before it is applied, so that one edit cannot be applied twice.
        const auto edit = *pending_edit;
        pending_edit.reset();
        apply_edit (edit);
    }

    return true;
}

juce::MessageBoxOptions Tuning::build_discard_alert()
{
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::WarningIcon)
        .withTitle ("Discard Changes - Tuning")
        .withMessage ("Changes made to this preset will be discarded if you continue")
        .withButton ("Ok")
        .withButton ("Cancel");
}

bool Tuning::discard_check (std::function<void (bool)> carry_on)
{
    auto* processor = get_midi_processor();

    // With nothing to lose, carry_on runs before this returns true. Otherwise false is returned
    // while the question is open, and carry_on runs later or not at all.
    if (processor == nullptr || !processor->get_current_tuning().changed)
    {
        carry_on (true);
        return true;
    }

    // Set before asking, so that an ask which answers at once still leaves it false afterwards.
    awaiting_discard = true;
    ask (build_discard_alert(),
         [this, weak = std::weak_ptr<int> (alive), carry_on] (int result)
         {
             if (weak.expired())
                 return;

             awaiting_discard = false;

             if (result != 1)
             {
                 // The preset and the edits stay as they were; an edit that waited for the change goes.
                 pending_edit.reset();
                 return;
             }

             // Cleared before carrying on, so a further check on that path finds no changes and
             // does not ask again.
             if (auto* p = get_midi_processor())
                 p->get_current_tuning().changed = false;
             carry_on (true);
         });
    return false;
}

void Tuning::send_row_edit (int note, int target_note, int fine)
{
    const Edit edit{note, target_note, fine};

    // The rows show a preset, not the working table: the edit is meant for what is shown, so that
    // preset becomes the working table first (after the usual check for edits it would drop), and
    // the edit goes on top of it.
    if (current_table != working_table && bar != nullptr && find_table (current_table) != nullptr)
    {
        const int shown = current_table;
        // Stored before the preset change, since preset_changed may arrive during the call and
        // picks the edit up from here. For example, moving note 60 to 61 while preset 3 is shown
        // parks that edit, switches to preset 3, and preset_changed then applies it to the working
        // table.
        pending_edit = edit;

        if (bar->change_preset (shown))
            return;

        // A false result has two meanings: the question is still open, and the edit must wait for
        // the answer, or the change did not happen, and the edit is dropped so that a later preset
        // change cannot pick it up.
        if (!awaiting_discard)
            pending_edit.reset();

        // Until the user agrees, the rows show the preset as it is stored.
        show_table (shown);
        return;
    }

    apply_edit (edit);
}

void Tuning::apply_edit (const Edit& edit)
{
    // The listener makes the actual change to the tuning; the page itself never writes to a table.
    if (tuning_listener != nullptr)
        tuning_listener->set_tuning_note (current_table, edit.note, edit.target, edit.fine);

    // After a preset switch the rows have just been refilled from the working table, so the edited
    // row is set again to show the new values. The call is silent and starts no further edit.
    if (edit.note >= 0 && edit.note < notes.size())
        notes[edit.note]->show (edit.target, edit.fine);

    if (bar != nullptr && !bar->is_modified())
        bar->postCommandMessage (Presets_UI::command_modified);
}
} // namespace qdk_gui
