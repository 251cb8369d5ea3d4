#pragma once

#include "gui/panels/BoundValueCallbacks.h"
#include "gui/panels/EnvelopeDisplay.h"
#include "gui/panels/UIComponent_Base.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qdk_gui
{
/** The graphic envelope editor a section panel embeds beside its envelope controls. It binds its
    display to the parameters of one envelope (a path prefix such as "/env1" plus fixed suffixes),
    keeps the drawing current whenever one of them changes, and turns every handle drag into a move
    of the slider bound to the dragged stage's parameter, so the edit takes the same road to the
    instrument as a slider move.

    Message thread, except update_env, which any thread may call.
*/
class Envelope : public UIComponent_Base, public EnvelopeDisplay::Listener
{
public:
    /** The owner's side: whether the times currently follow the tempo, so that the sync variants
        of the time parameters are the ones drawn.
    */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual bool is_synced() = 0;
    };

    /** Value codes of update_env with an int value. */
    enum Value_Code
    {
        code_attack = 0,
        code_hold = 1,
        code_decay = 2,
        code_sustain = 3,
        code_release = 4,
        code_attack_level = 5,
        code_ad_level = 6,
        code_ad_time = 7,
        code_delay = 8
    };

    /** Curve codes of update_env with a double value. */
    enum Curve_Code
    {
        curve_attack = 0,
        curve_decay = 1,
        curve_release = 2
    };

    /** Command ids carry code * 1024 + value for values 0 to 1023. Larger values (the instrument's
        levels reach 1024 and beyond) use the wide form: wide_command_flag + code * 2^20 + value.
    */
    static constexpr int command_value_span = 1024;
    static constexpr int wide_command_flag = 0x40000000;
    static constexpr int wide_value_span = 1 << 20;

    /** The command id that makes handleCommandMessage write the value, or nothing for a code
        outside the table or a value no id can carry (negative, or 2^20 and above).
    */
    static std::optional<int> command_id (int code, int value);

    explicit Envelope (qdk_midi::Parameters* parameters_in);
    ~Envelope() override;

    /** Binds the display to the stage parameters of the type under the prefix and draws their
        current values at once. Calling it again first drops the earlier bindings. The int is not used.
    */
    void set_type (int type, const juce::String& prefix_in, int unused = -1);

    /** Writes one display value and repaints it; from another thread the write is posted to the
        message thread. Codes outside the tables do nothing.
    */
    void update_env (int code, int value);
    void update_env (int curve_code, double value);

    void handleCommandMessage (int command_id) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void delay_changed (int value) override;
    void attack_changed (int value) override;
    bool attack_level_changed (int value) override;
    void ad_time_changed (int value) override;
    bool ad_level_changed (int value) override;
    void hold_changed (int value) override;
    void decay_changed (int value) override;
    void sustain_changed (int value) override;
    void release_changed (int value) override;

    /** The number of value callbacks this envelope has on parameters now. */
    int bound_callback_count() const noexcept { return bindings.size(); }

    EnvelopeDisplay display;
    qdk_midi::Parameters* parameters;
    juce::String prefix;
    int label_height = 15;
    Listener* owner_listener = nullptr;

    static constexpr juce::uint32 tint_colour = 0x40d08080;

private:
    enum class Gate
    {
        always,
        time,
        sync
    };

    juce::String path_of (const juce::String& suffix) const;
    qdk_midi::Parameter* find (const juce::String& suffix) const;
    /** Binds a value callback; false when the parameter does not exist. */
    bool bind (const juce::String& suffix, Gate gate, std::function<void (Envelope&, int)> apply);
    /** Runs a bound parameter's new value through its gate on the message thread. */
    void apply_value (Gate gate, const std::function<void (Envelope&, int)>& apply, int value);
    bool synced() const;
    /** Runs the write now on the message thread, else posts it there; dropped once the envelope is
        gone. Parameters may call back on another thread, after the envelope went.
    */
    static void run_on_message_thread (juce::Component::SafePointer<Envelope> safe,
                                       std::function<void (Envelope&)> write);
    void write_value (int code, int value);
    void write_curve (int curve_code, double value);
    /** Moves the slider bound to the parameter; false when the parameter does not exist. */
    bool move_slider (const juce::String& suffix, int value);
    /** Moves the slider of a time stage: the free time, or its tempo-synchronised twin while synced. */
    void move_time_slider (const juce::String& suffix, int value);

    Bound_Value_Callbacks bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Envelope)
};
} // namespace qdk_gui
