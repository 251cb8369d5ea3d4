/*
 * Checks the mapping menu of a slider bound to a parameter, from building its items to the MIDI
 * bytes its reset actions send. The fixture gives the panel an application with the MIDI
 * processor, and a recording host supplies the macro, modulation and XY entries. Menus are
 * flattened to text, so that item IDs, order and ticks can be compared as strings. The marker
 * boxes are tested through hit tests and painted pixels, and the reset tests read what reached the
 * recorded output.
 */
#include "ControlTestSupport.h"
#include "SliderRoad.h"

#include "gui/controls/MapMenuIds.h"
#include "midi/MIDIPort.h"

#include <gtest/gtest.h>

namespace
{
namespace ids = qdk_gui::map_menu_ids;
using vx_test::Recording_Host;

/** Every item of the menu, depth first, as "id text" (ticked items end in " *"); a sub-menu is
    "[name]" followed by its items and "[/]".
*/
void flatten (const juce::PopupMenu& menu, juce::StringArray& out)
{
    // The iterator stays on one menu level, so sub-menus are entered by the recursive call, which
    // keeps their items between the two bracket entries.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            out.add ("-");
        else if (item.subMenu != nullptr)
        {
            out.add ("[" + item.text + "]");
            flatten (*item.subMenu, out);
            out.add ("[/]");
        }
        else
            out.add (juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : ""));
    }
}

juce::StringArray items_of (const juce::PopupMenu& menu)
{
    juce::StringArray out;
    flatten (menu, out);
    return out;
}

/** The part of the flattened menu inside one sub-menu. */
juce::StringArray sub_menu (const juce::StringArray& all, const juce::String& name)
{
    juce::StringArray out;
    // A missing sub-menu gives -1, and the start >= 0 test then yields an empty list instead of
    // reading from the top. The scan ends at the first "[/]", so it suits sub-menus that have no
    // sub-menu of their own.
    const int start = all.indexOf ("[" + name + "]");
    for (int i = start + 1; start >= 0 && i < all.size() && all[i] != "[/]"; ++i)
        out.add (all[i]);
    return out;
}

using vx_test::Marker_App;
using vx_test::Provider_Panel;

/** A slider on the edition's road, inside a panel that provides an application with the road's
    processor, and a recording mapping host.
*/
class MapMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (road.opened);
        app.set_midi_processor (&road.engine);
        panel.app = &app;
        // The slider stays invisible, but as a child of the panel it can reach the application and
        // through it the MIDI processor.
        panel.addChildComponent (slider);
        slider.listener = &host;
        p = road.add_controller ("/test/mapped", 22);
        ASSERT_NE (p, nullptr);
        ASSERT_TRUE (road.bind (slider, *p));
    }

    juce::StringArray menu_items()
    {
        auto built = slider.build_map_rhm();
        // "none" stands for a menu that was not built, so a failed comparison shows this instead
        // of reading an empty optional.
        return built ? items_of (built->menu) : juce::StringArray ("none");
    }

    vx_test::Slider_Road road;
    Marker_App app;
    Provider_Panel panel;
    qdk_gui::MySlider slider{"knob"};
    Recording_Host host;
    qdk_midi::Parameter* p = nullptr;
};

TEST_F (MapMenu, ItemsFollowTheIdContract)
{
    // A dest_id of 0 or more makes the parameter a macro destination; -1 in dest_id2 keeps the
    // modulation sub-menu out.
    p->midi.dest_id = 4;
    p->midi.dest_id2 = -1;
    p->set_saved_value (9);
    auto& info = host.info;
    // These lists run in parallel by macro index. Index 1 has the tick from macro_mapped and holds
    // the parameter, which leads to the "Unmap from Macro 2" entry.
    info.macro_names = {"Macro 1", "Macro 2", "Macro 3"};
    info.macro_values = {"10", "20", "30"};
    info.macro_params = {nullptr, p, nullptr};
    info.macro_mapped = {false, true, false};
    auto other = road.add_controller ("/test/other", 23);
    // XY entries alternate X and Y, so index 5 = 2 * 2 + 1 is the Y of pair 3. Its item ID is 16 +
    // 5 = 21.
    info.global_xy_params.set (5, other);

    const auto all = menu_items();
    EXPECT_EQ (all[0], "1 Reset to default: " + juce::String (p->get_default_raw()));
    EXPECT_EQ (all[1], "2 Reset to patch: 9");
    // The item ID carries the zero-based index: macro 2 is 1024 + 1 here and 2048 + 1 in the unmap
    // sub-menu.
    EXPECT_EQ (sub_menu (all, "Map to Macro").joinIntoString ("|"),
               "1024 Map to Macro 1: 10|1025 Map to Macro 2: 20 *|1026 Map to Macro 3: 30");
    EXPECT_FALSE (all.contains ("[Map to Mod]")) << "not a modulation destination";
    EXPECT_EQ (sub_menu (all, "Unmap").joinIntoString ("|"), "2049 Unmap from Macro 2|-|10002 Unmap all");

    const auto global = sub_menu (all, "Map to global XY");
    ASSERT_EQ (global.size(), 8);
    EXPECT_EQ (global[5], "21 Map to global XY 3-Y: " + other->get_name());
    EXPECT_EQ (global[0], "16 Map to global XY 1-X: <Empty>");
    EXPECT_EQ (sub_menu (all, "Map to XY")[7], "39 Map to XY 4-Y: <Empty>");
    const auto custom = sub_menu (all, "Map to custom");
    ASSERT_EQ (custom.size(), 16);
    EXPECT_EQ (custom[0], "48 Map to custom 1: <Empty>");
    EXPECT_EQ (all[all.size() - 1], "10000 MIDI Learn");
}

