#include "gui/main/MainGUI_Base.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/controls/LegibleText.h"
#include "gui/browser/PresetBrowser.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"
#include "midi/MIDIProcessor_Sysex_Engine.h"
#include "midi/Sysex_Processor.h"
#include "params/Parameters.h"
#include "gui/panels/UIComponent_Section.h"
#include "gui/sequence/Motion.h"
#include "gui/sequence/SynthSeq.h"

namespace qdk_gui
{
namespace
{
constexpr auto status_bar_height_key = "status_bar_h";
constexpr auto button_bar_height_key = "button_bar_h";
constexpr auto show_sub_panel_key = "show_sub_panel";
constexpr auto phone_mode_key = "phone_mode";
constexpr auto control_all_key = "select_control_all";
constexpr auto map_key = "select_map";
constexpr auto synth_tooltip = "SHIFT-click to change colour";
constexpr int first_vmacro_id = 1024, last_vmacro_id = 1031;
constexpr auto vmacro_section_name = "VMacro";
constexpr auto unknown_section_name = "Unknown";
constexpr auto open_gui_line = "Open GUI";
constexpr int logo_width = 200, logo_height = 40;

/** The keyboard page's parts from the window options' keyboard description: part numbers, names,
    colour-table entries, then the modulation, bend and after-touch sliders and the pads' pressure.
*/
SynthPartsOptions keyboard_parts (const MainGUI_Base::Window_Options::Part_List& list)
{
    SynthPartsOptions parts;
    parts.channels = list.channels;
    parts.names = list.names;
    parts.colour_indexes = list.colours;
    parts.show_mod_slider = list.flags[0];
    parts.show_bend_slider = list.flags[1];
    parts.show_aftertouch_slider = list.flags[2];
    parts.pad_aftertouch = list.flags[3];
    return parts;
}
} // namespace

const std::array<const char*, MainGUI_Base::bar_button_count> MainGUI_Base::bar_captions{
    "Patches",  "Synth", "Perform", "User", "V-Macro",  "V-Mod",   "Section",  "All",        "Map",      "Multi",
    "A + B",    "Hide",  "XY",      "Perf", "XY Perf",  "Rand",    "Morph",    "Rand Morph", "Faves",    "Browse",
    "Settings", "Back",  "Full",    "Help", "Setup",    "More...", "Seq",      "P-Seq",      "Seq-Auto", "Keys",
    "Drumpad",  "Sysex", "Motion",  "Seq",  "Audition", "Tuning",  "MIDI Mon", "MIDI Mon",   "Macro",    "Mod"};

//==============================================================================
Pending_Page::Pending_Page (const juce::String& title)
    : juce::Component (title)
{
}

void Pending_Page::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101010));
    auto area = getLocalBounds().reduced (20);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (28.0f, juce::Font::bold));
    g.drawText (getName(), area.removeFromTop (40), juce::Justification::centredLeft);
    g.setColour (juce::Colours::lightgrey);
    g.setFont (juce::Font (18.0f));
    g.drawText (notice, area.removeFromTop (30), juce::Justification::centredLeft);
}

