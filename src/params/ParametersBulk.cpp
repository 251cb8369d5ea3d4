// Operations of the parameter set that act on many parameters at once: the dirty state, the
// clipboard, reset and defaults, bulk sends and the refresh of bound controls.

#include "params/Parameters.h"

#include "app/AudioApp_Interface.h"
#include "app/Preset_Interface.h"
#include "app/Presets_Interface.h"
#include "library/Preset.h"
#include "library/Presets.h"

namespace qdk_midi
{
namespace
{
// A patch stores the values of the whole patch under their names: no part is prepended.
constexpr int whole_patch_part = -1;
constexpr auto patch_part_prefix = "t";

// A clipboard key taken off a part prefix is filed under the synth's own path.
constexpr auto synth_clipboard_prefix = "/synth/";
constexpr int part_key_head_length = 4;

// A part-numbered name: the part prefix, then a digit and '/' at these places.
constexpr int part_digit_position = 2;
constexpr int part_slash_position = 3;

constexpr int only_marked_sections = -2;
constexpr int current_part_sections = -3;

Parameter::Control_Interface* control_interface (const Parameter& p)
{
    return dynamic_cast<Parameter::Control_Interface*> (p.control);
}

bool has_midi_address (const Parameter& p)
{
    return p.midi.cc != -1 || p.midi.nrpn_msb != -1 || p.midi.cc_spare != -1;
}

juce::NotificationType notification (bool notify)
{
    return notify ? juce::sendNotification : juce::dontSendNotification;
}

/** Marks the parameter's control for the next refresh and asks its set's engine for one. */
void await_refresh (Parameter& p, qdk_app::MIDIProcessor_Interface* fallback)
{
    p.awaiting_ui = true;
    p.awaiting_device = false;

    if (p.notify_on_send)
        p.names.notify_control = true;

    auto* engine = p.owner != nullptr ? p.owner->midi_processor : fallback;

    if (engine != nullptr)
        engine->set_refresh_pending (true);
}

bool is_part_numbered (const juce::String& name, const juce::String& part_prefix)
{
    return name.startsWith (part_prefix) && name.length() > part_slash_position &&
           juce::CharacterFunctions::isDigit (name[part_digit_position]) && name[part_slash_position] == '/';
}
} // namespace

//==============================================================================
bool Parameters::matches_filter (Parameter* p, const std::vector<bool>& sections, int section,
                                 const juce::String* text_filter)
{
    if (p == nullptr)
        return false;

    // A parameter outside every section belongs to no marked section.
    if (p->group_order == -1)
        return section < 0 && section != only_marked_sections;

    bool result = true;

    if (text_filter != nullptr && text_filter->isNotEmpty())
    {
        result = p->name.contains (*text_filter);
    }
    else if (section >= 0)
    {
        result = p->group_order == section;
    }
    else if (!sections.empty())
    {
        const int bit = p->group_order % 100;
        result = bit >= 0 && bit < (int) sections.size() && sections[(size_t) bit];
    }

    if (section == only_marked_sections)
        return result;

    if (section == current_part_sections && selected_part_prefix.isEmpty())
    {
        if (!result)
            return false;

        // Without a selected part only the first two parts' own parameters stay out.
        if (is_part_numbered (p->name, part_prefix))
            return !(p->name.startsWith (part_prefix + "1/") || p->name.startsWith (part_prefix + "2/"));

        return result;
    }

    if (result && selected_part_prefix.isNotEmpty() && is_part_numbered (p->name, part_prefix))
        return p->name.startsWith (selected_part_prefix);

    return result;
}

//==============================================================================
int Parameters::for_each_param (const juce::String&, const Visit_Function& fn, bool, bool send, bool update_controls,
                                int, int section, const juce::String& filter)
{
    const auto block = get_current_block();
    const std::vector<bool> no_sections;
    const int send_interval_ms = midi_processor != nullptr ? midi_processor->get_send_interval_ms() : 0;
    int count = 0;

    for (size_t i = 0; i < params.size(); ++i)
    {
        auto* p = params[i];

        if (p == nullptr || p->index == -1 || (!p->panel_flag_d && !p->panel_flag_e))
            continue;

        if (p->midi.block_key != block.key || p->midi.block_sub != block.sub)
            continue;

        if (!matches_filter (p, no_sections, section, &filter))
            continue;

        if ((update_controls && p->control == nullptr) || p->get_default_raw() == -1)
            continue;

        const auto result = fn (p);

        if (result.hit)
        {
            if (update_controls)
            {
                await_refresh (*p, midi_processor);

                if (auto* c = control_interface (*p))
                    c->show_value (result.value);
            }

            ++count;

            if (send && midi_processor != nullptr)
            {
                // The engine answers with channels counted from 1 (-1: the port's default, 0: no
                // such port, where nothing goes out but the value is still applied).
                const int channel = midi_processor->get_part_channel (p->port, p->midi.part);
                midi_processor->set_param_value (p->port, channel, p->index, result.value, true, false);

                if (send_interval_ms > 0)
                    juce::Thread::sleep (send_interval_ms);
            }
        }

        if (!result.go_on)
            break;
    }

    return count;
}

//==============================================================================
juce::String Parameters::clipboard_key (const Parameter& p) const
{
    // A part-qualified key is filed under the synth's path, so that it pastes into another part.
    if (part_prefix.isNotEmpty())
    {
        const auto& key = p.names.key_name;
        return key.startsWith (part_prefix) ? synth_clipboard_prefix + key.substring (part_key_head_length) : key;
    }

    // Without parts the path is the key: the lookup key is shared by every instance of a group
    // ("envs_attack"), and cutting its head would join unrelated fields ("osc1_level",
    // "amp1_level"), so a copy of several of them would paste one value into all.
    return p.name;
}

int Parameters::copy (int section, const juce::String& filter, std::map<juce::String, int>* clipboard_in)
{
    auto& cb = clipboard_in != nullptr ? *clipboard_in : clipboard;

    auto take = [this, &cb] (Parameter* p) -> Visit_Result
    {
        const int v = p->get_value();
        auto& stored = cb[clipboard_key (*p)]; // a new key starts at 0
        const int old = stored;
        stored = v;
        return {v != old, v, true};
    };

    return for_each_param ("copy", take, false, false, false, 0, section, filter);
}

Parameters::Visit_Result Parameters::take_value (Parameter& p, int v, bool individual, bool update_owner)
{
    // The engine must not take the value for a repeat of the last one it sent.
    if (midi_processor != nullptr)
        midi_processor->clear_last_value (p);

    // Sent one by one, the value is left for the engine to apply as it sends it.
    if (individual)
        return {v != p.get_value(), v, true};

    return {p.set_val (v, update_owner), v, true};
}

int Parameters::paste (bool send, bool update_controls, int ignored, int section, const juce::String& filter,
                       std::map<juce::String, int>* clipboard_in)
{
    // Without an engine nothing would apply an individually sent value: it is stored here instead.
    const bool individual = send && !paste_sends_patch && midi_processor != nullptr;
    auto& cb = clipboard_in != nullptr ? *clipboard_in : clipboard;

    auto put = [this, &cb, individual] (Parameter* p) -> Visit_Result
    {
        const auto it = cb.find (clipboard_key (*p));

        if (it == cb.end())
            return {false, p->get_value(), true};

        return take_value (*p, it->second, individual, true);
    };

    const int count = for_each_param ("paste", put, false, individual, update_controls, ignored, section, filter);

    if (count > 0)
        update_dirty_state (true, nullptr);

    if (send && paste_sends_patch)
        send_patch (true);

    return count;
}

//==============================================================================
qdk_app::Preset_Interface* Parameters::get_current_preset() const
{
    if (owner_app == nullptr)
        return nullptr;

    auto* presets = dynamic_cast<Presets*> (owner_app->get_current_presets());

    if (presets == nullptr)
        return nullptr;

    // No alert from here: a damaged patch file is reported where patches are loaded.
    return presets->get (presets->get_current_index(), false, true, false);
}

int Parameters::reset (bool send, bool update_controls, int ignored, int section, const juce::String& filter)
{
    const bool individual = send && !reset_sends_patch && midi_processor != nullptr;
    auto* preset = get_current_preset();

    auto back = [this, preset, individual] (Parameter* p) -> Visit_Result
    {
        int a =
            preset != nullptr ? preset->get_int_for_part (p->name, whole_patch_part, patch_part_prefix) : unset_value;

        if (a == unset_value)
            a = p->get_default_raw();

        return take_value (*p, a, individual, false);
    };

    const int count = for_each_param ("reset", back, false, individual, update_controls, ignored, section, filter);

    if (send && reset_sends_patch)
        send_patch (true);

    return count;
}

int Parameters::set_defaults (bool send, bool update_controls, int ignored, int section, const juce::String& filter)
{
    const bool individual = send && !defaults_send_patch && midi_processor != nullptr;

    // The saved value moves with the value, so nothing is dirty afterwards. A value that is sent
    // is left for the engine to apply: it sends only what it applies itself.
    auto to_default = [individual] (Parameter* p) -> Visit_Result
    {
        const int d = p->get_default_raw();
        p->set_saved_value (d);

        if (individual)
            return {d != p->get_value(), d, true};

        return {p->set_val (d, false), d, true};
    };

    const int count =
        for_each_param ("set_defaults", to_default, false, individual, update_controls, ignored, section, filter);

    if (send && defaults_send_patch)
        send_patch (true);

    return count;
}

//==============================================================================
bool Parameters::walk_dirty_states (bool show_marks)
{
    ++dirty_walks;
    bool any = false;

    auto check = [&any, show_marks] (Parameter* p) -> Visit_Result
    {
        const bool d = p->is_dirty();
        any = any || d;

        if (show_marks)
            if (auto* c = control_interface (*p))
                c->show_dirty (d);

        return {false, -1, !any};
    };

    for_each_param ("update_dirty_state", check, false, false, false, 0, current_part_sections, {});
    return any;
}

bool Parameters::update_dirty_state (bool notify, Parameter* changed)
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        // The marks and the listeners belong to the message thread: the walk is done there, once
        // for however many changes came before it.
        if (dirty_walk_pending.exchange (true))
        {
            if (dirty_changed.load() != changed)
                dirty_changed_mixed = true;
        }
        else
        {
            dirty_changed = changed;
        }

