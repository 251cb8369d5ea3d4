/*
 * Builds the settings page for phones and tablets around an existing Setup page: buttons that load
 * and save the whole state, the layout and part choosers, the operation mode and a MIDI channel
 * box for each part. The constructor creates the controls and shows the optional ones that apply.
 * resized() reads the port's channels and the stored mode back into the boxes and then stacks the
 * rows; it does nothing until both the Setup page and `window` are set. User changes come in
 * through comboBoxChanged(), which writes channels to the first MIDI port and saves the state, or
 * stores the mode for the next start.
 */
#include "gui/main/TabletSetup.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/main/MainGUI_Base.h"
#include "library/FileIO.h"

namespace qdk_gui
{
namespace
{
// comboBoxChanged() writes the operation mode under this key and resized() reads it back, so both
// must use the same one.
constexpr auto operation_mode_key = "startup";
constexpr auto whole_state_extension = "xml";
// One item for each MIDI channel; this has to fit the 4 by 4 grid that build_part_channels() sets
// up.
constexpr int channel_count = 16;
constexpr int min_control_all_parts = 3;
} // namespace

// Stored mode names that mode_item_for() still accepts when the page's own list lacks them; each
// stands for the second mode.
const juce::StringArray TabletSetup::legacy_second_modes{"tavrin", "orvast", "velk"};

TabletSetup::TabletSetup (Setup* page, const juce::StringArray& layout_names, const juce::String& long_press_text)
    : UIComponent_Base ("TabletSetup")
    , layouts ("Layouts")
    , control_all ("Control All")
    , settings_page (page)
{
    // Kept as a function object so that the message can be replaced or switched off;
    // comboBoxChanged() checks that it is set. This default returns at once and does not wait for
    // the user.
    show_message = [] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
    { juce::AlertWindow::showMessageBoxAsync (icon, title, text); };

    if (settings_page != nullptr)
        addAndMakeVisible (*settings_page);

    for (auto* button : {&load_all, &save_all})
    {
        button->setButtonText (button->getName());
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    build_part_channels();

    // The titles and the two choosers start as hidden children and are made visible below only if
    // their feature applies.
    for (auto* title : {&view_modes_title, &control_all_title})
    {
        title->setFont (juce::Font ((float) Sizes::title_font));
        title->setJustificationType (juce::Justification::centred);
        title->setColour (juce::Label::textColourId, juce::Colours::white);
        addChildComponent (*title);
    }
    addChildComponent (layouts);
    addChildComponent (control_all);

    if (shows_layouts())
    {
        SelectionComponent::Options grid;
        layouts.apply_options (layout_names.size(), 1, layout_names, grid);
        layouts.listener = this;
        layouts.setVisible (true);
        view_modes_title.setVisible (true);
    }

    if (shows_control_all())
    {
        juce::StringArray numbers;
        // settings_page needs no check here, because shows_control_all() is false without a page.
        const int count = settings_page->get_part_count();
        for (int i = 1; i <= count; ++i)
            numbers.add (juce::String (i));
        SelectionComponent::Options grid;
        // Several parts can be chosen at once, unlike in the layout chooser above, which keeps the
        // default options.
        grid.multi_select = true;
        control_all.apply_options (count, 1, numbers, grid);
        control_all.listener = this;
        control_all.setVisible (true);
        control_all_title.setVisible (true);
    }

    if (qdk_app::layout_tablet.load())
    {
        long_press_title.setText ("Long Press Operations", juce::dontSendNotification);
        long_press_title.setFont (juce::Font ((float) Sizes::long_press_title_font));
        long_press_title.setJustificationType (juce::Justification::centred);
        // A caller that passes no text gets the built-in one.
        long_press_list.setText (long_press_text.isNotEmpty() ? long_press_text
                                                              : juce::String (default_long_press_text),
                                 juce::dontSendNotification);
        long_press_list.setFont (juce::Font ((float) Sizes::long_press_font));
        long_press_list.setJustificationType (juce::Justification::topLeft);
        for (auto* label : {&long_press_title, &long_press_list})
        {
            label->setColour (juce::Label::textColourId, juce::Colours::white);
            addAndMakeVisible (*label);
        }
    }

    general.setToggleState (true, juce::dontSendNotification);

    // With no modes to choose from, the box is never added, and resized() leaves its row out by
    // the same test.
    if (settings_page != nullptr && !settings_page->get_operation_modes().isEmpty())
    {
        const auto& modes = settings_page->get_operation_modes();
        SelectionComponent::Options grid;
        mode.setup (this, modes.size(), 1, modes, grid);
        mode.show_name_label_left (Sizes::label_width, Sizes::label_font);
        mode.name_label_width = Sizes::label_width;
        mode.addListener (this);
        addAndMakeVisible (mode);
    }

    channel.addListener (this);
}

TabletSetup::~TabletSetup() = default;

// The page's processor comes first. The component's own is used only when there is no page, not
// when the page has no processor; in that case the result is null, which callers must expect.
qdk_midi::MIDIPort* TabletSetup::first_port()
{
    auto* processor = settings_page != nullptr ? settings_page->get_midi_processor() : get_midi_processor();
    return processor != nullptr ? processor->get_port (qdk_midi::MIDIProcessor::synth_port) : nullptr;
}

// Both the constructor, to show the chooser, and resized(), to give it a row, ask this. A missing
// page, application or state counts as no.
bool TabletSetup::shows_layouts()
{
    auto* s = settings_page != nullptr ? settings_page->get_app() : nullptr;
    auto* state = s != nullptr ? s->get_app_state() : nullptr;
    return qdk_app::layout_tablet.load() && state != nullptr && state->get_flag ("has_custom_layouts");
}

bool TabletSetup::shows_control_all()
{
    auto global = qdk_app::global_app_state();
    // The order matters: the page and the global state are checked for null before they are used.
    // Two parts are not enough, three are.
    return qdk_app::is_phone_or_tablet() && settings_page != nullptr && global != nullptr &&
           global->get_flag ("has_control_all") && settings_page->get_part_count() >= min_control_all_parts;
}

// A name given by the page wins. Otherwise the number is added only if there are several parts:
// index 2 of 4 gives "Midi Ch2", a single part just "Midi Ch".
juce::String TabletSetup::part_channel_name (const Setup* page, int part_index, int part_count)
{
    if (page != nullptr)
        if (const auto name = page->get_part_name (part_index); name.isNotEmpty())
            return name;
    return part_count >= 2 ? "Midi Ch" + juce::String (part_index) : juce::String ("Midi Ch");
}

// Turns a stored mode name into an item index. A name in the current list gives its own position,
// even if it is also a legacy name; a legacy name that is not in the list gives 1, and anything
// else gives 0, the first mode.
int TabletSetup::mode_item_for (const juce::StringArray& modes, const juce::String& stored)
{
    if (const int index = modes.indexOf (stored); index >= 0)
        return index;
    return legacy_second_modes.contains (stored) ? 1 : 0;
}

void TabletSetup::build_part_channels()
{
    // The boxes leave the component before the list that holds them is cleared, so the function
    // can be run again to rebuild them.
    for (auto* combo : part_channels)
        removeChildComponent (combo);
    part_channels.clear();

    // The list stays empty here, and resized() takes that as the sign to use the single `channel`
    // box if it needs a channel row.
    if (settings_page == nullptr || !settings_page->is_multi_part())
        return;

    auto* port = first_port();
    const int count = settings_page->get_part_count();

    for (int i = 0; i < count; ++i)
    {
        auto* combo = part_channels.add (new MultiCombo (part_channel_name (settings_page, i, count)));
        SelectionComponent::Options grid;
        grid.cell_width = Sizes::channel_cell_width;
        grid.cell_height = Sizes::channel_cell_height;
        grid.font_height = Sizes::channel_font;
        combo->setup_numbered (this, 4, 4, grid, channel_count);
        combo->show_name_label_left (Sizes::label_width, Sizes::label_font);
        combo->name_label_width = Sizes::label_width;
        combo->setTooltip ("MIDI Channel");
        combo->addListener (this);

        // The port's entry is used directly as an item index, so it counts channels from 0. It is
        // -1 if there is no port or the port has no entry for this part.
        const int ch = port != nullptr && i < (int) port->part_channels.size() ? port->part_channels[(size_t) i] : -1;
        // Without a valid entry, part i shows item i, so the third part shows channel 3. No
        // notification is sent, or building the page would write to the port and save the state.
        combo->setSelectedItemIndex (ch >= 0 ? ch : i, juce::dontSendNotification);
        addAndMakeVisible (combo);
    }
}

//==============================================================================
void TabletSetup::comboBoxChanged (juce::ComboBox* box)
{
    // Stays null without a page; the change then still reaches the port or the box, but is not
    // saved.
    auto* application = settings_page != nullptr ? settings_page->get_app() : nullptr;

    if (box == &channel)
    {
        auto* port = first_port();
        if (port == nullptr)
            return;
        // Items count from 0 and channels from 1: item 9 is channel 10.
        port->default_channel = channel.getSelectedItemIndex() + 1;
    }
    else if (box == &mode)
    {
        // The mode is only stored here and takes effect at the next start, hence the message. This
        // branch returns before the state is saved at the end.
        if (application != nullptr)
            application->set_startup_setting (operation_mode_key, mode.getText(), true);
        if (show_message)
            show_message (juce::MessageBoxIconType::NoIcon, "Operation Mode", "Please restart the app.");
        return;
    }
    else
    {
        const int part_index = part_channels.indexOf (dynamic_cast<MultiCombo*> (box));
        auto* port = first_port();
        // A box that is not in the list gives -1, so an unknown sender changes nothing.
        if (part_index < 0 || port == nullptr)
            return;
        // The position in the list is the part's index, so the boxes must stay in part order. The
        // channel counts from 1 here, while port->part_channels is read from 0.
        port->set_midi_channel (part_index, box->getSelectedItemIndex() + 1);
    }

    // Reached only after a channel has been written to the port, so ignored changes do not cause a
    // save.
    if (application != nullptr)
        application->save_auto_state (true);
}

void TabletSetup::load_everything()
{
    // The callback is empty: the outcome is not used here. The extension is the one that
    // save_everything() passes, so the two must change together.
    qdk_midi::FileIO::load_all (whole_state_extension, settings_page != nullptr ? settings_page->get_app() : nullptr,
                                true, true, [] (bool) {});
}

void TabletSetup::save_everything()
{
    qdk_midi::FileIO::save_all (whole_state_extension, settings_page != nullptr ? settings_page->get_app() : nullptr,
                                true, true, false, [] (bool) {});
}

void TabletSetup::buttonClicked (juce::Button* button)
{
    // Whole-state loading and saving from this page is for phones and tablets; elsewhere a click
    // has no effect.
    if (!qdk_app::is_phone_or_tablet())
        return;

    if (button == &load_all)
        load_everything();
    else if (button == &save_all)
        save_everything();
}

void TabletSetup::selector_button_clicked (juce::Button* button)
{
    if (!qdk_app::is_phone_or_tablet())
        return;

    if (button == &load_save || button == &save_all)
        save_everything();
    else if (button == &load_all)
        load_everything();
}

void TabletSetup::create_selector (Selector_Base&, std::vector<MyTextButton*> first, std::vector<MyTextButton*> second,
                                   std::vector<MyTextButton*> third, bool)
{
    first.clear();
    second.clear();
    third.clear();
}

void TabletSetup::selection_clicked (SelectionComponent* selector, int index, const juce::String&, juce::ModifierKeys)
{
    if (selector == &layouts)
    {
        // A negative index means that no item is chosen, so the current layout page stays.
        if (window == nullptr || index < 0)
            return;
        // The page is switched first, so the section headers are rebuilt for the new one.
        window->set_layout_page (index);
        window->rebuild_section_headers();
    }
    else if (selector == &control_all)
    {
        // The instrument of this system has no parts that move together: nothing takes the choice.
    }
}

//==============================================================================
void TabletSetup::resized()
{
    if (settings_page == nullptr || window == nullptr)
        return;

    load_all.setEnabled (true);
    save_all.setEnabled (true);

    // The channels can change while the page is not shown, so every layout reads them from the
    // port again instead of trusting the boxes.
    auto* port = first_port();
    if (settings_page->is_multi_part())
        for (int i = 0; i < part_channels.size(); ++i)
        {
            // The same fallback as in build_part_channels(); if the two differed, the boxes would
            // jump at the first layout.
            const int ch =
                port != nullptr && i < (int) port->part_channels.size() ? port->part_channels[(size_t) i] : -1;
            // Sent without a notification: otherwise every layout would write the channels back to
            // the port and save the state.
            part_channels[i]->setSelectedItemIndex (ch >= 0 ? ch : i, juce::dontSendNotification);
        }

    const auto& modes = settings_page->get_operation_modes();
    if (!modes.isEmpty())
    {
        auto* application = settings_page->get_app();
        const auto stored = application != nullptr ? application->get_startup_setting (operation_mode_key, {}) : "";
        // Stored names go through mode_item_for(), so a name missing from the current list still
        // selects an item.
        mode.setSelectedItemIndex (mode_item_for (modes, stored), juce::dontSendNotification);
    }

    using Item = juce::FlexItem;
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    // The column's items only point at these two boxes, so they are declared here, where they live
    // until performLayout() at the end.
    juce::FlexBox buttons, channels;
    buttons.flexDirection = channels.flexDirection = juce::FlexBox::Direction::row;

    // Each row grows equally up to its own maximum. Leaving margins aside, rows with limits of 30,
    // 40 and 200 get 30 each in 90 pixels; in 600 they reach their limits and the remaining 330
    // stay empty at the bottom.
    auto row = [&column] (Item item, int max_height, juce::FlexItem::Margin margin)
    { column.items.add (item.withFlex (1.0f).withMaxHeight ((float) max_height).withMargin (margin)); };

    buttons.items.add (Item (load_all).withFlex (1.0f).withMargin ({0, 5, 0, 10}));
    buttons.items.add (Item (save_all).withFlex (1.0f).withMargin ({0, 10, 0, 5}));
    row (Item (buttons), Sizes::load_save_height, {0, 0, 0, 0});

    // Optional rows are added under the same conditions that made their controls visible, so a
    // hidden control leaves no gap.
    if (shows_layouts())
    {
        row (Item (view_modes_title), Sizes::title_height, {10, 0, 5, 0});
        row (Item (layouts), Sizes::selector_height, {0, 10, 10, 10});
    }
    if (!modes.isEmpty())
        row (Item (mode), Sizes::selector_height, {0, 10, 10, 10});
    if (shows_control_all())
    {
        row (Item (control_all_title), Sizes::title_height, {10, 0, 5, 0});
        row (Item (control_all), Sizes::selector_height, {0, 10, 10, 10});
    }
    if (settings_page->is_multi_part())
    {
        // Without boxes for the parts, the row holds the single channel box, limited in width;
        // otherwise the parts' boxes share the row equally.
        if (part_channels.isEmpty())
            channels.items.add (Item (channel).withFlex (1.0f).withMaxWidth ((float) Sizes::channel_max_width));
        else
            for (auto* combo : part_channels)
                channels.items.add (Item (*combo).withFlex (1.0f).withMargin ({0, 10, 0, 0}));
        row (Item (channels), Sizes::channel_row_height, {10, 10, 10, 10});
    }
    // The Setup page is laid out as one more row, below the controls added around it and above the
    // long-press help.
    row (Item (*settings_page), Sizes::settings_height, {0, 10, 0, 10});
    if (qdk_app::layout_tablet.load())
    {
        row (Item (long_press_title), Sizes::long_press_title_height, {0, 0, 0, 0});
        row (Item (long_press_list), Sizes::long_press_height, {0, 0, 0, 0});
    }

    column.performLayout (getLocalBounds());
}
} // namespace qdk_gui
