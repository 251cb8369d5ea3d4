#pragma once

#include "library/Patch_Image_Set.h"
#include "params/Parameters.h"

#include <functional>
#include <memory>

namespace qdk_app
{
class AppState;
}

namespace qdk_vx::Zorva
{
/** The Zorvasynth's parameter set: the generic set with the edition's table, destination list,
    macro paths, defaults and effect knob ranges on top.
*/
class Parameters : public qdk_midi::Parameters
{
public:
    /** The settings object supplies the "os_2.0" flag and the colour table; it may be null
        (then neither is there). Not owned.
    */
    explicit Parameters (const qdk_app::AppState* settings, const juce::String& set_name = "Default");
    ~Parameters() override;

    // The patch image that every parameter of the table lives in.
    static constexpr int patch_block_key = 1;
    static constexpr int patch_block_sub = 0;
    static constexpr auto patch_template_name = "Patch";
    static constexpr int patch_image_length = 2786;
    static constexpr int expected_parameter_count =
        1420; // rows of the tables and the editor's own parameters, with room to spare
    static constexpr int patch_name_offset = 5;
    static constexpr int patch_name_length = 17;

    static constexpr int edition_macro_count = 8;
    static constexpr int edition_dests_per_macro = 8;
    static constexpr int destination_list_id = 0;
    static constexpr int mod_slot_count = 32;
    static constexpr int colour_count = 10;

    //==============================================================================
    /** Declares the whole table. Runs inside the parameter model's rebuild. */
    void create_parameters() override;

    /** Builds the destination list and hands it to every macro and modulation "dest" selector. */
    void link_macro_dests (int part) override;

    /** "/m<macro+1>/<field>", or "/m<macro+1>t<dest+1>/<field>" for a destination. */
    juce::String get_macro_path (int macro, int dest, const juce::String& field) override;

    /** Every selected parameter to its default (clean afterwards), nothing sent one by one; a full
        reset (section -1) also renames the macros "Macro1" to "Macro8".
    */
    int set_defaults (bool send, bool update_controls, int ignored, int section, const juce::String& filter) override;

    /** Entry index of the settings' colour table, 0 beyond its end, opaque white from index 10. */
    juce::uint32 get_colour (int index) override;

    /** The caption hook of button controls; the caller's own notification rule applies. */
    bool refresh_hook (qdk_midi::Parameter* parameter, int value) override;

    /** Puts a patch on the instrument as one upload to the edit slot; without send, nothing. */
    void apply_preset_values (qdk_midi::Preset* preset, int part, int ignored, bool send) override;

    /** Uploads a patch image to the instrument's edit slot (part, patch type, image); true when
        the upload succeeded. The edition's MIDI processor sets it once its SysEx processor exists;
        while it is unset nothing is uploaded. Runs on the caller's thread and blocks it.
    */
    std::function<bool (int part, int patch_type, qdk_midi::Patch_Image& image)> edit_slot_upload;

    /** Declares the synthesizer rows, section by section in the instrument's order, from patch
        to the remaining settings, under the section defaults they share. Reads "os_2.0".
    */
    void create_synth_parameters();

    /** Declares the effect rows (group "fx"), after the synthesizer rows. */
    void create_fx_parameters();

    /** Declares the rows of the second operating system when "os_2.0" is set. */
    void create_os2_parameters();

    //==============================================================================
    /** The five knob names of an effect type (1 to 9); empty for anything else. */
    static juce::StringArray fx_param_names (int type);

    /** Gives the five knobs of the pre- (or post-) effect slot the ranges and units of the type;
        type 0 and numbers above 9 change nothing.

        Any thread: a fetch decodes on the MIDI input thread and needs the new ranges at once, so
        the parameters change on the caller's thread; with repaint, their controls are repainted
        on the message thread (posted when called from elsewhere).
    */
    void set_fx_param_names (int type, bool pre, bool repaint);

    /** x rounded to three significant figures, halves away from zero; 0 stays 0. */
    static double round_to_3_figures (double x);

    /** The modulation destination list as the last rebuild made it. */
    const qdk_midi::ValueList& get_destination_list() const { return macro_dests; }

protected:
    /** Repaints the control bound to the parameter, if any. Message thread. */
    virtual void repaint_control (qdk_midi::Parameter& parameter);

private:
    bool is_os2() const;
    void request_repaint (qdk_midi::Parameter& parameter);

    const qdk_app::AppState* settings = nullptr;

    /** Lets calls posted from other threads see whether the set still exists. */
    std::shared_ptr<int> alive = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Parameters)
};
} // namespace qdk_vx::Zorva