//==============================================================================
MainGUI_Base::MainGUI_Base (qdk_app::AudioApp_Interface* application, std::unique_ptr<juce::Component> setup_in,
                            std::unique_ptr<Selector_Base> edition_selector_in,
                            std::unique_ptr<juce::Component> mixer_in, const juce::String& title_in, int,
                            int bank_count_in, const Window_Options& options)
    : UIComponent_Base (application, "Main_GUI")
    , window_options (options)
    , title (title_in)
    , setup (std::move (setup_in))
    , edition_selector (std::move (edition_selector_in))
    , mixer (std::move (mixer_in))
    , bank_count (bank_count_in)
{
    // The panels built from here on find their window through the application object.
    if (app != nullptr)
        app->set_main_gui (this);

    // The window is not a panel of its own list's owner: it registers itself below.
    UIComponent_Base::main_gui = nullptr;

    logo_button.enable_long_press (this, logo_long_press_ms);

    // The window holds the keys whenever no control of it does, as after a control that had them is
    // hidden (the bar's "Back" leaving its page): its shortcuts and the hovered control's stepping
    // then answer them. Otherwise the framework passes them on to the first control that takes keys,
    // the patch bar's bank box, where an arrow key changes the bank and Return opens its list.
    setWantsKeyboardFocus (true);

    // The help shows the page through, faded: an effect left disabled would draw nothing at all.
    alpha_effect.enabled = true;

    tuning_page = std::make_unique<Tuning> (app, get_midi_processor());
    tuning_page->setName ("Tuning");

    side_panel = std::make_unique<SubPanel> (this, this);
    build_xy_panel();
    presets_ui =
        std::make_unique<Presets_UI> (app != nullptr ? dynamic_cast<qdk_midi::Presets*> (app->get_presets()) : nullptr);
    view_selector = std::make_unique<Selector_Base> (juce::Colours::black);
    performance_view = std::make_unique<Pending_Page> ("Performance");
    custom_layout = std::make_unique<Pending_Page> ("User Layout");
    organiser = std::make_unique<PresetBrowser> ("Organiser", true);
    motion = make_motion_page();
    synth_seq = std::make_unique<SynthSeq>();
    // The editors' Send, Load and Save move their data through the window.
    get_motion_page()->add_listener (this);
    get_seq_page()->add_listener (this);

    for (auto* caption : bar_captions)
    {
        auto* button = bar_buttons.add (new MyTextButton (caption));
        button->setButtonText (caption);
    }

    // Registered panels take part in the set-up and post-fetch steps.
    for (auto* panel : std::initializer_list<juce::Component*>{this, tuning_page.get(), side_panel.get()})
        add_panel (panel);

    for (auto* child : std::initializer_list<juce::Component*>{tuning_page.get(), &midi_monitor, &help_checkbox,
                                                               &spinner, motion.get(), synth_seq.get()})
        addChildComponent (child);
    addAndMakeVisible (*side_panel);

    help_checkbox.setButtonText (help_checkbox.getName());
    help_checkbox.addListener (this);

    if (flag ("has_patch_browse"))
    {
        add_panel (organiser.get());
        addChildComponent (*organiser);
    }

    // Both browsers' panes report their patches and pages to the window.
    if (auto* browser = dynamic_cast<PresetBrowser*> (organiser.get()))
        browser->set_pane_listener (this);
    side_panel->browser.set_pane_listener (this);

    const bool external = app != nullptr && app->is_external_instance();
    if (window_options.want_keyboard || external)
    {
        auto keys = std::make_unique<Keyboard> (this, Keyboard::keyboard_mode);
        keys->set_keyboard_config (keyboard_parts (window_options.keyboard));
        keyboard = std::move (keys);
        addChildComponent (*keyboard);
    }
    if (window_options.want_drum_pad || external)
    {
        auto pads = std::make_unique<Keyboard> (this, Keyboard::drum_pad_mode);
        pads->set_keyboard_config (keyboard_parts (window_options.drum_pad));
        drum_pad = std::move (pads);
        addChildComponent (*drum_pad);
    }

    bar_buttons[bar_all]->set_state_key (app, control_all_key);
    bar_buttons[bar_map]->set_state_key (app, map_key);
    bar_buttons[bar_synth]->setTooltip (synth_tooltip);

    if (flag ("ipad_sim") || flag ("android_pad_sim"))
    {
        qdk_app::layout_tablet = true;
        qdk_app::layout_phone = false;
    }

    if (flag ("sysex_test"))
        addAndMakeVisible (bar_buttons[bar_sysex]);

    for (auto* label : {&randomise_label, &morph_label})
        addAndMakeVisible (label);
    // The labels belong to the side panel's randomiser and morph; the window keeps them out of sight.
    randomise_label.setBounds (0, 0, 0, 0);
    morph_label.setBounds (0, 0, 0, 0);

    if (auto* s = settings())
    {
        status_bar_height =
            s->get_setting_or (status_bar_height_key, Sizes::bar_height_default).toString().getIntValue();
        button_bar_height =
            s->get_setting_or (button_bar_height_key, Sizes::bar_height_default).toString().getIntValue();
    }

    // The parameters name their sections, and the engine's fetches reach the panels, through the window.
    if (auto* set = get_parameters())
    {
        set->context.get_section_name = [this] (int id) { return get_section_name (id); };
        set->add_listener (this);
    }
    if (auto* processor = get_midi_processor())
        processor->get_sysex_engine().post_fetch = [this] { do_post_fetch(); };

    startTimer (timer_interval_ms);
}