        if (notify)
            dirty_notify = true;

        // A parameter that is dirty now makes the set dirty without a walk; whether a change back
        // leaves the set clean is for the walk to tell.
        if (changed != nullptr && changed->is_dirty())
            pending_changes = true;

        mark_changed_off_thread();
        return pending_changes;
    }

    const bool any = walk_dirty_states (get_show_dirty_setting());
    pending_changes = any;

    if (notify)
        listeners.call ([any, changed] (Listener& l) { l.dirty_state_changed (any, changed); });

    return any;
}

void Parameters::mark_changed_off_thread()
{
    marks_pending = true;

    if (owner_drains.load() || update_posted.exchange (true))
        return;

    ++posted_updates;
    triggerAsyncUpdate();
}

void Parameters::drain_off_thread_changes (bool by_owner)
{
    if (by_owner)
        owner_drains = true;

    if (!marks_pending.exchange (false))
        return;

    for (auto* p : params)
    {
        if (p == nullptr)
            continue;

        p->deliver_pending();

        if (p->pending_host_send.exchange (false))
            finish_host_change (p, p->pending_host_value.load(), p->pending_host_busy.load());
    }

    if (!dirty_walk_pending.exchange (false))
        return;

    // Listeners hear of one changed parameter when one was changed, and only while it is still
    // one of the set's (a rebuild may have replaced it meanwhile).
    auto* changed = dirty_changed_mixed.exchange (false) ? nullptr : dirty_changed.exchange (nullptr);

    if (changed != nullptr && std::find (params.begin(), params.end(), changed) == params.end())
        changed = nullptr;

    update_dirty_state (dirty_notify.exchange (false), changed);
}