TEST_F (MapMenu, SubMenusFollowTheParametersMappingFlags)
{
    const struct
    {
        int macro_index, mod_index;
        bool xy;
        bool macro_menu, mod_menu, xy_menus, unmap_menu;
    } cases[] = {
        {-1, -1, false, false, false, false, false},
        {3, -1, false, true, false, false, false},
        {-1, 2, true, false, true, true, false},
    };
    // The host reports the same slot for each row, so differences between the menus come from the
    // parameter's own fields.
    host.info.mod_names = {"Slot 1"};
    host.info.mod_values = {"0"};
    host.info.mod_params = {p};
    host.info.mod_mapped = {true};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.macro_index) + " " + juce::String (c.mod_index));
        p->midi.dest_id = c.macro_index;
        p->midi.dest_id2 = c.mod_index;
        p->mappable = c.xy;
        const auto all = menu_items();
        EXPECT_EQ (all.contains ("[Map to Macro]"), c.macro_menu);
        EXPECT_EQ (all.contains ("[Map to Mod]"), c.mod_menu);
        EXPECT_EQ (all.contains ("[Map to global XY]"), c.xy_menus);
        EXPECT_EQ (all.contains ("[Map to custom]"), c.xy_menus);
        // The slot holds this parameter, but the unmap sub-menu exists only for XY-mappable ones.
        EXPECT_EQ (all.contains ("[Unmap]"), c.xy_menus);
        juce::ignoreUnused (c.unmap_menu);
    }
}

TEST_F (MapMenu, LearnItemShowsTheLearnedMappingOrNothingWithoutAProcessor)
{
    auto* port = road.engine.get_port (qdk_midi::MIDIProcessor::control_surface_port);
    ASSERT_NE (port, nullptr);
    // Once the control surface port has a control mapped to this slider, the last item offers to
    // unmap it in place of MIDI Learn.
    port->set_mapped_control (7, &slider);
    EXPECT_EQ (menu_items()[menu_items().size() - 1], "10001 Unmap " + road.engine.get_mapping_text (7, -1));

    // A control without an application object finds no processor: no MIDI item at all.
    qdk_gui::MySlider alone ("alone");
    // The parameter and listener are set so that a menu is still built; what this slider lacks is
    // a parent that leads to an application.
    alone.parameter = p;
    alone.listener = &host;
    auto built = alone.build_map_rhm();
    ASSERT_TRUE (built.has_value());
    const auto all = items_of (built->menu);
    EXPECT_FALSE (all.contains ("10000 MIDI Learn"));
    EXPECT_FALSE (all[all.size() - 1].startsWith ("10001"));
}

TEST_F (MapMenu, NoMenuWithoutParameterOrHost)
{
    slider.listener = nullptr;
    EXPECT_FALSE (slider.build_map_rhm().has_value());
    // The listener is put back first, so the second refusal can come only from the missing
    // parameter.
    slider.listener = &host;
    slider.parameter = nullptr;
    EXPECT_FALSE (slider.build_map_rhm().has_value());
}

TEST_F (MapMenu, MarkerPopUpsListTheEntriesThatDriveTheParameter)
{
    p->midi.dest_id = 1;
    p->midi.dest_id2 = 0;
    host.info.macro_names = {"M1", "M2", "M3"};
    host.info.macro_params = {p, nullptr, p};
    host.info.mod_names = {"S1", "S2"};
    host.info.mod_params = {nullptr, p};
    // Entries are kept where the host's list holds this parameter, and the ID is the index plus
    // one: indices 0 and 2 give 1 and 3.
    EXPECT_EQ (items_of (*slider.build_mapped_macro()), juce::StringArray ({"1 M1", "3 M3"}));
    EXPECT_EQ (items_of (*slider.build_mapped_mod()), juce::StringArray ({"2 S2"}));
    p->midi.dest_id = -1;
    // The host still lists the parameter under two macros, but a parameter that is no macro
    // destination gets no pop-up.
    EXPECT_FALSE (slider.build_mapped_macro().has_value());
}