MainGUI_Base::~MainGUI_Base()
{
    stopTimer();
    *alive = 1;
    alive.reset();

    // The engine must not reach this window once it has gone.
    if (auto* processor = get_midi_processor())
    {
        processor->get_sysex_engine().post_fetch = nullptr;
        if (auto* sysex = processor->get_sysex_processor(); sysex != nullptr && presets_ui != nullptr)
            sysex->remove_listener (presets_ui.get());
    }
    if (auto* set = get_parameters())
    {
        set->context.get_section_name = nullptr;
        set->remove_listener (this);
        set->remove_listener (presets_ui.get());
    }

    if (status_bar != nullptr)
        status_bar->remove_listener (this);

    // Children that outlive the window (the status bar and the part pages of the edition's window
    // have gone already) must not be left pointing here.
    removeAllChildren();
    part_pages.clear();
    status_bar = nullptr;
    UIComponent_Base::main_gui = nullptr;
}

//==============================================================================
void MainGUI_Base::build_views (bool editor_page, const Presets_UI::Options& options)
{
    const bool tablet = qdk_app::layout_tablet.load();
    const bool phone = qdk_app::layout_phone.load();

    // Only the standalone program on the desktop scales the window down to its display; a host
    // and the touch layouts show it at its own size.
    // The smallest is full screen, or the default page with the side panel open (or the organiser).
    const int tallest = get_window_default_height() + Sizes::bar_gap +
                        juce::jmax (Sizes::side_panel_height, Sizes::organiser_extra_height + button_bar_height);
    legible_text::set_smallest_scale (
        qdk_app::host_is_standalone.load() && !qdk_app::is_phone_or_tablet()
            ? legible_text::scale_to_fit (user_area().withTrimmedBottom (Sizes::full_screen_shrink),
                                          {get_window_default_width(), tallest})
            : 1.0f);

    const bool has_presets = flag ("has_presets");
    const bool has_setup = flag ("has_setup");
    presets_ui->attach_main_presets (
        this, app != nullptr ? dynamic_cast<qdk_midi::Presets*> (app->get_presets()) : nullptr, options, {});
    // The bar marks the patch as edited from the set's reports: it listens whatever it found
    // when it was bound.
    if (auto* set = get_parameters())
    {
        set->remove_listener (presets_ui.get());
        set->add_listener (presets_ui.get());
    }
    // A patch name the instrument sends reaches the bar as well.
    if (auto* processor = get_midi_processor(); processor != nullptr && processor->get_sysex_processor() != nullptr)
    {
        processor->get_sysex_processor()->remove_listener (presets_ui.get());
        processor->get_sysex_processor()->add_listener (presets_ui.get());
    }

    addAndMakeVisible (*custom_layout);
    custom_layout->setVisible (false);

    editor_page_flag = editor_page;

    // Two parts or more get a button each.
    if (auto* set = get_parameters())
        for (int i = 0; i < set->part_count && set->part_count > 1; ++i)
        {
            const auto name = "Part " + juce::String::charToString ((juce::juce_wchar) ('A' + i));
            auto* button = part_buttons.add (new MyTextButton (name));
            button->setButtonText (name);
        }

    init_logo (false);
    if (flag ("has_main_selector"))
        addAndMakeVisible (logo_button);
    // A click on the logo toggles full screen (standalone desktop); the window must hear it.
    if (flag ("multi_module") || (!flag ("show_info") && !phone && flag ("has_main_selector")))
        logo_button.addListener (this);
    if (!phone)
        logo_button.setTransform (juce::AffineTransform::scale (1.0f, Sizes::logo_scale_y));

    if (flag ("show_info") || phone)
        for (int i = 0; i < (int) info_labels.size(); ++i)
        {
            auto& label = info_labels[(size_t) i];
            addChildComponent (label);
            label.setBounds (0, i * Sizes::info_label_height,
                             tablet ? Sizes::info_label_width_tablet : Sizes::info_label_width,
                             Sizes::info_label_height);
            label.setVisible (flag ("show_info"));
        }

    show_part_pages();
    if (tablet || qdk_app::phone_mode.load())
        logo_button.setTransform (juce::AffineTransform::scale (Sizes::logo_scale_touch));

    if (has_presets)
        addChildComponent (*presets_ui);

    if (editor_page)
    {
        if (has_setup && !tablet && !phone && setup != nullptr)
            addChildComponent (*setup);

        side_button = std::make_unique<juce::TextButton> ("expand");
        side_button->setButtonText (tablet || phone || flag ("ipad_sim") ? "Setup" : "Full");
        side_button->setClickingTogglesState (true);
        side_button->addListener (this);
        addChildComponent (*side_button);

        addAndMakeVisible (*edition_selector);
        addAndMakeVisible (*view_selector);
        edition_selector->listener = this;
        view_selector->listener = this;
    }

    if (flag ("has_perf"))
        addChildComponent (*performance_view);

    // The virtual pages are built before the panels finish their construction below.
    has_seq = flag ("has_seq");
    if (flag ("has_vmacro"))
        build_vmacros_page();
    if (flag ("has_vmod"))
        build_vmods_page();
    // The performance page, after the V-Macro page whose sliders its own share.
    build_performance_page();

    if (auto* set = get_parameters())
        set->collect_assignables();
    attach_xy_panel();

    for (auto* panel : std::vector<juce::Component*> (panels))
        if (auto* p = dynamic_cast<UIComponent_Base*> (panel))
            if (p != this)
                p->ui_post_create();
    ui_post_create();

    if (has_setup)
        attach_settings_page();

    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        info_labels[0].setText ("w:" + juce::String (display->totalArea.getWidth()) + "," +
                                    juce::String (display->userArea.getWidth()),
                                juce::dontSendNotification);
        info_labels[1].setText ("h:" + juce::String (display->totalArea.getHeight()) + "," +
                                    juce::String (display->userArea.getHeight()),
                                juce::dontSendNotification);
        info_labels[2].setText ("d:" + juce::String (display->dpi) + ",s:" + juce::String (display->scale),
                                juce::dontSendNotification);
    }

    // The page bar, the "Extra" choices and the help tips.
    build_extra_combo();
    attach_extra_combo();
    build_help_text (false);
    for (auto* s : get_sections())
        if (auto* section = dynamic_cast<UIComponent_Section*> (s))
            add_section_label (&section->title_label, section->section_id);
    if (editor_page)
        rebuild_selector();

    set_scale (base_scale);

    if (!setting_on (phone_mode_key))
    {
        if (flag ("ipad_sim") || flag ("android_pad_sim"))
        {
            qdk_app::layout_tablet = true;
            qdk_app::layout_phone = false;
        }
        else if (flag ("iphone_sim"))
        {
            qdk_app::layout_phone = true;
        }
    }

    if (side_button != nullptr)
    {
        side_panel_shown = !qdk_app::is_phone_or_tablet() && setting_on (show_sub_panel_key);
        side_button->setToggleState (side_panel_shown, juce::dontSendNotification);
    }

    // The window starts at the size its view asks for; the editor takes it from here.
    const auto limits = get_size_limits();
    if (limits.x > 0 && limits.y > 0)
        setSize (limits.x, limits.y);

    update_view();
}

