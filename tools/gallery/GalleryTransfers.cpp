// The patch bar's transfers in the gallery: the progress window of a bulk transfer and the
// questions and reports of fetching, initialising and uploading, in the desktop and tablet layouts.

#include "GalleryPanels.h"

#include "app/AppState.h"
#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/panels/BulkPresetTask.h"
#include "gui/panels/Presets_UI.h"
#include "gui/panels/SysexTesterTask.h"
#include "library/Presets.h"

namespace vx_gallery
{
namespace
{
// One object acts both as the bar's parent component and as its main_gui, with nothing added to
// what it inherits.
struct Transfer_Window : juce::Component, qdk_app::MainGUI_Interface, qdk_gui::Presets_UI::Host
{
};

/** A bar on 1024 patches in eight banks whose flows hand their boxes to the gallery. */
struct Transfer_Rig
{
    Transfer_Rig()
    {
        // 1024 patches in eight banks make 128 a bank, the count that the bulk transfer titles
        // show.
        set = std::make_unique<qdk_midi::Presets> ("ZorvaPatches", "Patch", "Patches", 1024, 1, 8);
        for (int i = 0; i < 1024; ++i)
            set->attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, i, "Warm Pad", "Patch"), false);
        set->set_temp_preset (std::make_unique<qdk_midi::Preset> (nullptr, 0, "Edit", "Patch"), 0);
        window.setSize (1024, 700);
        bar = std::make_unique<qdk_gui::Presets_UI> (set.get());
        bar->main_gui = &window;
        window.addAndMakeVisible (*bar);
        bar->setBounds (0, 0, 900, 30);
        qdk_gui::Presets_UI::Options options;
        options.offer_burn = true;
        // Agrees at once through the callback, so the flows go straight on to their own questions.
        options.discard_check = [] (std::function<void (bool)> then)
        {
            then (true);
            return true;
        };
        bar->set_presets (nullptr, true, set.get(), 0, options, {}, false);
        // With 128 patches a bank, index 130 is the third patch of the second bank (130 - 128 = 2,
        // counted from zero).
        bar->current_index = 130;
        // A question is recorded instead of shown, and its callback waits for answer(). There is
        // one slot, so a new question replaces a callback still waiting there.
        bar->transfer_ask = [this] (const juce::MessageBoxOptions& o, std::function<void (int)> answer)
        {
            boxes.push_back (o);
            pending = std::move (answer);
        };
        // A report is recorded in the same list but leaves no callback, so it needs no answer.
        bar->transfer_tell = [this] (const juce::MessageBoxOptions& o) { boxes.push_back (o); };
        // No transfer runs. The completion callback is kept, so that the caller can decide when
        // and how the transfer ends.
        bar->transfer_starter = [this] (const qdk_gui::Presets_UI::Transfer_Request&,
                                        qdk_gui::Presets_UI::Transfer_Done done) { finish = std::move (done); };
    }

    // Replies to the waiting question, or does nothing if there is none. The slot is emptied
    // before the callback runs, because the callback may ask the next question, and clearing
    // afterwards would lose that one.
    void answer (int result)
    {
        if (pending)
            std::exchange (pending, {}) (result);
    }

    // The order matters: members are destroyed in reverse, so the bar goes before the set it was
    // built on and the window it sits in.
    Transfer_Window window;
    std::unique_ptr<qdk_midi::Presets> set;
    std::unique_ptr<qdk_gui::Presets_UI> bar;
    std::vector<juce::MessageBoxOptions> boxes;
    std::function<void (int)> pending;
    qdk_gui::Presets_UI::Transfer_Done finish;
};