//==============================================================================
TEST (MapBoxes, ColoursByDestinationMappedAndHover)
{
    using U = qdk_gui::UIControl;
    // The arguments are destination, mapped and hover. Grey and red ignore the hover; among these
    // cases only a mapped destination is lightened.
    EXPECT_EQ (U::map_box_colour (false, true, true).getARGB(), 0xff808080u);
    EXPECT_EQ (U::map_box_colour (true, false, true).getARGB(), 0xffff0000u);
    EXPECT_EQ (U::map_box_colour (true, true, false).getARGB(), 0xff008000u);
    // Hovered green: 255 - (255 - c) / 1.4 per channel.
    EXPECT_EQ (U::map_box_colour (true, true, true).getARGB(), 0xff48a448u);
}

TEST_F (MapMenu, BoxesHitAndPaintByTheSetsSlots)
{
    auto& set = road.set;
    ASSERT_TRUE (set.has_mappings());
    // The macro box takes the top place only if the set has macro slots, so the positions below
    // depend on this product being above 0.
    ASSERT_GT (set.macro_count * set.dests_per_macro, 0);
    p->midi.dest_id = -1; // a modulation destination only
    p->midi.dest_id2 = 3;
    slider.setBounds (0, 0, 60, 60);

    // With macro slots y 3 hits the macro box; the mod box sits below it.
    EXPECT_TRUE (slider.hit_macro_box ({5, 3}));
    EXPECT_FALSE (slider.hit_mod_box ({5, 3}));
    EXPECT_TRUE (slider.hit_mod_box ({5, 9}));
    EXPECT_FALSE (slider.hit_mod_box ({10, 9}));

    juce::Image image (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (image);
        slider.paint_map_boxes (g);
    }
    EXPECT_EQ (image.getPixelAt (3, 3).getARGB(), 0xff808080u) << "grey macro box: not a macro destination";
    EXPECT_EQ (image.getPixelAt (3, 9).getARGB(), 0xffff0000u) << "red mod box: no slot drives it";
    EXPECT_EQ (image.getPixelAt (8, 3).getAlpha(), 0);

    // Without the user's setting nothing is drawn and nothing is hit by a press.
    app.markers.set_setting ("show_macro_mod_map", false, false);
    juce::Image off (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (off);
        slider.paint_map_boxes (g);
    }
    EXPECT_EQ (off.getPixelAt (3, 3).getAlpha(), 0);
    // The flag is forced on so that the refused press cannot be put down to an unmapped box.
    slider.mod_mapped = true;
    EXPECT_FALSE (slider.map_box_mouse_down (vx_test::mouse_at (slider, {5, 9}, vx_test::left_button)));
}

TEST_F (MapMenu, ModBoxAloneSitsAtTheTopWithoutMacroSlots)
{
    // Zero macros leave no macro slots, so the modulation box takes over the top place, for hits
    // as well as for painting.
    road.set.macro_count = 0;
    p->midi.dest_id2 = 3;
    EXPECT_FALSE (slider.hit_macro_box ({5, 3}));
    EXPECT_TRUE (slider.hit_mod_box ({5, 3}));
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (image);
        slider.paint_map_boxes (g);
    }
    EXPECT_EQ (image.getPixelAt (3, 3).getARGB(), 0xffff0000u);
    EXPECT_EQ (image.getPixelAt (3, 9).getAlpha(), 0);
}

//==============================================================================
std::vector<uint8_t> bytes (std::initializer_list<int> values)
{
    // The range constructor converts each int to a byte, which lets callers pass computed values
    // that a braced list of uint8_t would reject as narrowing.
    return std::vector<uint8_t> (values.begin(), values.end());
}

