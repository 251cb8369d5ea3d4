#pragma once

#include "app/AppState.h"
#include "library/Preset.h"
#include "library/Preset_Services.h"
#include "library/Presets.h"
#include "support/SmallParameterSet.h"
#include "support/TestFixtures.h"

#include <atomic>
#include <optional>
#include <set>

namespace vx_test
{
/** A settings object with exactly the given feature flags set (besides the generic ones). */
class FlagAppState : public qdk_app::AppState
{
public:
    explicit FlagAppState (const juce::StringArray& flags, const juce::String& device = "Zorva")
        : AppState ("Voxarelle-Zorva", "Zorva", device, 0, {})
    {
        for (const auto& f : flags)
            set_flag (f, true);
    }
};

/** Installs a process-wide settings object for its lifetime, then puts the previous one back. */
class ScopedAppState
{
public:
    explicit ScopedAppState (std::shared_ptr<qdk_app::AppState> state)
        : previous (qdk_app::exchange_global_app_state (std::move (state)))
    {
    }
    ~ScopedAppState() { qdk_app::exchange_global_app_state (previous); }

private:
    std::shared_ptr<qdk_app::AppState> previous;
};

/** Patch services of a MIDI engine, recording what the patch asks for. */
class FakePresetServices : public qdk_midi::Preset_Services
{
public:
    struct Macro
    {
        juce::String name;
        bool in_use = false;
    };

    int get_vmacro_count() override { return (int) macros.size(); }
    bool get_vmacro (int i, juce::String& name, bool& in_use) override
    {
        if (i < 0 || i >= (int) macros.size())
            return false;
        name = macros[(size_t) i].name;
        in_use = macros[(size_t) i].in_use;
        return true;
    }
    void reset_last_sent_values() override { ++last_sent_resets; }
    const qdk_midi::Motion_Config* get_motion_config() override { return with_config ? &config : nullptr; }
    bool auto_save (int slot) override
    {
        auto_saved.push_back (slot);
        return true;
    }
    bool has_raw_region (int kind, int start) override { return kind == 1 && raw_starts.count (start) != 0; }
    int set_preset_from_sysex (qdk_midi::Preset& preset, qdk_midi::Patch_Image&, int part, bool, bool) override
    {
        decoded_part = part;
        preset.values["/osc1/level"] = 11; // what a decode of the image yields
        return 1;
    }
    int encode_preset (qdk_midi::Preset&, qdk_midi::Patch_Image&, int patch_type, bool, bool, bool) override
    {
        return patch_type;
    }
    void write_image_name (qdk_midi::Patch_Image&, const juce::String& n) override { image_name = n; }
    bool select_sysex_part (int part, int sub_part) override
    {
        if (layouts_for_parts.count (part) == 0)
            return false;
        sysex_part = {part, sub_part};
        return true;
    }
    std::pair<int, int> get_sysex_part() override { return sysex_part; }
    void set_save_settings (bool on) override { save_settings = on; }
    void set_load_settings (bool on) override { load_settings = on; }
    juce::String read_image_name (const qdk_midi::Patch_Image&) override { return image_name; }

    std::vector<Macro> macros;
    std::atomic<int> last_sent_resets{0};
    std::vector<int> auto_saved;
    std::set<int> raw_starts;
    qdk_midi::Motion_Config config;
    bool with_config = false;
    juce::String image_name;
    int decoded_part = -2;
    std::set<int> layouts_for_parts{1}; // the instrument's patches have a layout; sub-banks none
    std::pair<int, int> sysex_part{-1, -1};
    std::optional<bool> save_settings, load_settings;

    bool send_edit_patch (const std::vector<juce::uint8>& image) override
    {
        edit_patches.push_back (image);
        return true;
    }
    std::vector<std::vector<juce::uint8>> edit_patches;

    void update_patch_state (bool a, bool b) override { patch_states.push_back ({a, b}); }

    std::vector<std::pair<bool, bool>> patch_states;
};

/** The ten-parameter set with patch services registered for its engine and an instrument bank
    ("ZorvaPatches", item tag "Patch") to attach patches to. Message thread.
*/
class PresetFixture : public MessageLoop
{
protected:
    void SetUp() override
    {
        MessageLoop::SetUp();
        qdk_midi::Preset_Services::attach (&params.engine, &services);
    }

    void TearDown() override { qdk_midi::Preset_Services::attach (&params.engine, nullptr); }

    /** A new patch on the fixture's engine, attached to the bank unless detached is asked for. */
    qdk_midi::Preset& make_preset (const juce::String& name = "Init", bool attached = true)
    {
        auto preset = std::make_unique<qdk_midi::Preset> (&params.engine, next_index++, name, "Zorva Patch");

        if (!attached)
        {
            loose.push_back (std::move (preset));
            return *loose.back();
        }

        return *bank.attach_preset (std::move (preset), true);
    }

    qdk_midi::Parameter& param (const juce::String& path) { return params.get (path); }

    SmallParameterSet params;
    FakePresetServices services;
    qdk_midi::Presets bank{"ZorvaPatches", "Patch", "Patches", 640, 1, 5};
    std::vector<std::unique_ptr<qdk_midi::Preset>> loose;
    int next_index = 0;
};
} // namespace vx_test