// Builds the box through the look and feel without opening it, so nothing waits for a click. Texts
// for buttons beyond the box's count are passed as empty strings, and the window is freed once
// painted.
juce::Image paint_box (const juce::MessageBoxOptions& o)
{
    auto& laf = juce::LookAndFeel::getDefaultLookAndFeel();
    const int buttons = o.getNumButtons();
    std::unique_ptr<juce::AlertWindow> alert (
        laf.createAlertWindow (o.getTitle(), o.getMessage(), buttons > 0 ? o.getButtonText (0) : juce::String(),
                               buttons > 1 ? o.getButtonText (1) : juce::String(),
                               buttons > 2 ? o.getButtonText (2) : juce::String(), o.getIconType(), buttons, nullptr));
    return paint (*alert);
}

// Paints a task's window without launching its thread. The window and its children are made
// visible by hand, as nothing has opened them. The window belongs to the task, so the task must
// live until the picture is taken.
juce::Image paint_progress (juce::ThreadWithProgressWindow& task, double progress)
{
    task.setProgress (progress);
    auto* window = task.getAlertWindow();
    window->setVisible (true);
    for (auto* child : window->getChildren())
        child->setVisible (true);
    return paint (*window);
}

// Runs the flows one after another on a single rig, then paints the recorded boxes in the order
// they appeared. Each answer must follow the call whose question it replies to.
void add_boxes (Panel_Section& section, const juce::String& layout)
{
    Transfer_Rig rig;
    auto& boxes = rig.boxes;

    rig.bar->fetch_patch (false, 2);
    rig.answer (1);
    // Ends the fetch with a result of false and 5, so that its report is recorded too. The test is
    // needed because calling an empty std::function throws.
    if (rig.finish)
        std::exchange (rig.finish, {}) (false, 5);
    rig.bar->init_patch (true, -1, {}, {});
    rig.answer (0);
    rig.bar->upload_patch (false, -1, -1, -1, {}); // notice, then the edit buffer question
    rig.answer (1);
    rig.answer (0);
    rig.bar->upload_patch (false, -1, 0, 2, {}); // notice again, then bank A onto bank C
    rig.answer (1);
    rig.answer (0);
    // Banks count from zero here, as 2 stood for bank C above, so five writable banks are 0 to 4
    // and the upload of bank 6 lies past them.
    rig.bar->writable_banks = 5;
    rig.bar->upload_patch (false, -1, 6, -1, {});

    for (auto& box : boxes)
        section.tiles.push_back ({box.getTitle() + ", " + layout, paint_box (box)});
}
} // namespace

std::vector<Panel_Section> transfer_sections()
{
    std::vector<Panel_Section> sections;
    for (const bool tablet : {false, true})
    {
        // Set before the tasks and the rig are made, so they are built as well as painted in this
        // layout.
        qdk_app::layout_tablet = tablet;
        const juce::String layout = tablet ? "tablet" : "desktop";

        Panel_Section progress{"Transfers, progress " + layout, {}};
        {
            // Painted as they open, without starting their threads.
            auto* fetch = new qdk_gui::BulkPresetTask (nullptr, qdk_gui::BulkPresetTask::Cmd::fetch_to_index, 128,
                                                       "Fetching Bank C (128)", 1, 2, -1);
            progress.tiles.push_back ({"Fetching Bank C, as it opens", paint_progress (*fetch, 0.0)});
            delete fetch;
            auto* upload = new qdk_gui::BulkPresetTask (nullptr, qdk_gui::BulkPresetTask::Cmd::upload_burn, 128,
                                                        "Uploading patches (128)", 1, 1, -1);
            progress.tiles.push_back ({"Uploading patches, as it opens", paint_progress (*upload, 0.0)});
            delete upload;
            auto* tester = new qdk_gui::SysexTesterTask (nullptr);
            progress.tiles.push_back ({"Sysex Tester, as it opens", paint_progress (*tester, 0.0)});
            delete tester;
        }
        sections.push_back (std::move (progress));

        Panel_Section questions{"Transfers, questions " + layout, {}};
        add_boxes (questions, layout);
        sections.push_back (std::move (questions));
    }
    qdk_app::layout_tablet = false;
    return sections;
}
} // namespace vx_gallery