TEST_F (MapMenu, ResetSendsExactlyTheParametersBytesForACcAndAnNrpn)
{
    // Looks for a plain 14-bit NRPN with a range beyond seven bits, so that both data bytes
    // matter. A wire number of 1234, for example, splits into 1234 >> 7 = 9 and 1234 & 0x7F = 82.
    auto* nrpn = road.find (
        [] (const qdk_midi::Parameter& q)
        { return q.midi.nrpn_msb >= 0 && q.midi.fourteen_bit && q.midi.nrpn_index < 0 && q.midi.max > 1000; });
    ASSERT_NE (nrpn, nullptr);
    qdk_gui::MySlider nrpn_slider ("nrpn");
    panel.addChildComponent (nrpn_slider);
    nrpn_slider.listener = &host;
    ASSERT_TRUE (road.bind (nrpn_slider, *nrpn));

    // A part set to no channel goes out on the instrument's channel, which the settings give the port.
    p->midi.part = -2;
    road.engine.get_port (0)->default_channel = vx_test::Slider_Road::channel;
    p->set_saved_value (100);
    // The current value differs from the saved one, so the first reset has a real change to make.
    p->set_val (5);
    nrpn->set_saved_value (1234);
    nrpn->set_val (0);

    auto reset_bytes = [this] (qdk_gui::MySlider& s, int id)
    {
        // Clearing the recorded output first means that the result holds just the bytes of this
        // one action. The capture comes from the menu built for it.
        road.devices.clear_sent (road.pair.output.identifier);
        auto built = s.build_map_rhm();
        s.perform_map_action (id, built->capture);
        return road.sent();
    };

    EXPECT_EQ (reset_bytes (slider, ids::reset_to_patch), bytes ({0xB0, 22, 100}));
    EXPECT_EQ (p->get_value(), 100);
    // The value is already 100, yet the bytes go out again: a reset must not be dropped as a
    // duplicate.
    EXPECT_EQ (reset_bytes (slider, ids::reset_to_patch), bytes ({0xB0, 22, 100})) << "sent again unchanged";
    EXPECT_EQ (reset_bytes (slider, ids::reset_to_default), bytes ({0xB0, 22, p->get_default_raw()}));

    const int number = nrpn->value_to_midi (1234, false, false);
    // An NRPN is addressed first, with controllers 0x63 and 0x62 for the high and low parts, and
    // then gets its value through 0x06 and 0x26. The order matters because data entry applies to
    // the parameter selected last.
    EXPECT_EQ (reset_bytes (nrpn_slider, ids::reset_to_patch),
               bytes ({0xB0, 0x63, nrpn->midi.nrpn_msb, 0xB0, 0x62, nrpn->midi.nrpn_lsb, 0xB0, 0x06,
                       (number >> 7) & 0x7F, 0xB0, 0x26, number & 0x7F}));
    EXPECT_EQ (nrpn->get_value(), 1234);
    EXPECT_TRUE (road.engine.is_refresh_pending());
}

TEST_F (MapMenu, ResetSendsTheWireNumberOfAValueWithAnOffset)
{
    // A parameter whose value and wire number differ (a signed range, for one) must go out as the
    // wire number, as every other edit does.
    auto* shifted = road.find (
        [] (const qdk_midi::Parameter& q)
        {
            // The last condition selects a parameter whose maximum differs from its wire number,
            // so sending the raw value would fail the comparison below.
            return q.midi.nrpn_msb >= 0 && q.midi.nrpn_index < 0 && q.midi.max > q.midi.min &&
                   q.value_to_midi (q.midi.max, false, false) != q.midi.max;
        });
    ASSERT_NE (shifted, nullptr);
    qdk_gui::MySlider knob ("shifted");
    panel.addChildComponent (knob);
    knob.listener = &host;
    ASSERT_TRUE (road.bind (knob, *shifted));
    // Saved at the maximum and set to the minimum, the parameter has to travel its whole range on
    // the reset.
    shifted->set_saved_value (shifted->midi.max);
    shifted->set_val (shifted->midi.min);

    road.devices.clear_sent (road.pair.output.identifier);
    auto built = knob.build_map_rhm();
    knob.perform_map_action (ids::reset_to_patch, built->capture);
    const int number = shifted->value_to_midi (shifted->midi.max, false, false);
    const auto sent = road.sent();
    ASSERT_FALSE (sent.empty());
    // A 14-bit parameter ends with two data messages, six bytes in all; a 7-bit one ends with a
    // single message of three.
    const auto data = shifted->midi.fourteen_bit ? bytes ({0xB0, 0x06, (number >> 7) & 0x7F, 0xB0, 0x26, number & 0x7F})
                                                 : bytes ({0xB0, 0x06, number & 0x7F});
    // Guards the iterator arithmetic in the next step, which would start before the beginning if
    // fewer bytes had been sent.
    ASSERT_GE (sent.size(), data.size());
    // Compares just the tail, which carries the value; the bytes before it are left unchecked
    // here.
    EXPECT_EQ (std::vector<uint8_t> (sent.end() - (long) data.size(), sent.end()), data);
}
} // namespace