juce::Component* MainGUI_Base::get_custom_layout()
{
    if (!make_custom_layout)
        return custom_layout.get();

    auto page = std::exchange (make_custom_layout, nullptr)();
    if (page == nullptr)
        return custom_layout.get();

    // The page takes the placeholder's place among the children and its bounds, and joins the
    // panels' set-up step as the pages built at start did.
    int index = -1;
    juce::Rectangle<int> bounds;
    if (custom_layout != nullptr)
    {
        index = getIndexOfChildComponent (custom_layout.get());
        bounds = custom_layout->getBounds();
        removeChildComponent (custom_layout.get());
    }
    custom_layout = std::move (page);
    addChildComponent (*custom_layout, index);
    custom_layout->setBounds (bounds);
    if (auto* panel = dynamic_cast<UIComponent_Base*> (custom_layout.get()))
        panel->ui_post_create();
    return custom_layout.get();
}

void MainGUI_Base::set_status_bar (StatusBar* bar, int height)
{
    if (bar == nullptr)
        return;

    addAndMakeVisible (bar);
    status_bar_height = height;

    if (status_bar != bar)
    {
        if (status_bar != nullptr)
            status_bar->remove_listener (this);
        status_bar = bar;
        status_bar->add_listener (this);
    }
}

//==============================================================================
void MainGUI_Base::add_panel (juce::Component* panel)
{
    if (panel != nullptr && std::find (panels.begin(), panels.end(), panel) == panels.end())
        panels.push_back (panel);
}

void MainGUI_Base::remove_panel (juce::Component* panel)
{
    panels.erase (std::remove (panels.begin(), panels.end(), panel), panels.end());
}

