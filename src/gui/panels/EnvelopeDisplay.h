#pragma once

#include "gui/panels/UIComponent_Base.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

namespace qdk_midi
{
class Parameter;
class Parameters;
} // namespace qdk_midi

namespace qdk_gui
{
class UIControl;

/** Draws one envelope generator as a filled curve of its stages and lets the user edit them by
    dragging small square handles. Every drag goes to the listener, which turns it into a parameter
    change: the display never changes a parameter itself. A value bubble shows the stage under the
    mouse; a right click on a handle opens the mapping menu of the control that edits the stage.

    The owner (an Envelope) writes the prefix, the values, the maxima, the line colour and the
    listener directly and repaints after a change. Message thread only.
*/
class EnvelopeDisplay : public UIComponent_Base
{
public:
    enum Type
    {
        type_none = 0,
        ADSR = 1,
        AHD = 2,
        AHDSR = 3,
        A_AD_DSR = 4,
        AD = 5,
        DAHDSR = 6,
        DADSR = 7,
        AR = 8
    };

    enum Stage_Id
    {
        stage_delay = 1,
        stage_attack = 2,
        stage_attack_decay = 3,
        stage_hold = 4,
        stage_decay = 5,
        stage_sustain = 6,
        stage_release = 7
    };

    /** One stage of the current type; the geometry is written by each paint. */
    struct Stage
    {
        int id = 0;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        float curve = 0.0f;
    };

    /** Receives the drags; each call takes the new value. The level calls answer false when the
        owner has no such level, and the drag is then taken as a time drag.
    */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void delay_changed (int value) = 0;
        virtual void attack_changed (int value) = 0;
        virtual bool attack_level_changed (int value) = 0;
        virtual void ad_time_changed (int value) = 0;
        virtual bool ad_level_changed (int value) = 0;
        virtual void hold_changed (int value) = 0;
        virtual void decay_changed (int value) = 0;
        virtual void sustain_changed (int value) = 0;
        virtual void release_changed (int value) = 0;
    };

    /** The value bubble over the display while a handle is hovered or dragged. */
    class PopupDisplayComponent : public juce::BubbleComponent, public juce::Timer
    {
    public:
        explicit PopupDisplayComponent (EnvelopeDisplay* owner_in);

        void getContentSize (int& w, int& h) override;
        void paintContent (juce::Graphics& g, int w, int h) override;
        /** Replaces the text, points the bubble at its display again and repaints. */
        void set_text (const juce::String& text_in);
        const juce::String& get_text() const noexcept { return text; }
        void timerCallback() override;

        EnvelopeDisplay* owner;
        juce::Font font{15.0f, juce::Font::bold};
        juce::String text;
    };

    explicit EnvelopeDisplay (qdk_midi::Parameters* parameters_in);
    ~EnvelopeDisplay() override;

    /** Rebuilds the stages for the type; a type outside 1 to 8 leaves none. */
    void set_type (int type_in);
    void set_stage (int id, int x0, int y0, int x1, int y1, float curve);
    const std::vector<Stage>& get_stages() const noexcept { return stages; }
    /** The stage record of the id, or null when the current type has no such stage. */
    const Stage* find_stage (int id) const;

    static juce::String stage_name (int id, bool level = false);
    static juce::String stage_path (int id);
    juce::String stage_value_text (int id, bool level = false) const;

    /** Works out the stages' segments and slot widths for the current size; paint starts with it. */
    void update_geometry();

    /** The handle's top-left corner in segment coordinates (the handle is drawn 4 x 4 from there). */
    juce::Point<int> handle_position (const Stage& stage) const;
    bool handle_hit (const Stage& stage, juce::Point<float> position) const;

    /** The parameter prefix + stage path, or null; while synced, a time stage's synchronised twin. */
    qdk_midi::Parameter* stage_parameter (int id) const;
    /** The control bound to the stage's parameter when it has a mapping menu, else null. */
    UIControl* map_control_for (int id) const;
    /** The text the bubble would show over the position; empty over no handle. */
    juce::String hover_text (juce::Point<float> position) const;

    PopupDisplayComponent* get_popup() const noexcept { return popup.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    qdk_midi::Parameters* parameters;
    int type = type_none;
    juce::String prefix;
    /** The time stages follow the tempo: their parameters are the twins named with sync_suffix. */
    bool synced = false;
    static constexpr const char* sync_suffix = "sync";
    juce::Colour background_colour{0x00000000};
    juce::Colour line_colour{0xffffffff};

    double delay = 0, attack = 0, attack_level = 127, attack_curve = 0, ad_time = 127, hold = 0, decay = 0,
           ad_level = 127, decay_curve = 0, sustain = 0, release = 0, release_curve = 0;
    int delay_slot = 100, attack_slot = 100, ad_slot = 100, hold_slot = 100, decay_slot = 100, sustain_slot = 100,
        release_slot = 100;
    double delay_max = 127, attack_max = 127, attack_level_max = 127, hold_max = 127, ad_time_max = 127,
           decay_max = 127, ad_level_max = 127, sustain_max = 127, release_max = 127;

    bool dragging = false;
    int drag_stage = 0;
    int drag_axis = 0; // 0 no drag event yet, 1 first point recorded, 2 horizontal (time), 3 vertical (level)
    int draw_width = 0, draw_height = 0;
    int quantise_steps = 0;
    Listener* listener = nullptr;
    juce::Point<float> drag_origin;

    static constexpr juce::uint32 disabled_colour = 0xff808080;
    static constexpr juce::uint32 handle_colour = 0xffffffff;
    static constexpr juce::uint32 handle_mappable_colour = 0xffff0000;
    static constexpr juce::uint32 handle_mapped_colour = 0xff008000;
    static constexpr int handle_size = 4;
    static constexpr int bubble_fade_ms = 500;

private:
    bool read_flag (const juce::String& key);
    juce::Path build_curve_path() const;
    juce::Colour handle_colour_for (const Stage& stage, bool show_map);
    /** The stage of the hit handles that a press takes: the first, or the second with Shift. */
    const Stage* pick_stage (juce::Point<float> position, bool shift) const;
    void show_bubble (const juce::String& text);

    std::vector<Stage> stages;
    std::unique_ptr<PopupDisplayComponent> popup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeDisplay)
};
} // namespace qdk_gui
