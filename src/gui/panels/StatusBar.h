#pragma once

#include "gui/controls/MyCombo.h"
#include "gui/controls/MyLabel.h"
#include "gui/controls/MySlider.h"
#include "gui/controls/MyTextButton.h"
#include "gui/panels/UIComponent_Base.h"

namespace qdk_app
{
class MainGUI_Interface;
}

namespace qdk_gui
{
class Presets_UI;

/** The strip along the bottom of the main window on the desktop: the patch's name, category, genre
    and rating, a notice field (the status text, or a blinking notice of a newer version), the
    program's version and a Help toggle. The user's choices go to the bar's listeners.
*/
class StatusBar : public UIComponent_Base,
                  public juce::Button::Listener,
                  public juce::ComboBox::Listener,
                  public juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void zoom_changed (float value) = 0;
        /** -1 when none is chosen. */
        virtual void category_changed (int index) = 0;
        virtual void genre_changed (int index) = 0;
        /** 4 (five stars) down to 0 (one star); -1 for "None"; 5 when nothing is selected. */
        virtual void rating_changed (int rating) = 0;
        virtual void help_toggled (bool on) = 0;
    };

    StatusBar (qdk_app::MainGUI_Interface* gui, Presets_UI* patch_bar);
    ~StatusBar() override;

    virtual void status_hook() {}
    /** Lays out the patch name and its three selectors in the area. */
    virtual void layout_name_row (juce::Rectangle<int> area);
    /** Beside the patch bar's strip: the name of what plays, its category and its rating. */
    void layout_now_playing (juce::Rectangle<int> area);

    /** The version field; the plug-in adds "(V3)". */
    void set_title (const juce::String& text);
    /** Shows the status text or the notice the timer has reached. */
    void set_version_text();
    void set_categories (const juce::StringArray& categories);
    void set_genres (const juce::StringArray& genres);
    /** 4 shows "*****", 0 "*", -1 "None"; anything else clears the selection. */
    void set_rating (int rating);

    /** Lets the bar hold the window's patch bar in its free width on the desktop layout. */
    void set_takes_patch_bar (bool takes) { takes_patch_bar = takes; }
    bool get_takes_patch_bar() const noexcept { return takes_patch_bar; }
    /** Where the patch bar's strip starts, right of what the window draws over the bar's corner. */
    void set_strip_start (int x)
    {
        if (x == strip_start)
            return;
        strip_start = x;
        resized();
    }

    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }

    void resized() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider* slider) override;

    static constexpr int notice_period_ms = 30000;
    static constexpr juce::uint32 notice_colour = 0xffff0000;
    static constexpr juce::uint32 plain_colour = 0xff000000;
    static constexpr juce::uint32 notice_text_colour = 0xffffffff;
    static constexpr juce::uint32 name_background = 0xff202020;
    static constexpr int patch_bar_margin = 250;
    /** The width the name, category and rating take beside the patch bar's strip. */
    static constexpr int now_playing_width = 320;
    static constexpr int help_max_width = 60;
    static constexpr int upgrade_blinks = 3;

    int blink_count = 0;
    qdk_app::MainGUI_Interface* gui = nullptr;
    Presets_UI* patch_bar = nullptr;
    MyLabel name_label{"Name"};
    MyLabel version_label{"Version"};
    MyLabel notice_label{"Notice"};
    MultiCombo category_combo{"Category"};
    MultiCombo genre_combo{"Genre"};
    MultiCombo rating_combo{"Rating"};
    MyTextButton help_button{"Help"};
    MySlider zoom_slider{"Zoom", false};
    juce::Label part_label;
    juce::ListenerList<Listener> listeners;
    bool use_name = false;
    int name_row_x = 0;
    int name_row_width = 0;
    int notice_x = 0;
    int patch_bar_edge = 0;
    bool takes_patch_bar = false;
    int strip_start = 25;
    int notice_max_width = -1;
    int version_max_width = 65;
    juce::String status_text;
    juce::String upgrade_version;
    juce::String update_version;
    bool showing_upgrade = false;
    bool showing_update = false;

private:
    void layout_notice_row (int x, int notice_max);
    void fill_selector (MultiCombo& combo, const juce::StringArray& items);
    static juce::StringArray rating_items() { return {"*****", "****", "***", "**", "*", "None"}; }
};
} // namespace qdk_gui
