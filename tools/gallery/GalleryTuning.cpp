// The tuning page, the custom scale editor and the MIDI monitor in the gallery, built on a MIDI
// processor with a tuning bank as the main window builds them.

#include "GalleryApp.h"
#include "GalleryPanels.h"

#include "app/ProcessFlags.h"
#include "audio_app/AudioApp_Base.h"
#include "editions/zorva/AppState.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "gui/panels/CustomScale.h"
#include "gui/panels/MIDI_Monitor.h"
#include "gui/panels/Tuning.h"
#include "library/CustomScales.h"
#include "library/Presets.h"
#include "library/Tuning.h"
#include "midi/MIDIProcessor.h"

namespace vx_gallery
{
namespace
{
/** An application object with a MIDI processor and a tuning bank, whose options switch the tuning
    page on with the full fine range.
*/
class Tuning_App : public Gallery_App
{
public:
    // The processor has to be installed before the bank is made, since the bank is built on it.
    explicit Tuning_App (int kind)
    {
        options.tuning_page_kind = kind;
        options.tuning_fine_max = 255;
        set_midi_processor (new qdk_midi::MIDIProcessor (this));
        get_midi_processor()->set_tuning_bank (qdk_midi::make_tuning_bank (get_app_state(), get_midi_processor(), 8));
    }
};

/** A page as the window builds it, with a few notes retuned in the working table. */
std::unique_ptr<qdk_gui::Tuning> make_page (Tuning_App& app, int pages, int width, int height)
{
    // The page is built on the application and its processor, so the caller must keep the
    // application alive as long as the page. The page count is set before ui_post_create and the
    // size after it.
    auto* midi = app.get_midi_processor();
    auto page = std::make_unique<qdk_gui::Tuning> (&app, midi);
    page->set_page_count (pages);
    page->ui_post_create();
    page->setBounds (0, 0, width, height);

    // Each triple is note, target and fine value, the last within the maximum of 255. Note 70
    // falls in the range 64-95 as well as 64-127, so both the phone's and the tablet's chosen page
    // include a retuned note.
    for (const auto& [note, target, fine] : std::vector<std::array<int, 3>>{{1, 0, 128}, {3, 2, 64}, {70, 69, 200}})
        page->send_row_edit (note, target, fine);
    // The handler is called directly instead of posting the command, so the store mark is there
    // before painting without a message loop.
    page->bar->handleCommandMessage (qdk_gui::Presets_UI::command_modified);
    return page;
}

Panel_Section tuning_pages()
{
    Panel_Section section{"Tuning page", {}};

    {
        Tuning_App app (0);
        qdk_gui::Tuning empty (&app, app.get_midi_processor());
        empty.ui_post_create();
        empty.setBounds (0, 0, 400, 80);
        section.tiles.push_back ({"no tuning page kind: empty", paint (empty)});
    }

    {
        Tuning_App app (1);
        // A desktop window's width, scaled down to the sheet's.
        auto page = make_page (app, 1, 1760, 900);
        // Both sides are scaled by the same 3/5: 1760 becomes 1056 and 900 becomes 540.
        section.tiles.push_back ({"desktop at 1760 x 900, shown at 3/5: 128 notes, three retuned, store marked",
                                  paint (*page).rescaled (1056, 540, juce::Graphics::highResamplingQuality)});
    }

    for (const bool phone : {false, true})
    {
        // The two flags exclude each other and are set before the application and page are built.
        qdk_app::layout_tablet = !phone;
        qdk_app::layout_phone = phone;
        Tuning_App app (1);
        // Four pages split the 128 notes into 32 each on the phone, and two pages into 64 each on
        // the tablet.
        auto page = make_page (app, phone ? 4 : 2, phone ? 800 : 1024, phone ? 480 : 700);
        // Buttons count from zero, so index 2 is the phone's third page, starting at note 2 x 32 =
        // 64. The synchronous notification turns the page before it is painted.
        page->page_buttons[phone ? 2 : 1]->setToggleState (true, juce::sendNotificationSync);
        section.tiles.push_back (
            {phone ? "phone: page 3 of 4 (notes 64-95)" : "tablet: page 2 of 2 (notes 64-127)", paint (*page)});
        qdk_app::layout_tablet = false;
        qdk_app::layout_phone = false;
    }

    return section;
}

Panel_Section scale_editor()
{
    Panel_Section section{"Custom scale editor", {}};
    Tuning_App app (0);
    qdk_audio_app::CustomScales list (app.get_app_state());
    // The second scale has five notes against seven in the first, which leaves the two unset
    // intervals in the editing picture.
    list.scales = {{"Custom 1", {0, 2, 4, 5, 7, 9, 11}}, {"Pentatonic", {0, 2, 4, 7, 9}}};

    qdk_gui::CustomScale editor (&app, &list);
    editor.setBounds (0, 0, 420, 60);
    section.tiles.push_back ({"browsing", paint (editor)});

    // Index 1 is "Pentatonic". It is chosen before editing starts, so that the editor opens on it.
    editor.fill_scales (1, true);
    // The handler is called by hand after a silent toggle, so editing starts once and at once.
    editor.edit_button.setToggleState (true, juce::dontSendNotification);
    editor.buttonClicked (&editor.edit_button);
    // Editing needs more room than browsing, so the height goes from 60 to 200.
    editor.setBounds (0, 0, 420, 200);
    section.tiles.push_back ({"editing \"Pentatonic\" (two intervals unset)", paint (editor)});
    return section;
}

Panel_Section monitor()
{
    Panel_Section section{"MIDI monitor", {}};
    using Line = qdk_midi::MIDI_Monitor_Line;

    qdk_midi::MIDI_Monitor_Buffer buffer;
    // The controller bytes match their text: 0xb0 is a control change on channel 1, 0x4a is
    // controller 74 and 0x40 is value 64.
    const uint8_t note_on[] = {0x90, 0x3c, 0x64}, note_off[] = {0x80, 0x3c, 0x00}, cc[] = {0xb0, 0x4a, 0x40};
    std::vector<uint8_t> dump{0x00, 0x20, 0x6b, 0x02};
    // Fills the dump to 300 bytes. Even positions run through A to Z and start again at i = 52;
    // odd ones hold i cut to seven bits, so 129 gives 1. All stay below 0x80, as SysEx data must.
    for (int i = 0; i < 296; ++i)
        dump.push_back ((uint8_t) (i % 2 == 0 ? 'A' + (i / 2) % 26 : i & 0x7f));

    buffer.add (Line::make_text ("Connected: ZORVASYNTH KB"), true);
    buffer.add (Line::make_midi (false, note_on, 3, "Note On", "C3 vel 100"), true);
    buffer.add (Line::make_midi (false, note_off, 3, "Note Off", "C3"), true);
    buffer.add (Line::make_midi (true, cc, 3, "CC 74", "Cutoff 64"), true);
    buffer.add (Line::make_sysex (true, dump.data(), (int) dump.size(), "Patch dump", -1), true);
    // The flag is set on the line before it is added, so the buffer receives it already marked.
    auto warning = Line::make_text ("Differed at byte 112");
    warning.flag_f = true;
    buffer.add (warning, true);
    // Takes just the first 40 of the 300 bytes, for a short line beside the long one.
    buffer.add (Line::make_sysex (false, dump.data(), 40, "Fetch request", 1), true);

    qdk_gui::MIDI_Monitor view;
    view.set_buffer (&buffer);
    view.setBounds (0, 0, 1100, 420);
    view.refresh();
    view.list.getViewport()->setViewPosition (0, 0);
    // The first true keeps the list from scrolling to the row, so the view stays at the top where
    // the line above put it; the second clears other selections.
    view.list.selectRow (3, true, true);
    section.tiles.push_back ({"text, note and SysEx lines, one row selected", paint (view)});
    return section;
}
} // namespace

std::vector<Panel_Section> tuning_sections()
{
    return {tuning_pages(), scale_editor(), monitor()};
}
} // namespace vx_gallery