void Parameters::show_dirty_states()
{
    const bool show = get_show_dirty_setting();

    for (auto* p : params)
        if (p != nullptr)
            if (auto* c = control_interface (*p))
                c->show_dirty (show && !p->no_dirty && p->is_dirty());
}

int Parameters::get_num_dirty (int section, const juce::String& filter, bool)
{
    auto* preset = get_current_preset();

    if (preset == nullptr)
        return 0;

    const bool show = get_show_dirty_setting();

    auto differs = [preset, &filter, show] (Parameter* q) -> Visit_Result
    {
        if (filter.isNotEmpty() && !q->name.startsWith (filter))
            return {false, -1, true};

        const int a = preset->get_int_for_part (q->name, whole_patch_part, patch_part_prefix);

        if (a == unset_value)
            return {false, -1, true};

        const bool d = a != q->get_value();

        if (show)
            if (auto* c = control_interface (*q))
                c->show_dirty (d);

        q->dirty = d;
        return {d, -1, true};
    };

    return for_each_param ("get_num_dirty", differs, false, false, false, 0, section, {});
}

//==============================================================================
bool Parameters::update_ui (Parameter* p, int value)
{
    if (p == nullptr)
        return false;

    auto* c = p->control;

    if (auto* slider = dynamic_cast<juce::Slider*> (c))
    {
        const bool notify = refresh_hook (p, value) || p->names.notify_control;
        slider->setValue (value, notification (notify));

        // These kinds carry a list selector that follows the slider's own change handling.
        if (p->kind == Control_Kind::slider_refreshed_apart || p->kind == Control_Kind::list_kind6)
            slider->valueChanged();

        if (p->show_control_mark)
            if (auto* ci = control_interface (*p))
                ci->show_mark();
    }
    else if (auto* combo = dynamic_cast<juce::ComboBox*> (c))
    {
        const bool notify = p->names.notify_control;
        const int item = value < combo->getNumItems() ? value : -1;
        combo->setSelectedId (item >= 0 ? combo->getItemId (item) : 0, notification (notify));
        refresh_hook (p, item);
    }
    else if (auto* button = dynamic_cast<juce::Button*> (c))
    {
        const bool notify = refresh_hook (p, value) || p->names.notify_control;
        button->setToggleState (value != 0, notification (notify));

        if (!p->buttons.texts.isEmpty())
            button->setButtonText (p->buttons.texts[value != 0 ? 1 : 0]);
    }
    else if (auto* editor = dynamic_cast<juce::TextEditor*> (c))
    {
        // A text field shows its parameter's text, e.g. a fetched patch's name; it is only set when
        // it differs, so a refresh never moves the caret of an unchanged text.
        if (const auto text = p->get_text(); editor->getText() != text)
            editor->setText (text, false);
    }
    else if (auto* label = dynamic_cast<juce::Label*> (c))
    {
        label->setText (p->get_text(), notification (p->names.notify_control));
    }
    else
    {
        if (auto* ci = control_interface (*p))
        {
            ci->set_value (value, false);

            // A labelled slider of these kinds carries its list selector inside: a silent change
            // does not reach the slider's change handling, so the selector is made to follow here.
            if (p->kind == Control_Kind::slider_refreshed_apart || p->kind == Control_Kind::list_kind6)
                if (auto* inner = ci->get_slider())
                    inner->valueChanged();
        }

        p->names.notify_control = false;
        return false;
    }

    p->names.notify_control = false;
    return true;
}

