/*
 * Joins a bank of motion lanes to five buttons and to a listener that owns the way to the patch.
 * An edit in the bank arrives through the bank's callbacks and ends in mark_changed, as does a
 * paste. Load and save work on the edit buffer's preset, and the lanes pass between it and the
 * page only through the listener's copy_motion_from_patch and copy_motion_to_patch.
 */
#include "gui/sequence/Motion.h"

#include "gui/sequence/StepPageSupport.h"
#include "library/FileIO.h"
#include "library/MotionData.h"
#include "library/Preset.h"
#include "params/Parameters.h"

namespace qdk_gui
{
Motion::Motion()
    : UIComponent_Base ("Motion")
{
    addAndMakeVisible (lane_bank);
    step_page::attach_buttons (*this, buttons(), this);
    lane_bank.add_listener (this);
}

Motion::~Motion()
{
    lane_bank.remove_listener (this);
    step_page::detach_buttons (buttons(), this);
}

void Motion::ui_post_create()
{
    auto* set = get_parameters();
    std::vector<MultiSliderBank::ParamEntry> entries;

    for (const auto& path : description.parameter_paths)
    {
        // These defaults stay when the path has no leading slash, no parameter set is present or
        // the path is not found.
        MultiSliderBank::ParamEntry entry{path, 0, 127, 0};

        if (path.startsWith ("/") && set != nullptr)
        {
            if (auto* p = set->find_param (path))
            {
                entry.name = p->names.display_name.isNotEmpty() ? p->names.display_name : p->name;
                entry.min_value = p->midi.min;
                entry.max_value = p->midi.max;
                // A midi_lo of -1 counts as not given. The minimum then serves as the offset,
                // which makes raw and display values equal in MultiSlider's conversion.
                entry.raw_offset = p->midi.midi_lo != -1 ? (int) p->midi.midi_lo : (int) p->midi.min;
            }
        }

        entries.push_back (entry);
    }

    lane_bank.set_parameters (entries);
}

void Motion::resized()
{
    step_page::layout (*this, buttons(), lane_bank);
}

void Motion::buttonClicked (juce::Button* button)
{
    step_page::dispatch (button, buttons(),
                         {[this] { step_page::send (listeners, send_button); }, [this] { copy(); }, [this] { paste(); },
                          [this] { load(); }, [this] { save(); }});
}

void Motion::mark_changed()
{
    step_page::mark_changed (*this, send_button);
}

void Motion::copy()
{
    lane_bank.clipboard = lane_bank.lanes;
    paste_button.setEnabled (true);
}

void Motion::paste()
{
    // A plain assignment notifies nobody, so the reload and the change mark follow by hand.
    lane_bank.lanes = lane_bank.clipboard;
    lane_bank.reload();
    mark_changed();
}

void Motion::load()
{
    step_page::load_for_edit_buffer (
        *this, &qdk_midi::FileIO::load_single_motion,
        [] (qdk_midi::Preset& stand_in, const qdk_midi::Preset& target)
        {
            if (target.motion != nullptr)
                stand_in.motion = std::make_unique<qdk_midi::MotionData> (*target.motion);
        },
        [] (const qdk_midi::Preset& stand_in, qdk_midi::Preset& target)
        {
            // Assigns the contents, not the pointer, so the target keeps its own MotionData
            // object.
            if (stand_in.motion != nullptr && target.motion != nullptr)
                *target.motion = *stand_in.motion;
        },
        [safe = juce::Component::SafePointer<Motion> (this)] (qdk_midi::Preset* target)
        {
            // The page may be gone by the time this runs.
            if (safe != nullptr)
                safe->listeners.call ([target] (Listener& l) { l.copy_motion_from_patch (target); });
        });
}

void Motion::save()
{
    auto* target = step_page::edit_buffer (get_midi_processor());
    if (target == nullptr)
        return;

    // The patch holds the lanes before any dialog opens, whatever the user then does.
    listeners.call ([target] (Listener& l) { l.copy_motion_to_patch (target); });
    qdk_midi::FileIO::save_single_motion ("xml", target, true, {});
}
} // namespace qdk_gui
