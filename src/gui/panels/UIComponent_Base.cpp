/*
 * Ties a panel's controls to parameters and paints the panel's gradient background. Attaching a
 * control records the parameter's index in control_map and its name in bindings, under the same
 * key. A later callback looks the control up, checks the index against the name, and passes index
 * and value to control_moved, which sends and stores the value and then runs the after-change
 * steps. Text controls skip that road and write to their parameter directly. The links to the
 * application, main window and processor may be found late, through the parent chain, and are then
 * kept.
 */
#include "gui/panels/UIComponent_Base.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/MyCombo.h"
#include "gui/controls/MyLabel.h"
#include "gui/controls/MySlider.h"
#include "gui/controls/MyTextButton.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

#include <cstring>

namespace qdk_gui
{
namespace
{
constexpr const char* select_control_all_key = "select_control_all";

/** True when every row of the image is the same and holds few runs of one colour. */
bool is_banded (const juce::Image& image)
{
    // Runs narrower than this on average cost more as rectangles than the copied pixels do.
    constexpr int min_run_width = 8;
    // Colours are compared over the first row only, which is enough because the rows were found
    // equal before. Only width times pixel stride bytes of each row are compared, as a line may
    // end in padding with arbitrary content.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto row_bytes = (size_t) (pixels.width * pixels.pixelStride);

    for (int y = 1; y < pixels.height; ++y)
        if (std::memcmp (pixels.getLinePointer (y), pixels.getLinePointer (0), row_bytes) != 0)
            return false;

    int runs = 1;

    for (int x = 1; x < pixels.width; ++x)
        if (pixels.getPixelColour (x, 0) != pixels.getPixelColour (x - 1, 0))
            ++runs;

    // With 25 runs the limit is 200 pixels: a row 400 wide counts as banded, one 198 wide does
    // not.
    return runs * min_run_width <= pixels.width;
}

/** An image of the given height whose every row is the one row of the given image. */
juce::Image repeated_row (const juce::Image& row, int height)
{
    // The new image is left uncleared because the loop below overwrites every row. It takes the
    // row's format so that the byte count computed from the source fits the destination as well.
    juce::Image image (row.getFormat(), row.getWidth(), height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData from (row, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        std::memcpy (to.getLinePointer (y), from.getLinePointer (0), (size_t) (from.width * from.pixelStride));
    return image;
}

/** The value a panel works with: the stored value, else the default, else 0. */
int current_value (const qdk_midi::Parameter& p)
{
    // control_moved compares a move with this answer, so a parameter without a stored value
    // behaves as if it stood at its default: with a default of 64, a move to 64 counts as no
    // change.
    if (const int v = p.value.load(); v != qdk_midi::unset_value)
        return v;
    if (p.midi.default_value != qdk_midi::unset_value)
        return p.midi.default_value;
    return 0;
}

/** The paths whose sliders the step sequencer may automate on the tablet layout. */
bool is_seq_automatable (const juce::String& path)
{
    for (const char* prefix : {"/s1", "/s2", "/ss/drum", "/ss/delay", "/ss/reverb", "/ss/sc1", "/ss/sc2"})
        if (path.startsWith (prefix))
            return true;
    return false;
}
} // namespace

UIComponent_Base::UIComponent_Base (const juce::String& name)
    : juce::Component (name)
{
}

UIComponent_Base::UIComponent_Base (qdk_app::AudioApp_Interface* application, const juce::String& name)
    : juce::Component (name)
    , app (application)
{
    if (app != nullptr)
    {
        // Only a panel given its application here adds itself to the main window. A link found
        // later by get_main_gui or set by set_interfaces does not call add_panel.
        main_gui = app->get_main_gui();
        midi_processor = app->get_midi_processor();

        if (main_gui != nullptr)
            main_gui->add_panel (this);
    }
}

UIComponent_Base::~UIComponent_Base()
{
    if (colour_selector != nullptr)
    {
        // The call-out owns the selector, which may therefore outlive the panel; left registered,
        // it would call back into a destroyed object.
        colour_selector->removeChangeListener (this);
        colour_selector->removeComponentListener (this);
    }

    if (main_gui != nullptr)
        main_gui->remove_panel (this);

    // The parameters must not keep pointing at controls that go with the panel. Only the links
    // already known are used: the parents may be going too.
    detach_from (midi_processor != nullptr ? midi_processor : app != nullptr ? app->get_midi_processor() : nullptr);

    app = nullptr;
    main_gui = nullptr;
    midi_processor = nullptr;
    clear_flex_tree (flex);
}

//============================================================================== links
qdk_app::AudioApp_Interface* UIComponent_Base::get_app()
{
    if (app != nullptr)
        return app;

    // A parent panel is an App_Provider too and searches its own parents when asked, so the
    // nearest provider can answer for the whole chain. A failed search stores nothing and is
    // repeated on the next call, which lets a panel ask before it has been added to a parent.
    for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* provider = dynamic_cast<App_Provider*> (c))
            if (auto* found = provider->get_app())
                return app = found;

    return nullptr;
}

qdk_app::MainGUI_Interface* UIComponent_Base::get_main_gui()
{
    // get_app stores what it finds in app, so app can be used as soon as the call has answered
    // non-null. get_midi_processor and get_settings rely on the same effect.
    if (main_gui == nullptr && get_app() != nullptr)
        main_gui = app->get_main_gui();
    return main_gui;
}

qdk_midi::MIDIProcessor* UIComponent_Base::get_midi_processor()
{
    if (midi_processor == nullptr && get_app() != nullptr)
        midi_processor = app->get_midi_processor();
    return midi_processor;
}

qdk_midi::Parameters* UIComponent_Base::get_parameters()
{
    auto* processor = get_midi_processor();
    return processor != nullptr ? processor->get_parameters() : nullptr;
}

qdk_app::AppState* UIComponent_Base::get_settings()
{
    if (get_app() != nullptr)
        if (auto* state = app->get_app_state())
            return state;
    return qdk_app::global_app_state().get();
}

//============================================================================== virtual slots
void UIComponent_Base::set_interfaces (qdk_app::MainGUI_Interface* gui, qdk_midi::MIDIProcessor* processor)
{
    main_gui = gui;
    midi_processor = processor;

    // An application already known is kept; the processor's is taken only to fill a gap. The
    // children receive both pointers as given, nulls included, and each works out its own
    // application.
    if (app == nullptr && processor != nullptr)
        app = processor->get_app();

    for (auto* child : child_panels)
        child->set_interfaces (gui, processor);
}

void UIComponent_Base::set_part (int part_in, bool to_children)
{
    part = part_in;

    if (to_children)
        for (auto* child : child_panels)
            child->set_part (part_in, true);
}

void UIComponent_Base::ui_post_create()
{
    for (auto* child : child_panels)
        child->ui_post_create();
}

std::vector<int> UIComponent_Base::get_xy_pair_default (int)
{
    return {0, 0, 0, 0};
}

std::vector<int> UIComponent_Base::get_xy_single_default()
{
    return {0, 0};
}

void UIComponent_Base::layout_flex()
{
    // Twice the margin is kept free on each side, hence four times in the size and two in the
    // origin. With margin_v at 2 and a height of 100, the rows lie from y 4 to 96. The size stops
    // at 0 for a panel smaller than its margins.
    const float w = (float) juce::jmax (0, getWidth() - 4 * margin_h);
    const float h = (float) juce::jmax (0, getHeight() - 4 * margin_v);
    flex.performLayout (juce::Rectangle<float> ((float) (2 * margin_h), (float) (2 * margin_v), w, h));
}

bool UIComponent_Base::value_changed (int, int)
{
    return false;
}

bool UIComponent_Base::is_dirty (bool)
{
    // Each child is asked for its own edits first and then for those of its children, so the
    // question runs down the whole tree and stops at the first yes.
    for (auto* child : child_panels)
        if (child->is_section_dirty (true) || child->is_dirty (true))
            return true;
    return false;
}

int UIComponent_Base::clear_layout()
{
    // The items in flex point at the boxes owned by flex_rows, so the tree has to be emptied while
    // those boxes still exist.
    clear_flex_tree (flex);
    flex_rows.clear();
    return 0;
}

void UIComponent_Base::control_all (qdk_midi::Parameter*, int) {}

//============================================================================== binding
juce::Component* UIComponent_Base::map_key_of (juce::Component* control)
{
    // Listener callbacks hand over the inner slider or combo box, not the labelled control around
    // it. Keying the maps by the inner one lets find_control_index look up a callback's argument
    // as it is.
    if (auto* slider = dynamic_cast<LabelSlider*> (control))
        return &slider->get_slider_ref();
    if (auto* note = dynamic_cast<LabelNoteSlider*> (control))
        return &note->get_note_slider();
    if (auto* combo = dynamic_cast<LabelMultiCombo*> (control))
        return &combo->get_combo();
    return control;
}

bool UIComponent_Base::attach_to_parameter (juce::Component& control, int parameter_index, int channel_in)
{
    // The channel is stored for the whole panel, not for this control alone: every parameter with
    // part -2 that the panel handles afterwards uses it.
    set_channel (channel_in);
    return attach_control (&control, parameter_index, 0, 0);
}

int UIComponent_Base::parameter_index_of (const juce::String& path)
{
    auto* processor = get_midi_processor();
    auto* set = processor != nullptr ? processor->get_parameters() : nullptr;
    auto* p = set != nullptr ? set->find_param (path) : nullptr;
    return p != nullptr ? p->index : -1;
}

bool UIComponent_Base::attach_control (juce::Component* control, int index, int, int port_in)
{
    auto* key = map_key_of (control);

    // One control serves one parameter. Binding it to another takes detach_controls first, which
    // empties both maps.
    if (control == nullptr || control_map.count (key) != 0)
        return false;

    control_map[key] = index;

    auto* processor = get_midi_processor();
    auto* set = processor != nullptr ? processor->get_parameters() : nullptr;
    auto* p = set != nullptr && index >= 0 && index < set->size() ? set->get_param (index) : nullptr;

    if (p == nullptr)
        return false;

    // The name is what identifies the parameter after a rebuild of the set, when the index may
    // mean another one. The control is kept as passed because map_control receives that pointer,
    // not the key, and unmap_control must be given the same one.
    bindings[key] = {p->name, control};

    // The sequencer action needs all four conditions at once: both settings, the tablet layout and
    // a path under one of the listed prefixes.
    const auto settings = qdk_app::global_app_state();
    const bool seq_auto = settings != nullptr && settings->get_flag ("has_seq") &&
                          settings->get_flag ("seq_has_auto") && qdk_app::layout_tablet.load() &&
                          is_seq_automatable (p->path);

    if (p->midi.panel_flag_j)
    {
        // One rule for the channel wherever a panel works it out: part -2 takes the panel's channel.
        const int map_channel = p->midi.part == -2 ? channel : p->midi.part + 1;

        if (!processor->map_control (port_in, index, control, map_channel, p->midi.cc_pair))
            return false;
    }
    else if (p->control == nullptr)
    {
        // Kept out of the incoming MIDI tables, yet still shown: the refresh after a fetch sets
        // the parameter's control, so the control must be known as that.
        p->control = control;
    }

    if (auto* slider = dynamic_cast<juce::Slider*> (key))
    {
        slider->addListener (this);
        // The step of 1 keeps the slider on whole numbers, so the cast to int in on_slider_changed
        // loses nothing.
        slider->setRange (p->midi.min.load(), p->midi.max.load(), 1.0);

        if (auto* my_slider = dynamic_cast<MySlider*> (slider))
        {
            my_slider->set_parameter (p);

            if (seq_auto)
            {
                my_slider->shift_action_key = "seq_auto";
                my_slider->set_parameter (p);
            }
        }
    }
    else if (auto* box = dynamic_cast<juce::ComboBox*> (key))
    {
        // The base class is not a combo box listener, so the box reports only to panels whose own
        // class adds that interface. The same holds for buttons below. Text controls match none of
        // these branches and get just their map entries, which on_text_changed looks up.
        if (auto* combo_listener = dynamic_cast<juce::ComboBox::Listener*> (this))
            box->addListener (combo_listener);

        if (auto* my_combo = dynamic_cast<MyCombo*> (box))
            my_combo->set_parameter (p);
    }
    else if (auto* button = dynamic_cast<juce::Button*> (key))
    {
        if (auto* button_listener = dynamic_cast<juce::Button::Listener*> (this))
        {
            button->addListener (button_listener);

            if (auto* text_button = dynamic_cast<MyTextButton*> (button))
                text_button->set_parameter (p);
        }
    }
    else if (auto* radio = dynamic_cast<Radio*> (key))
    {
        radio->set_parameter (p);
        // The radio's value lives in its hidden slider, so that is what the panel listens to,
        // while the map key stays the radio itself.
        radio->get_hidden_slider().addListener (this);
    }

    return true;
}

bool UIComponent_Base::attach_control_by_path (juce::Component* control, const juce::String& path, int port_in,
                                               int pass_through)
{
    // The same test as in attach_control, made early to spare a bound control the search through
    // the set.
    if (control == nullptr || control_map.count (map_key_of (control)) != 0)
        return false;

    auto* set = get_parameters();
    auto* p = set != nullptr ? set->find_param (path) : nullptr;

    // The set is keyed by the parameters' derived names; a path that is not one of them (a
    // numbered section's) is found by walking the set.
    for (int i = 0; p == nullptr && set != nullptr && i < set->size(); ++i)
        if (auto* candidate = set->get_param (i); candidate != nullptr && candidate->path == path)
            p = candidate;

    if (p == nullptr)
        return false;

    // Here -1 stands for the panel's own port; attach_control takes its port number literally.
    return attach_control (control, p->index, pass_through, port_in == -1 ? port : port_in);
}

//============================================================================== the edit road
void UIComponent_Base::forget_control (juce::Component* key)
{
    control_map.erase (key);
    bindings.erase (key);
}

void UIComponent_Base::detach_controls()
{
    detach_from (get_midi_processor());
}

void UIComponent_Base::detach_from (qdk_midi::MIDIProcessor* processor)
{
    // Only the pointers are compared: the controls may already be gone.
    if (processor != nullptr)
        for (const auto& [key, binding] : bindings)
            processor->unmap_control (binding.control);

    control_map.clear();
    bindings.clear();
}

int UIComponent_Base::refresh_bound_indexes (int index_in_move)
{
    // After a rebuild of the set an index may belong to another parameter, so each entry is
    // checked by name. If a control was bound to index 5 and its parameter now sits at 7, the
    // entry becomes 7, and a move that came in with 5 is answered with 7. Without this step the
    // move would change whatever parameter now holds 5.
    auto* set = get_parameters();

    if (set == nullptr)
        return index_in_move;

    int moved_to = index_in_move;
    // Erasing inside the loop would invalidate the map iterator in use, so lost keys are collected
    // and dropped afterwards.
    std::vector<juce::Component*> gone;

    for (auto& [key, index] : control_map)
    {
        const auto binding = bindings.find (key);

        // An entry whose attach found no parameter has no recorded name to follow and keeps its
        // index.
        if (binding == bindings.end())
            continue;

        auto* p = set->get_param (index);

        if (p != nullptr && p->name == binding->second.name)
            continue;

        auto* successor = set->find_param (binding->second.name);
        const int before = index;

        if (successor == nullptr || successor->index < 0)
            gone.push_back (key);
        else
            index = successor->index;

        // The comparison uses the entry's index from before the update and the index originally
        // passed in. If one entry goes from 5 to 7 and another from 7 to 9, a move of 5 still ends
        // at 7 whatever the order of the map.
        if (before == index_in_move)
            moved_to = successor != nullptr ? successor->index : -1;

        // A radio keeps its own copy of the index, which has to follow the map entry.
        if (auto* radio = dynamic_cast<Radio*> (key))
            radio->parameter_index = successor != nullptr ? successor->index : -1;
    }

    for (auto* key : gone)
        forget_control (key);

    return moved_to;
}

int UIComponent_Base::find_control_index (juce::Component* control)
{
    // Refreshing first means the answer is valid for the set as it is now. The control must be the
    // map key, as no labelled control is unwrapped here.
    refresh_bound_indexes (-1);
    const auto it = control_map.find (control);
    return it == control_map.end() ? -1 : it->second;
}

int UIComponent_Base::get_param_channel (const qdk_midi::Parameter& p)
{
    if (p.midi.part == -2)
        return channel;

    auto* processor = get_midi_processor();
    return processor != nullptr ? processor->get_part_channel (p.port, p.midi.part) : 0;
}

juce::String& UIComponent_Base::trace_path()
{
    // One string shared by all panels; while it is empty, control_moved traces nothing.
    static juce::String path;
    return path;
}

bool UIComponent_Base::control_moved (int index, int value, bool from_user)
{
    auto* processor = get_midi_processor();
    auto* set = processor != nullptr ? processor->get_parameters() : nullptr;

    if (set == nullptr)
        return false;

    // This has to come before the parameter is fetched, since the caller may still hold an index
    // from before a rebuild.
    index = refresh_bound_indexes (index);
    auto* p = set->get_param (index);

    if (p == nullptr)
        return false;

    if (qdk_app::host_is_standalone.load() && p->awaiting_device.load())
    {
        // The instrument is about to confirm a value: this move would race it.
        p->awaiting_device = false;
        return false;
    }

    if (from_user)
        p->names.from_midi = false;

    const int channel_of_part = get_param_channel (*p);
    const int current = current_value (*p);

    if (trace_path().isNotEmpty() && p->path == trace_path())
        processor->log ("control_moved: " + juce::String (index) + ", " + p->path + ", val: " + juce::String (value) +
                            ", curr: " + juce::String (current) + ", updated: " + (value != current ? "1" : "0"),
                        true, false);

    // Stops repeated callbacks for an unchanged value from being sent again, and skips the
    // after-change steps too.
    if (value == current)
        return false;

    bool result = false;

    // An interceptor that answers true has taken the value over: the host is told and the value
    // stored, but set_param_value is not called. If it answers false, or there is none, the
    // processor gets the value. The value is stored on both roads, even when the processor reports
    // failure.
    if (p->value_interceptor && p->value_interceptor (value))
    {
        set->update_host (p, value, false);
        p->set_val (value, true);
        result = true;
    }
    else
    {
        result = processor->set_param_value (p->port, channel_of_part, index, value, true, false);
        p->set_val (value, true);
    }

    // value_changed waits for a successful send and is left out for performance changes.
    // control_all below depends on the setting alone.
    if (result && !p->names.performance_change.load())
        value_changed (index, value);

    if (auto* settings = get_settings();
        settings != nullptr && (int) settings->get_setting_or (select_control_all_key, -1) == 1)
        control_all (p, value);

    return result;
}

void UIComponent_Base::on_slider_changed (juce::Slider* slider)
{
    if (const int index = find_control_index (slider); index >= 0)
        control_moved (index, (int) slider->getValue(), false);
}

void UIComponent_Base::on_combo_changed (juce::ComboBox* box)
{
    // The value is the item's position counted from 0, not its id: the third item sends 2. A box
    // without a selection gives -1, which is no value to send.
    if (const int index = find_control_index (box); index >= 0)
        if (const int item = box->getSelectedItemIndex(); item != -1)
            control_moved (index, item, false);
}

void UIComponent_Base::on_radio_changed (Radio* radio)
{
    if (const int index = find_control_index (radio); index >= 0)
        if (const int v = (int) radio->get_hidden_slider().getValue(); v != -1)
            control_moved (index, v, false);
}

qdk_midi::Parameter* UIComponent_Base::bound_parameter (juce::Component* control)
{
    const int index = find_control_index (control);
    auto* set = get_parameters();
    return index >= 0 && set != nullptr ? set->get_param (index) : nullptr;
}

void UIComponent_Base::on_toggle_changed (juce::Button* button)
{
    auto* p = bound_parameter (button);

    if (p == nullptr)
        return;

    const bool on = button->getToggleState();

    // Only on and off are compared, where any value but 0 counts as on. With a range of 0 to 127
    // and a stored 64, a button showing on sends nothing; switched off it sends 0, and switched on
    // again 127.
    if (on != (current_value (*p) != 0))
        control_moved (p->index, on ? p->midi.max.load() : p->midi.min.load(), false);
}

void UIComponent_Base::on_text_changed (juce::Component* text_control)
{
    auto* p = bound_parameter (text_control);

    if (p == nullptr)
        return;

    // Text goes straight into the parameter, without the change test, the send or the after-change
    // steps of control_moved.
    if (auto* label = dynamic_cast<juce::Label*> (text_control))
        p->set_val (label->getText(), true);
    else if (auto* editor = dynamic_cast<juce::TextEditor*> (text_control))
        p->set_val (editor->getText(), true);
}

//============================================================================== layout
juce::FlexBox* UIComponent_Base::get_flex_row (int n)
{
    if (n == -1)
    {
        // Rows are held by pointer, so the address given out here stays valid when the vector
        // grows and flex items can keep referring to it.
        flex_rows.push_back (std::make_unique<juce::FlexBox>());
        return flex_rows.back().get();
    }

    if (n < 0)
        return nullptr;

    // Missing rows in between are made as well: asking an empty panel for row 3 creates rows 0 to
    // 3.
    while ((int) flex_rows.size() <= n)
        flex_rows.push_back (std::make_unique<juce::FlexBox>());

    return flex_rows[(size_t) n].get();
}

void UIComponent_Base::clear_flex_tree (juce::FlexBox& box)
{
    // Nested boxes are emptied before the items that lead to them are dropped, as there is no
    // other way to reach them from here.
    for (auto& item : box.items)
        if (item.associatedFlexBox != nullptr)
            clear_flex_tree (*item.associatedFlexBox);

    box.items.clear();
}

//============================================================================== paint
void UIComponent_Base::paint (juce::Graphics& g)
{
    const auto area = juce::Rectangle<int> (inset_h, inset_v, getWidth() - 2 * inset_h, getHeight() - 2 * inset_v);

    // Black shows only at the inset edges: the background covers the rest opaquely.
    {
        // The exclusion applies to the black fill alone; the saved state restores the clip region
        // for the background.
        const juce::Graphics::ScopedSaveState state (g);
        if (!area.isEmpty())
            g.excludeClipRegion (area);
        g.fillAll (juce::Colour (0xff000000));
    }

    auto* processor = get_midi_processor();

    if (processor != nullptr && processor->skin == flat_skin)
    {
        g.setColour (juce::Colour (flat_skin_colour));
        g.fillRect (area);
        return;
    }

    const auto fill_gradient = [this, area] (juce::Graphics& gg)
    {
        // The light end is at the panel's right edge and the dark end at x 0, both at half height,
        // so the colour changes only from left to right. The ends follow the panel's full width,
        // not the inset area.
        gg.setGradientFill (juce::ColourGradient (juce::Colour (gradient_light), (float) getWidth(), getHeight() / 2.0f,
                                                  juce::Colour (gradient_dark), 0.0f, getHeight() / 2.0f, false));
        gg.fillRect (area);
    };

    if (area.isEmpty())
        return;

    // A gradient costs more than copying the same pixels: it is drawn once per size and pixel density.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A change of area or pixel density makes the stored image unusable; otherwise it is drawn as
    // it is. The empty area was turned away above, so the image is not built for a collapsed
    // panel.
    if (background.isNull() || background_area != area || background_scale != scale)
    {
        // Opaque, so drawing it back is a copy rather than a blend.
        const int w = juce::jmax (1, (int) std::ceil ((float) area.getWidth() * scale));
        // Rounded up so that the image covers the area at fractional densities: 99 points at 1.5
        // give 149 pixels, not 148.
        const int h = juce::jmax (1, (int) std::ceil ((float) area.getHeight() * scale));
        const auto draw_rows = [&] (int rows)
        {
            juce::Image image (juce::Image::RGB, w, rows, true, juce::SoftwareImageType());
            juce::Graphics bg (image);
            // Moves the area's corner to the image's origin and then scales, so fill_gradient can
            // draw in panel coordinates: with insets of 1, point (1, 1) lands on pixel (0, 0).
            bg.addTransform (
                juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (scale));
            fill_gradient (bg);
            return image;
        };

        // The gradient runs across the panel, so at one pixel a point every row is the first: that
        // row alone is drawn. When it holds few runs of one colour it is all that is kept, and
        // painting fills those runs, which writes the pixels without reading any back; else it is
        // copied down the whole height.
        if (scale == 1.0f)
        {
            background = draw_rows (1);
            if (!is_banded (background))
                background = repeated_row (background, h);
        }
        else
        {
            background = draw_rows (h);
        }

        background_area = area;
        background_scale = scale;
    }

    // Height 1 marks the banded form. An area one point high gets here as well, even if its row is
    // not banded, and the runs still reproduce that row exactly.
    if (scale == 1.0f && background.getHeight() == 1)
    {
        // Only what lies in the clip region is written.
        const juce::Image::BitmapData row (background, juce::Image::BitmapData::readOnly);

        for (int x = 0; x < row.width;)
        {
            const auto colour = row.getPixelColour (x, 0);
            int end = x + 1;

            // Extends the run to the first pixel of another colour, so each run takes one
            // rectangle over the full height and the next search starts where it ended.
            while (end < row.width && row.getPixelColour (end, 0) == colour)
                ++end;

            g.setColour (colour);
            g.fillRect (area.getX() + x, area.getY(), end - x, area.getHeight());
            x = end;
        }

        return;
    }

    // Image drawing uses the context's current opacity, which has to be full for a plain copy. The
    // inverse scale brings the pixels back to points: an image 297 wide at density 1.5 covers 198.
    g.setOpacity (1.0f);
    g.drawImageTransformed (
        background, juce::AffineTransform::scale (1.0f / scale).translated ((float) area.getX(), (float) area.getY()));
}
} // namespace qdk_gui