void Parameters::refresh_controls (bool only_awaiting)
{
    for (auto* p : params)
    {
        if (p == nullptr || p->index == -1)
            continue;

        if (auto* c = p->control)
        {
            if (!only_awaiting || p->awaiting_ui)
            {
                const int v = p->get_value();

                if (update_ui (p, v))
                    if (auto* ci = control_interface (*p))
                        ci->show_value (v);
            }

            if (p->needs_repaint.exchange (false))
                c->repaint();
        }

        p->awaiting_ui = false;
    }
}

//==============================================================================
void Parameters::send_group (int group_order, bool flag)
{
    if (midi_processor == nullptr)
        return;

    for (auto* p : params)
        if (p != nullptr && has_midi_address (*p) && p->group_order == group_order)
            midi_processor->send_param (*p, false, false, flag);
}

void Parameters::send_all (bool)
{
    if (midi_processor == nullptr)
        return;

    for (auto* p : params)
    {
        if (p == nullptr || !has_midi_address (*p))
            continue;

        // A value that the engine does not store goes out as it is given: it must be the number
        // that travels, not the parameter's own value.
        const int wire = p->value_to_midi (p->get_value(), false, false);
        midi_processor->set_param_value (0, -1, p->index, wire, false, true);
    }
}

//==============================================================================
void Parameters::apply_preset_values (Preset* preset, int, int, bool send)
{
    if (preset == nullptr)
        return;

    if (apply_sends_patch)
    {
        if (send)
        {
            preset->write_to_sysex_buffer (false, false);
            send_patch (true);
        }
    }
    else if (auto* source = preset->get_parameters())
    {
        const auto block = get_current_block();

        for (auto* p : params)
        {
            if (p == nullptr || p->midi.block_key != block.key || p->midi.block_sub != block.sub)
                continue;

            // A patch of a smaller set has nothing for the parameters past its end.
            auto* from = source->get_param (p->index);

            if (from == nullptr)
                continue;

            const int w = from->get_value();

            if (p->get_value() == w || !p->set_val (w, false))
                continue;

            await_refresh (*p, midi_processor);

            // The value is stored already: the engine sends it as it stands.
            if (send && midi_processor != nullptr && has_midi_address (*p))
                midi_processor->send_param (*p, false, false, false);
        }
    }

    send_all_osc (true, false);
}
} // namespace qdk_midi
