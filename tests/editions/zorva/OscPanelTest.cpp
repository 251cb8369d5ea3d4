#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/panels/Osc.h"
#include "gui/controls/MySlider.h"
#include "platform/StandardFolders.h"
#include "support/PictureChecks.h"

#include <gtest/gtest.h>

// The oscillator panels: their controls per oscillator and OS, the Single and Wavescan layouts,
// the pictures they load for the type and the wave slots, and the road to the instrument.

namespace
{
using qdk_vx::Zorva::Osc;
using qdk_vx::Zorva::WaveDisplay;

class OscPanel : public vx_test::Edition_Panel_Test
{
protected:
    std::unique_ptr<Osc> osc (int instance, int w = 600, int h = 300)
    {
        auto panel = make_panel<Osc> (w, h, instance);
        panel->resized();
        return panel;
    }

    static juce::Rectangle<int> bounds (Osc& o, const juce::String& suffix)
    {
        auto* c = qdk_vx::Zorva::control_of (o, suffix);
        EXPECT_NE (c, nullptr) << suffix;
        return c != nullptr ? c->getBounds() : juce::Rectangle<int>();
    }

    static bool shows (Osc& o, const juce::String& suffix)
    {
        auto* c = qdk_vx::Zorva::control_of (o, suffix);
        return c != nullptr && c->isVisible();
    }