void MainGUI_Base::add_part_page (SynthMain_Base* page)
{
    if (page != nullptr && std::find (part_pages.begin(), part_pages.end(), page) == part_pages.end())
        part_pages.push_back (page);
}

SynthMain_Interface* MainGUI_Base::get_part_page (int index)
{
    if (index == -1)
        index = current_part;
    if (part_pages.empty() || index < 0 || index >= (int) part_pages.size())
        return nullptr;
    return part_pages[(size_t) index];
}

SynthMain_Interface* MainGUI_Base::get_current_part_page()
{
    return get_part_page (current_part);
}

std::pair<int, int> MainGUI_Base::show_part_pages()
{
    for (auto* page : part_pages)
        addAndMakeVisible (page);

    select_part (0, false, false);
    return {1, 1};
}

std::vector<UIComponent_Controls*> MainGUI_Base::get_sections() const
{
    std::vector<UIComponent_Controls*> all;
    for (auto* page : part_pages)
        all.insert (all.end(), page->sections.begin(), page->sections.end());
    return all;
}

juce::String MainGUI_Base::get_section_name (int section_id)
{
    if (section_id >= first_vmacro_id && section_id <= last_vmacro_id)
        return vmacro_section_name;

    for (auto* section : get_sections())
        if (auto* s = dynamic_cast<UIComponent_Section*> (section); s != nullptr && s->section_id == section_id)
            return s->title;

    return unknown_section_name;
}

bool MainGUI_Base::get_part_page_value (juce::uint32& colour, int part_index)
{
    if (auto* page = get_part_page (part_index))
    {
        colour = page->get_part_colour();
        return true;
    }
    return false;
}

void MainGUI_Base::read (const juce::XmlElement& parent)
{
    // Only a whole setup loaded with its settings brings the window's zoom along.
    auto* processor = get_midi_processor();
    const bool with_window_state = processor != nullptr && processor->load_settings_from_state.load();
    if (with_window_state && (qdk_app::host_is_standalone.load() || qdk_app::host_is_vst.load()) &&
        parent.hasAttribute ("zoom"))
        zoom = (float) parent.getDoubleAttribute ("zoom", zoom);

    preset_loaded();
}

//==============================================================================
qdk_app::AppState* MainGUI_Base::settings()
{
    // The member, not get_app: an edition may answer get_app only for its own application class.
    if (app != nullptr)
        if (auto* state = app->get_app_state())
            return state;
    return qdk_app::global_app_state().get();
}

bool MainGUI_Base::flag (const char* name)
{
    auto* s = settings();
    return s != nullptr && s->get_flag (name);
}

bool MainGUI_Base::setting_on (const char* key)
{
    auto* s = settings();
    return s != nullptr && s->get_setting (key).toString().getIntValue() != 0;
}

//==============================================================================
juce::Image MainGUI_Base::make_logo_image()
{
    // Drawn afresh each time (a window draws it once): the framework's image cache would start a
    // timer of its own, which a host may find still running when it unloads the plug-in.
    // A wave running into the product's name, on the window's black.
    juce::Image image (juce::Image::ARGB, logo_width, logo_height, true);
    juce::Graphics g (image);
    const auto bounds = image.getBounds().toFloat();

    juce::Path wave;
    const float mid = bounds.getCentreY();
    wave.startNewSubPath (4.0f, mid);
    for (float x = 4.0f; x <= 44.0f; x += 1.0f)
        wave.lineTo (x, mid - 12.0f * std::sin ((x - 4.0f) / 40.0f * juce::MathConstants<float>::twoPi) *
                                  (1.0f - (x - 4.0f) / 60.0f));
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xffcf4a20), 4.0f, 0.0f, juce::Colour (0xfff0b040), 44.0f, 0.0f, false));
    g.strokePath (wave, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawText ("VOXARELLE", bounds.withTrimmedLeft (50.0f), juce::Justification::centredLeft, false);

    return image;
}

void MainGUI_Base::init_logo (bool plain)
{
    const auto image = make_logo_image();
    const bool tinted = !plain && !flag ("do_screenshots");
    const auto overlay = tinted ? juce::Colour (logo_overlay_colour) : juce::Colours::transparentBlack;

    logo_button.setImages (false, true, true, image, 1.0f, overlay, image, 1.0f, overlay, image, 1.0f, overlay);
}

void MainGUI_Base::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (background_colour));
}
} // namespace qdk_gui
