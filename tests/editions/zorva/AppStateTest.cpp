/*
 * Checks the edition's settings object: its fixed defaults, the shape of its section slot tables,
 * and how those tables travel to and from a properties file. The tables are two parallel vectors
 * indexed by section, one holding slot names and the other a map of values per slot, and the tests
 * fill them directly or through setters. Saving and loading act on the file attached beforehand,
 * so the round trip attaches one, saves, reopens the same path and loads into a second object.
 */
#include "editions/zorva/AppState.h"
#include "platform/StandardFolders.h"
#include "support/TestFixtures.h"

namespace
{
using qdk_vx::Zorva::AppState;

class ZorvaAppStateTest : public vx_test::TempHome
{
protected:
    juce::File path() const
    {
        return qdk_platform::StandardFolders::applicationData().getChildFile (
            "Voxarelle-Zorva/Voxarelle-Zorva.properties");
    }

    // Each call builds a new PropertiesFile on the same path, so a later call sees what an earlier
    // one wrote to disk and nothing that was held in memory alone.
    std::unique_ptr<juce::PropertiesFile> open_file() const
    {
        path().getParentDirectory().createDirectory();
        juce::PropertiesFile::Options options;
        return std::make_unique<juce::PropertiesFile> (path(), options);
    }
};

TEST_F (ZorvaAppStateTest, EditionDefaults)
{
    AppState state (nullptr);

    EXPECT_EQ (state.app_name, "Voxarelle-Zorva");
    EXPECT_EQ (state.synth_display_name, "Zorva");
    EXPECT_EQ (state.get_device_name(), "Zorva");
    EXPECT_EQ (state.version_number, 2040);
    EXPECT_EQ (state.version, "");
    EXPECT_EQ (state.product_code, "VX-513");
    EXPECT_EQ (state.year_range, "2021-26");
    EXPECT_EQ (state.theme_colour_a, 0xffcf4a20u);
    EXPECT_EQ (state.theme_colour_b, 0xffffffffu);
    EXPECT_EQ (state.theme_colour_c, 0xffff8c00u);
    EXPECT_EQ (state.default_font_height, 20);
    EXPECT_EQ (state.device_port_names, (juce::StringArray{"ZORVASYNTH KB", "ZORVASYNTH DR", "ZORVASYNTH EXPLORER"}));
    EXPECT_TRUE (state.in_port_suffix.isEmpty() && state.out_port_suffix.isEmpty());
    EXPECT_EQ (state.patch_categories.size(), 19);
    EXPECT_EQ (state.patch_categories[0], "Ambient");
    EXPECT_EQ (state.patch_categories[18], "Vocal");
    EXPECT_TRUE (state.patch_genres.isEmpty());

    // The nine generic keys, then the edition's one (already among them, so it appears twice).
    ASSERT_EQ (state.auto_keys.size(), 10);
    EXPECT_EQ (state.auto_keys[0], "_auto_midi_thru");
    EXPECT_EQ (state.auto_keys[8], "_auto_track_pc_refresh");
    EXPECT_EQ (state.auto_keys[9], "_auto_track_pc_refresh");

    const char* edition_flags[] = {"app_has_controls",
                                   "combine_preset_buttons",
                                   "has_motion",
                                   "has_synth_seq",
                                   "capitalise_acronymns",
                                   "full_screen_motion_seq",
                                   "has_control_rhm",
                                   "browser_has_upload",
                                   "has_extended_macro_mod_map",
                                   "os_2.0",
                                   "new_synthmain_resize",
                                   "new_auto_save",
                                   "has_patch_browse",
                                   "has_midi_learn",
                                   "has_vmacro",
                                   "seq_full_screen",
                                   "seq_with_sliders",
                                   "presets_xml_folder",
                                   "preset_storage_use_full_xml_name",
                                   "plugin_has_default_save",
                                   "has_custom_layouts",
                                   "has_envelope"};

    for (auto* flag : edition_flags)
        EXPECT_TRUE (state.get_flag (flag)) << flag;

    // Without a flag that must be off, a get_flag() that answers true to any name would pass the
    // loop above.
    EXPECT_FALSE (state.get_flag ("tablet_display_midi_presets_ui"));
}

TEST_F (ZorvaAppStateTest, SectionSlotsExistForLowSectionsAndTheLast)
{
    AppState state (nullptr);

    EXPECT_EQ (state.section_count, 71);
    ASSERT_EQ (state.section_slot_names.size(), 1025u);
    ASSERT_EQ (state.section_slot_values.size(), 1025u);

    // The ten-slot sections are 0 to 70, which is section_count, and then 1024, which is why the
    // vectors need 1025 elements.
    for (int s : {0, 70, 1024})
    {
        EXPECT_EQ (state.section_slot_names[(size_t) s].size(), 10) << s;
        EXPECT_EQ (state.section_slot_values[(size_t) s].size(), 10u) << s;
    }

    // The sections in between have an element in the outer vector but no slots, so a valid section
    // index does not promise a valid slot index.
    for (int s : {71, 500, 1023})
        EXPECT_TRUE (state.section_slot_names[(size_t) s].isEmpty()) << s;

    // Slot 9 is the last of ten and 10 is one past it; section 71 exists in the vector but is
    // empty, and -1 is no index at all.
    EXPECT_TRUE (state.has_section_slot (1024, 9));
    EXPECT_FALSE (state.has_section_slot (3, 10));
    EXPECT_FALSE (state.has_section_slot (71, 0));
    EXPECT_FALSE (state.has_section_slot (-1, 0));
}

TEST_F (ZorvaAppStateTest, SectionPresetsRoundTripThroughTheFile)
{
    // Section 5, slot 1 has keys on disk but stays empty in the new object, so saving has to
    // remove old keys as well as write new ones, and must leave "keep" alone.
    auto file = open_file();
    file->setValue ("keep", "x");
    file->setValue ("_section:5:1", "Stale");
    file->setValue ("_section:5:1:/amp/level", "9");
    file->save();

    AppState state (nullptr);
    state.attach_settings_file (file.get());

    // The name goes straight into the table while the values go through the setter; -3 checks that
    // a sign survives being stored as text.
    state.section_slot_names[3].set (2, "Warm");
    state.set_section_slot (3, 2, {{"/osc1/wave", 5}, {"/filter/cutoff", -3}});
    state.section_slot_names[1024].set (9, "Last");
    state.set_section_slot_value (1024, 9, "/fx/mix", 64);
    state.set_section_slot_value (4, 0, "/unnamed", 1); // a slot without a name is not written
    // One past the last slot of section 3: the setter has to ignore it rather than index beyond
    // the maps.
    state.set_section_slot_value (3, 10, "/out_of_range", 1);

    state.save_section_presets();
    // Destroying the PropertiesFile writes any pending change, so the next open_file() starts from
    // the finished file.
    file.reset();

    auto reread = open_file();
    EXPECT_EQ (reread->getValue ("keep"), "x");
    EXPECT_FALSE (reread->containsKey ("_section:5:1")) << "the empty slot's old keys are gone";
    EXPECT_FALSE (reread->containsKey ("_section:5:1:/amp/level"));
    EXPECT_FALSE (reread->containsKey ("_section:4:0:/unnamed"));
    // The key "_section:3:2" holds the slot's name, and the same key followed by ":" and a path
    // holds one value as decimal text.
    EXPECT_EQ (reread->getValue ("_section:3:2"), "Warm");
    EXPECT_EQ (reread->getValue ("_section:3:2:/osc1/wave"), "5");
    EXPECT_EQ (reread->getValue ("_section:3:2:/filter/cutoff"), "-3");
    EXPECT_EQ (reread->getValue ("_section:1024:9:/fx/mix"), "64");

    // Keys outside the tables, as a user's file may hold them, are ignored.
    for (auto* key : {"_section:71:0", "_section:3:10", "_section:-1:0", "_section:99999999999:0", "_section:1025:0:/p",
                      "_section:3:-5:/p", "_section:x:y"})
        reread->setValue (key, "7");

    // The second object attaches the same PropertiesFile that just received the stray keys, so it
    // meets them without another save.
    AppState loaded (nullptr);
    loaded.attach_settings_file (reread.get());
    loaded.load_section_presets();

    EXPECT_EQ (loaded.section_slot_names[3][2], "Warm");
    EXPECT_EQ (loaded.section_slot_values[3][2],
               (std::map<juce::String, int>{{"/filter/cutoff", -3}, {"/osc1/wave", 5}}));
    EXPECT_EQ (loaded.section_slot_names[1024][9], "Last");
    EXPECT_EQ (loaded.section_slot_values[1024][9].at ("/fx/mix"), 64);
    // StringArray::set() appends when the index is past the end, so an unchecked "_section:3:10"
    // would leave eleven names in section 3.
    EXPECT_EQ (loaded.section_slot_names[1024].size(), 10);
    EXPECT_EQ (loaded.section_slot_names[3].size(), 10);
    EXPECT_TRUE (loaded.section_slot_names[71].isEmpty());
    // "_section:x:y" reads as section 0, slot 0 (text that is no number reads 0).
    EXPECT_EQ (loaded.section_slot_names[0][0], "7");
}

TEST_F (ZorvaAppStateTest, LoadingNeedsAnAttachedFile)
{
    // With no file attached, saving and loading must both do nothing: a load that cleared the
    // tables first would lose "Warm".
    AppState state (nullptr);
    state.section_slot_names[3].set (2, "Warm");
    state.save_section_presets();
    state.load_section_presets();
    EXPECT_EQ (state.section_slot_names[3][2], "Warm");
    EXPECT_FALSE (state.has_setting ("_section:3:2"));
}
} // namespace