    static void write_wave (int n, const juce::String& text)
    {
        auto folder = qdk_platform::StandardFolders::documents().getChildFile ("Zorva_waves");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (
            folder.getChildFile ("Wave_" + juce::String::formatted ("%03d", n) + ".txt").replaceWithText (text));
    }
};

TEST_F (OscPanel, ControlsPerOscillatorAndOs)
{
    struct Case
    {
        bool os2;
        int instance, controls;
    };
    for (const auto& c :
         {Case{true, 0, 23}, Case{true, 1, 23}, Case{true, 2, 5}, Case{false, 0, 22}, Case{false, 2, 4}})
    {
        SCOPED_TRACE ("osc " + juce::String (c.instance + 1) + (c.os2 ? " with" : " without") + " OS 2.0");
        use_instance (c.os2);
        auto o = osc (c.instance);
        EXPECT_EQ (o->prefix, "/osc" + juce::String (c.instance + 1));
        EXPECT_EQ (o->title, "Osc " + juce::String (c.instance + 1));
        EXPECT_EQ (o->section_id, c.instance);
        EXPECT_EQ (o->preset_section_id, 0);
        EXPECT_EQ (o->controls.size(), c.controls);
        EXPECT_EQ (o->has_parameter ("/bitredux"), c.os2);

        // Oscillator 3 has neither mode nor wave slots, and never shows a slot picture.
        const bool full = c.instance < 2;
        EXPECT_EQ (o->mode_parameter != nullptr, full);
        EXPECT_EQ (o->has_parameter ("/wavescan"), full);
        if (!full)
            for (auto& d : o->slot_displays)
                EXPECT_FALSE (d->isVisible());
    }
}

TEST_F (OscPanel, SingleAndWavescanLayouts)
{
    auto& mode = param ("/osc1/mode");
    ASSERT_TRUE (mode.set_val (0) || mode.get_value() == 0);
    // The type's wave has a picture, which takes its place under the knobs.
    write_wave (param ("/osc1/type").get_value(), "0,1,0,-1,0");
    auto o = osc (0);

    auto single = [&]
    {
        EXPECT_TRUE (shows (*o, "/type"));
        EXPECT_TRUE (o->main_display.isVisible());
        EXPECT_FALSE (shows (*o, "/wavescan"));
        for (int k = 1; k <= 8; ++k)
        {
            EXPECT_FALSE (shows (*o, "/wave" + juce::String (k)));
            EXPECT_FALSE (shows (*o, "/wave" + juce::String (k) + "solo"));
            EXPECT_FALSE (o->slot_displays[(size_t) k - 1]->isVisible());
        }

        // The picture sits under the knobs, 75 px in from both sides of their column and 5 px down.
        const auto semi = bounds (*o, "/semi"), keytrack = bounds (*o, "/keytrack");
        const auto picture = o->main_display.getBounds();
        EXPECT_NEAR (picture.getX() - semi.getX(), 75, 1);
        EXPECT_NEAR (keytrack.getRight() - picture.getRight(), 75, 1);
        EXPECT_NEAR (picture.getY() - semi.getBottom(), 5, 1);
        // Mode above type in the left column, a quarter of the width.
        EXPECT_EQ (bounds (*o, "/mode").getX(), bounds (*o, "/type").getX());
        EXPECT_LT (bounds (*o, "/mode").getY(), bounds (*o, "/bitredux").getY());
        EXPECT_LT (bounds (*o, "/bitredux").getY(), bounds (*o, "/type").getY());
        EXPECT_NEAR (semi.getX() - 3, (o->getWidth() - 6) / 4, 1);
    };
    single();

    ASSERT_TRUE (mode.set_val (1));
    EXPECT_FALSE (shows (*o, "/type"));
    EXPECT_FALSE (o->main_display.isVisible());
    EXPECT_TRUE (shows (*o, "/wavescan"));

    for (const int height : {300, 120})
    {
        SCOPED_TRACE ("height " + juce::String (height));
        o->setSize (600, height);
        const auto knob_row = bounds (*o, "/semi");
        // Mode and the OS 2.0 bit reduction stand left of the knobs now.
        EXPECT_LT (bounds (*o, "/mode").getRight(), knob_row.getX() + 1);
        EXPECT_EQ (bounds (*o, "/bitredux").getX(), bounds (*o, "/mode").getX());

        for (int k = 1; k <= 8; ++k)
        {
            SCOPED_TRACE ("slot " + juce::String (k));
            const auto& picture = *o->slot_displays[(size_t) k - 1];
            const auto solo = bounds (*o, "/wave" + juce::String (k) + "solo");
            const auto wave = bounds (*o, "/wave" + juce::String (k));
            EXPECT_TRUE (picture.isVisible());
            EXPECT_TRUE (shows (*o, "/wave" + juce::String (k)));
            EXPECT_GT (picture.getHeight(), 0);
            EXPECT_LE (picture.getHeight(), 20);
            EXPECT_LE (solo.getHeight(), 20);
            EXPECT_LE (picture.getBottom(), solo.getY());
            EXPECT_LE (solo.getBottom(), wave.getY());
            EXPECT_EQ (picture.getX() - 5, wave.getX());

            // The band: 5 px under the knob row, half its height but at least 40 px.
            const int band = wave.getBottom() - picture.getY();
            EXPECT_NEAR (picture.getY() - knob_row.getBottom(), 5, 1);
            EXPECT_NEAR (band, juce::jmax (40, knob_row.getHeight() / 2), 2);
        }
    }

    o->setSize (600, 300);
    ASSERT_TRUE (mode.set_val (0));
    single();
}

TEST_F (OscPanel, Oscillator3PlacesBitReductionUnderTheType)
{
    write_wave (param ("/osc3/type").get_value(), "0,1,0,-1,0");
    auto o = osc (2);
    const auto type = bounds (*o, "/type"), bits = bounds (*o, "/bitredux");
    EXPECT_EQ (type.getX(), bits.getX());
    EXPECT_LT (type.getY(), bits.getY());
    EXPECT_TRUE (o->main_display.isVisible());
    EXPECT_GT (o->main_display.getWidth(), 0);
}

TEST_F (OscPanel, AWaveWithoutAPictureLeavesNoEmptyBandUnderTheKnobs)
{
    for (const int instance : {0, 2})
    {
        SCOPED_TRACE (instance);
        const juce::String prefix = "/osc" + juce::String (instance + 1);
        if (instance == 0)
            ASSERT_TRUE (param (prefix + "/mode").set_val (0) || param (prefix + "/mode").get_value() == 0);
        auto o = osc (instance);
        ASSERT_TRUE (o->main_display.build_path().isEmpty()) << "no wave file in the fresh documents folder";

        // The knobs take the column down to the panel's bottom edge, and the lower half of the
        // column is drawn on, not left black.
        EXPECT_FALSE (o->main_display.isVisible());
        const auto semi = bounds (*o, "/semi"), keytrack = bounds (*o, "/keytrack");
        EXPECT_GE (semi.getBottom(), o->getHeight() - 10);
        const auto picture = vx_test::picture_of (*o);
        const juce::Rectangle<int> lower (semi.getX(), o->getHeight() / 2, keytrack.getRight() - semi.getX(),
                                          o->getHeight() / 2 - 6);
        const auto ground = vx_test::ground_of (picture, lower);
        EXPECT_GT (vx_test::ink_share (picture, lower, ground), 0.02f);

        // A wave that has a picture gets its place back.
        write_wave (7, "1,-1");
        param (prefix + "/type").set_val (7);
        EXPECT_TRUE (o->main_display.isVisible());
        EXPECT_LT (bounds (*o, "/semi").getBottom(), o->main_display.getY());
    }
}

TEST_F (OscPanel, PicturesFollowTypeSlotsAndBitReduction)
{
    write_wave (3, "0,1,0,-1,0");
    write_wave (7, "1,-1");
    auto& type = param ("/osc1/type");
    auto& slot1 = param ("/osc1/wave1");
    auto& slot2 = param ("/osc1/wave2");
    auto& bits = param ("/osc1/bitredux");
    type.set_val (3);
    bits.set_val (0);
    auto o = osc (0);

    EXPECT_EQ (o->main_display.wave_number, 3);
    EXPECT_EQ (o->main_display.samples.size(), 5u);

    // A type without a file keeps the picture; the number follows.
    ASSERT_TRUE (type.set_val (100));
    EXPECT_EQ (o->main_display.wave_number, 100);
    EXPECT_EQ (o->main_display.samples.size(), 5u);

    // Slot 1 lists the waves as the type does; slots 2 to 8 start with "Off" and "Silence", so
    // their value v is the wave v - 2.
    auto& first = *o->slot_displays[0];
    auto& second = *o->slot_displays[1];
    ASSERT_TRUE (slot1.set_val (7) || slot1.get_value() == 7);
    EXPECT_EQ (first.samples, (std::vector<float>{1, -1}));
    struct Case
    {
        int value;
        std::vector<float> samples;
        int wave;
    };
    for (const auto& c : {Case{9, {1, -1}, 7}, Case{0, {}, -1}, Case{5, {0, 1, 0, -1, 0}, 3}, Case{1, {0, 0}, -1}})
    {
        SCOPED_TRACE ("slot 2 at " + juce::String (c.value));
        slot2.set_val (c.value);
        EXPECT_EQ (second.samples, c.samples);
        EXPECT_EQ (second.wave_number, c.wave);
    }

    // "2" bits: every picture snaps to four levels; values without a table entry draw unsnapped.
    ASSERT_TRUE (bits.set_val (11));
    EXPECT_EQ (o->main_display.bit_depth, 2);
    for (auto& d : o->slot_displays)
        EXPECT_EQ (d->bit_depth, 2);
    for (const int v : {12, -1, 1000})
    {
        o->bit_redux_changed (v);
        EXPECT_EQ (o->main_display.bit_depth, -1) << v;
    }
    EXPECT_EQ (Osc::bit_depth_of (1), 16);
    EXPECT_EQ (Osc::bit_depth_of (0), -1);

    // The pictures take the first colour of the colour table.
    z->app.settings.colours = {(int) 0xff22aa44, (int) 0xff000000};
    o->lookAndFeelChanged();
    EXPECT_EQ (o->main_display.colour, juce::Colour (0xff22aa44));
    EXPECT_EQ (second.colour, juce::Colour (0xff22aa44));
    z->app.settings.colours.clear();
    o->lookAndFeelChanged();
    EXPECT_EQ (first.colour, juce::Colour (0xffffffff));
}

TEST_F (OscPanel, FetchedValuesShowAndAMovedKnobSendsItsNrpn)
{
    auto o = osc (0);
    ASSERT_TRUE (fetch_random_patch());

    int sliders = 0;
    for (int i = 0; i < o->parameters.size(); ++i)
        if (auto* s = o->get_slider (i))
        {
            SCOPED_TRACE (o->parameters[i]->name);
            EXPECT_EQ ((int) s->getValue(), o->parameters[i]->get_value());
            ++sliders;
        }
    EXPECT_GE (sliders, 3);

    // The wave pickers name the fetched waves.
    for (auto* suffix : {"/type", "/wave1", "/wave2"})
    {
        auto& p = param ("/osc1" + juce::String (suffix));
        auto* picker = o->get_slider (o->parameters.indexOf (&p));
        ASSERT_NE (picker, nullptr);
        auto& combo = *dynamic_cast<qdk_gui::MySlider&> (*picker).choice_combo;
        EXPECT_EQ (combo.getText(), p.value_names[p.get_value()]) << suffix;
    }

    // The fetched mode and waves reached the layout and the pictures.
    // No wave file here: in either mode the main picture has no place.
    EXPECT_FALSE (o->main_display.isVisible());
    EXPECT_EQ (o->main_display.wave_number, param ("/osc1/type").get_value());
    EXPECT_EQ (o->slot_displays[0]->wave_number, param ("/osc1/wave1").get_value());

    auto& cent = param ("/osc1/cent");
    auto* slider = o->get_slider (o->parameters.indexOf (&cent));
    ASSERT_NE (slider, nullptr);
    clear_received();
    const int moved = cent.get_value() == 17 ? -17 : 17;
    slider->setValue (moved, juce::sendNotificationSync);
    settle();
    EXPECT_EQ (cent.get_value(), moved);
    EXPECT_EQ (received_bytes(), nrpn_bytes (cent, moved));

    // A panel that went takes its callbacks with it.
    o.reset();
    param ("/osc1/type").set_val (5);
    param ("/osc1/mode").set_val (1);
}
} // namespace
