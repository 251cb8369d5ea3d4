#include "app/ProcessFlags.h"
#include "app/SettingsFiles.h"
#include "app/Skin.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "support/BareAudioApp.h"
#include "support/FakeAudioApp.h"
#include "support/NamedPipe.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

namespace
{
using qdk_app::Skin;

const juce::StringArray image_skin_files{
    "knob_big.png", "knob_big_bipolar.png", "fader_back.png",   "fader_slot.png",   "fader_fill.png", "fader.png",
    "vu_scale.png", "fader_back_h.png",     "fader_slot_h.png", "fader_fill_h.png", "fader_h.png"};

juce::File our_assets()
{
    return juce::File (VX_TEST_SOURCE_DIR).getSiblingFile ("assets");
}

/** Keeps what the framework's logger is given. */
struct CapturedLog final : juce::Logger
{
    CapturedLog() { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;
};

struct RecordingMainGui final : qdk_app::MainGUI_Interface
{
    void read_window_state (juce::PropertySet& settings) override { read_from = &settings; }
    juce::PropertySet* read_from = nullptr;
};

class SkinsTest : public vx_test::TempHome
{
protected:
    void TearDown() override
    {
        Skin::set_asset_source (nullptr);
        qdk_app::host_is_vst3 = false;
        Skin().make_current();
        TempHome::TearDown();
    }

    static void load_from (const juce::File& folder, bool embedded)
    {
        Skin::set_asset_source (std::make_unique<Skin::AssetSource> (Skin::AssetSource{folder, embedded}));
    }

    /** An assets folder in the home holding the skin's knob strip and nothing else, as the asset
        source; returns the folder.
    */
    juce::File knob_strip_only_home()
    {
        const auto folder = homeFolder().getChildFile ("assets");
        EXPECT_TRUE (folder.getChildFile ("Moonlight").createDirectory());
        EXPECT_TRUE (our_assets()
                         .getChildFile ("Moonlight/knob_big.png")
                         .copyFileTo (folder.getChildFile ("Moonlight/knob_big.png")));
        load_from (folder, false);
        return folder;
    }

    /** A rotary knob at the value, painted with the current skin into an image. */
    static juce::Image knob_at (qdk_gui::VoxarelleLookAndFeel& laf, double value)
    {
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setRange (0, 127, 1);
        knob.setValue (value, juce::dontSendNotification);
        knob.setLookAndFeel (&laf);
        knob.setSize (120, 120);

        juce::Image image (juce::Image::ARGB, 120, 120, true);
        juce::Graphics g (image);
        knob.paintEntireComponent (g, true);
        knob.setLookAndFeel (nullptr);
        return image;
    }

    static int count_pixels (const juce::Image& image, const std::function<bool (juce::Colour)>& wanted)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += wanted (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    }
};

//==============================================================================
// Without any assets the image skin is registered all the same, with every slot empty, and each
// missing image is named in one line.
TEST_F (SkinsTest, WithoutAssetsEveryMissingImageIsReportedAndTheSkinsAreRegistered)
{
    const auto empty = homeFolder().getChildFile ("no_assets");
    empty.createDirectory();

    for (const bool plugin : {false, true})
    {
        SCOPED_TRACE (plugin ? "plug-in" : "standalone");
        qdk_app::host_is_vst3 = plugin;
        load_from (empty, false);

        vx_test::BareAudioApp app;
        app.get_own_app_state()->set_setting ("button_corner_size", 5, false);
        CapturedLog log;
        app.init_data_folder_and_skins();

        juce::StringArray expected;
        for (const auto& file : image_skin_files)
            expected.add ("*** Cannot load asset: " + file + ", Moonlight/, " +
                          empty.getChildFile ("Moonlight/" + file).getFullPathName() +
                          ", plugin: " + (plugin ? "1" : "0"));
        EXPECT_EQ (log.lines, expected);

        const int styles[] = {0, 1, 2, 3, -1};
        for (int id = 0; id < 5; ++id)
        {
            const auto skin = app.get_skin (id);
            EXPECT_EQ (skin.skin_id, id);
            EXPECT_EQ (skin.slider_style, styles[id]);
            EXPECT_EQ (skin.corner_radius, 5);
            EXPECT_EQ (skin.is_plugin, plugin);
        }

        const auto image_skin = app.get_skin (4);
        EXPECT_EQ (image_skin.asset_folder, "Moonlight/");
        ASSERT_EQ (image_skin.knobs.size(), 1u);
        EXPECT_FALSE (image_skin.knobs[0].enabled.isValid());
        EXPECT_FLOAT_EQ (image_skin.knobs[0].height_scale, 1.2f);
        ASSERT_EQ (image_skin.sliders.size(), 1u);
        EXPECT_EQ (image_skin.knob_set(), nullptr);
        EXPECT_EQ (image_skin.slider_set(), nullptr);

        EXPECT_EQ (Skin::current().skin_id, 0);
        EXPECT_EQ (app.get_skin (-1).skin_id, -1);
        EXPECT_EQ (app.get_skin (-1).slider_style, -1);
    }
}

TEST_F (SkinsTest, WithOurAssetsEverySkinLoadsAndDrawsAKnob)
{
    struct Case
    {
        const char* name;
        juce::File folder;
        bool embedded;
        const char* line_start;
    };
    const Case cases[] = {
        {"assets folder", our_assets(), false, "Loading asset: "},
        {"built-in copies", {}, true, "Loading built-in asset: Moonlight/"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        load_from (c.folder, c.embedded);
        vx_test::BareAudioApp app;
        CapturedLog log;
        app.init_data_folder_and_skins();

        ASSERT_EQ (log.lines.size(), image_skin_files.size()) << log.lines.joinIntoString ("\n");
        for (int i = 0; i < log.lines.size(); ++i)
        {
            EXPECT_TRUE (log.lines[i].startsWith (c.line_start)) << log.lines[i];
            EXPECT_TRUE (log.lines[i].endsWith (image_skin_files[i])) << log.lines[i];
        }

        const auto skin = app.get_skin (4);
        ASSERT_NE (skin.knob_set(), nullptr);
        ASSERT_NE (skin.slider_set(), nullptr);
        const auto& knob = *skin.knob_set();
        EXPECT_EQ (knob.enabled.getHeight() % Skin::num_frames, 0);
        EXPECT_TRUE (knob.bi_enabled.isValid());

        // The faded copies: alpha x 0.6 for knobs and fills, x 0.8 for caps.
        const auto& faders = *skin.slider_set();
        const auto alpha = [] (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha(); };
        const int kx = knob.enabled.getWidth() / 2, ky = 10;
        ASSERT_GT (alpha (knob.enabled, kx, ky), 200);
        EXPECT_NEAR (alpha (knob.disabled, kx, ky), alpha (knob.enabled, kx, ky) * 0.6, 2);
        const int cx = faders.v_thumb.getWidth() / 2, cy = faders.v_thumb.getHeight() / 2 + 3;
        EXPECT_NEAR (alpha (faders.v_thumb_disabled, cx, cy), alpha (faders.v_thumb, cx, cy) * 0.8, 2);
        EXPECT_NEAR (alpha (faders.h_thumb_disabled, cy, cx), alpha (faders.h_thumb, cy, cx) * 0.8, 2);
        for (const auto* image :
             {&faders.v_track, &faders.v_track_overlay, &faders.v_fill, &faders.v_fill_disabled, &faders.v_indicator,
              &faders.h_track, &faders.h_track_overlay, &faders.h_fill, &faders.h_fill_disabled})
            EXPECT_TRUE (image->isValid());
        EXPECT_FALSE (faders.v_filmstrip.isValid());
        EXPECT_FALSE (faders.h_filmstrip.isValid());

        qdk_gui::VoxarelleLookAndFeel laf;
        for (int id = 0; id < 5; ++id)
        {
            SCOPED_TRACE (id);
            app.get_skin (id).make_current();
            const auto drawn = count_pixels (knob_at (laf, 100), [] (juce::Colour p) { return p.getAlpha() > 0; });
            EXPECT_GT (drawn, 1000);
        }

        // The image skin draws the strip's frame for the value: the pale arc grows with it.
        app.get_skin (4).make_current();
        const auto pale = [] (juce::Colour p) { return p.getAlpha() > 200 && p.getBlue() > 230 && p.getRed() > 170; };
        EXPECT_GT (count_pixels (knob_at (laf, 127), pale), count_pixels (knob_at (laf, 0), pale) + 300);
    }
}

// The bipolar strip named but missing is not replaced by the normal one.
TEST_F (SkinsTest, AMissingBipolarStripStaysMissing)
{
    const auto folder = knob_strip_only_home();
    Skin skin;
    skin.asset_folder = "Moonlight/";
    CapturedLog log;
    skin.add_knob_set ("knob_big.png", "knob_big_bipolar.png", 1.0f);
    EXPECT_TRUE (skin.knobs[0].enabled.isValid());
    EXPECT_TRUE (skin.knobs[0].disabled.isValid());
    EXPECT_FALSE (skin.knobs[0].bi_enabled.isValid());
    EXPECT_FALSE (skin.knobs[0].bi_disabled.isValid());

    // An empty bipolar name takes the normal strip; an empty name loads nothing and says nothing.
    log.lines.clear();
    skin.add_knob_set ("knob_big.png", "", 1.0f);
    EXPECT_TRUE (skin.knobs[1].bi_enabled.isValid());
    EXPECT_TRUE (skin.load_asset ({}).isNull());
    EXPECT_EQ (log.lines.size(), 2);

    // A file that is not an image is named too, without the plug-in flag.
    folder.getChildFile ("Moonlight/broken.png").replaceWithText ("not a picture");
    log.lines.clear();
    EXPECT_FALSE (skin.load_asset ("broken.png").isValid());
    const auto path = folder.getChildFile ("Moonlight/broken.png").getFullPathName();
    EXPECT_EQ (log.lines,
               juce::StringArray ("Loading asset: " + path, "*** Cannot load asset: broken.png, Moonlight/, " + path));

    // A named pipe in the assets folder is no image: it is reported, without waiting for a writer.
    const auto pipe = folder.getChildFile ("Moonlight/pipe.png");
    ASSERT_TRUE (vx_test::make_named_pipe (pipe));
    log.lines.clear();
    EXPECT_TRUE (
        vx_test::returns_without_a_writer (pipe, [&] { EXPECT_FALSE (skin.load_asset ("pipe.png").isValid()); }));
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].startsWith ("*** Cannot load asset: pipe.png, Moonlight/, " + pipe.getFullPathName()))
        << log.lines[0];
}

// The knob strips are read at once but decoded apart from the start-up: what they give when drawn
// is what an image loaded at once gives. A PNG cut short or damaged on disk is reported at once and
// left out (the knobs keep their drawn look) without reaching the decoder, which such a file could
// bring down.
TEST_F (SkinsTest, KnobStripsDrawAsLoadedAndDamagedOnesAreReportedAtOnce)
{
    const auto folder = homeFolder().getChildFile ("assets");
    ASSERT_TRUE (folder.getChildFile ("Moonlight").createDirectory());
    juce::MemoryBlock strip;
    ASSERT_TRUE (our_assets().getChildFile ("Moonlight/knob_big.png").loadFileAsData (strip));
    load_from (folder, false);

    const auto write = [&folder] (const juce::String& name, const juce::MemoryBlock& bytes)
    { ASSERT_TRUE (folder.getChildFile ("Moonlight/" + name).replaceWithData (bytes.getData(), bytes.getSize())); };

    auto cut = strip;
    cut.setSize (strip.getSize() / 2);
    auto flipped = strip;
    static_cast<juce::uint8*> (flipped.getData())[strip.getSize() / 2] ^= 0x40;
    write ("whole.png", strip);
    write ("cut.png", cut);
    write ("flipped.png", flipped);

    Skin skin;
    skin.asset_folder = "Moonlight/";

    {
        CapturedLog log;
        skin.add_knob_set ("whole.png", "", 1.0f);
        EXPECT_EQ (log.lines, juce::StringArray (
                                  "Loading asset: " + folder.getChildFile ("Moonlight/whole.png").getFullPathName(),
                                  "Loading asset: " + folder.getChildFile ("Moonlight/whole.png").getFullPathName()));
    }

    const auto loaded = juce::ImageFileFormat::loadFrom (strip.getData(), strip.getSize());
    const auto& set = skin.knobs[0];
    ASSERT_TRUE (set.enabled.isValid());
    EXPECT_EQ (set.enabled.getBounds(), loaded.getBounds());
    EXPECT_EQ (set.enabled.getFormat(), loaded.getFormat());

    const auto faded = Skin::faded_copy (loaded, Skin::faded_fill_alpha);
    for (int y = 0; y < loaded.getHeight(); y += 37)
        for (int x = 0; x < loaded.getWidth(); x += 7)
        {
            ASSERT_EQ (set.enabled.getPixelAt (x, y), loaded.getPixelAt (x, y)) << x << "," << y;
            ASSERT_EQ (set.bi_enabled.getPixelAt (x, y), loaded.getPixelAt (x, y)) << x << "," << y;
            ASSERT_EQ (set.disabled.getPixelAt (x, y), faded.getPixelAt (x, y)) << x << "," << y;
        }

    // A frame cut from the strip and drawn scaled, as small knobs are, matches too.
    const auto frame = [] (const juce::Image& image)
    {
        juce::Image out (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (out);
        g.drawImage (image.getClippedImage ({0, 96 * 40, 80, 96}), out.getBounds().toFloat());
        return out;
    };
    const auto drawn = frame (set.enabled), expected = frame (loaded);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (drawn.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << "," << y;

    for (const juce::String name : {"cut.png", "flipped.png"})
    {
        SCOPED_TRACE (name);
        const auto path = folder.getChildFile ("Moonlight/" + name).getFullPathName();
        Skin damaged;
        damaged.asset_folder = "Moonlight/";
        CapturedLog log;
        damaged.add_knob_set (name, "", 1.0f);
        const auto report = "*** Cannot load asset: " + name + ", Moonlight/, " + path;
        EXPECT_EQ (log.lines, juce::StringArray ("Loading asset: " + path, report, "Loading asset: " + path, report));
        EXPECT_FALSE (damaged.knobs[0].enabled.isValid());
        EXPECT_FALSE (damaged.knobs[0].disabled.isValid());
        EXPECT_EQ (damaged.knob_set(), nullptr);

        log.lines.clear();
        EXPECT_FALSE (damaged.load_asset (name).isValid());
        EXPECT_EQ (log.lines, juce::StringArray ("Loading asset: " + path, report));
    }
}

// A dimmed knob draws one frame of the faded strip, which makes its rows as they are read: frames
// drawn one by one, single pixels, then a write and a copy of the whole strip all give exactly what
// the strip faded at once gives.
TEST_F (SkinsTest, TheFadedStripMadeAsItIsReadEqualsOneFadedAtOnce)
{
    knob_strip_only_home();
    Skin skin;
    skin.asset_folder = "Moonlight/";
    skin.add_knob_set ("knob_big.png", "", 1.0f);
    auto strip = skin.knobs[0].disabled;
    const auto faded = Skin::faded_copy (skin.knobs[0].enabled, Skin::faded_fill_alpha);
    ASSERT_TRUE (strip.isValid());
    ASSERT_EQ (strip.getBounds(), faded.getBounds());
    const int fw = strip.getWidth(), fh = strip.getHeight() / Skin::num_frames;

    const auto same = [] (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    // As a knob draws it: one frame, scaled, from the strip.
    const auto drawn = [fw, fh] (const juce::Image& image, int frame)
    {
        juce::Image out (juce::Image::ARGB, 61, 61, true);
        juce::Graphics g (out);
        g.drawImage (image, 0, 0, 61, 61, 0, frame * fh, fw, fh);
        return out;
    };

    for (const int frame : {127, 0, 64, 63, 65, 127})
    {
        SCOPED_TRACE (frame);
        EXPECT_TRUE (same (drawn (strip, frame), drawn (faded, frame), {0, 0, 61, 61}));
    }
    EXPECT_TRUE (same (strip, faded, {fw / 2, 20 * fh + 3, 1, 1}));

    // A write makes the whole strip first; what was not written stays the faded strip.
    strip.setPixelAt (1, 1, juce::Colours::red);
    EXPECT_EQ (strip.getPixelAt (1, 1), juce::Colours::red);
    auto expected = faded.createCopy();
    expected.setPixelAt (1, 1, juce::Colours::red);
    EXPECT_TRUE (same (strip, expected, strip.getBounds()));

    // A copy of a fresh strip holds every row, faded.
    Skin again;
    again.asset_folder = "Moonlight/";
    again.add_knob_set ("knob_big.png", "", 1.0f);
    (void) again.knobs[0].disabled.getPixelAt (0, 5 * fh);
    EXPECT_TRUE (same (again.knobs[0].disabled.createCopy(), faded, faded.getBounds()));
}

TEST_F (SkinsTest, TheSkinsAreRegisteredOnceAndAgainAfterTheLastInstance)
{
    load_from (our_assets(), false);
    CapturedLog log;

    auto first = std::make_unique<vx_test::BareAudioApp>();
    first->init_data_folder_and_skins();
    ASSERT_EQ (qdk_app::Skin_Registry::size(), 5u);

    // Once per object, and not again by a second object while the skins are there.
    first->init_data_folder_and_skins();
    auto second = std::make_unique<vx_test::BareAudioApp>();
    second->init_data_folder_and_skins();
    EXPECT_EQ (qdk_app::Skin_Registry::size(), 5u);
    EXPECT_EQ (log.lines.size(), image_skin_files.size());

    first.reset();
    second.reset();
    EXPECT_EQ (qdk_app::Skin_Registry::size(), 0u);
    vx_test::BareAudioApp third;
    third.init_data_folder_and_skins();
    EXPECT_EQ (qdk_app::Skin_Registry::size(), 5u);
}

// A settings object that goes leaves the default look current.
TEST_F (SkinsTest, DestroyingASettingsObjectMakesTheDefaultSkinCurrent)
{
    load_from (our_assets(), false);
    auto app = std::make_unique<vx_test::BareAudioApp>();
    app->init_data_folder_and_skins();
    app->get_skin (4).make_current();
    ASSERT_NE (Skin::current().knob_set(), nullptr);

    {
        qdk_app::AppState other ("x", "x", "x", 0, {});
    }
    EXPECT_EQ (Skin::current().skin_id, -1);
    EXPECT_EQ (Skin::current().knob_set(), nullptr);
    EXPECT_EQ (Skin::current().corner_radius, 7);
}

// The stored MIDI channels of port 0 and, when the MIDI settings were stored, the MIDI engine's and
// the main window's settings.
TEST_F (SkinsTest, TheDataInitialisationAppliesTheStoredMidiSettings)
{
    load_from (our_assets(), false);
    vx_test::ScopedGlobalAppState global;

    for (const bool stored : {false, true})
    {
        SCOPED_TRACE (stored ? "stored" : "not stored");
        vx_test::BareAudioApp app;
        auto* processor = new qdk_midi::MIDIProcessor (&app, nullptr, nullptr, nullptr, 113);
        app.set_midi_processor (processor);
        auto* gui = new RecordingMainGui();
        app.set_main_gui (gui);

        auto& port = *processor->get_port (0);
        port.set_midi_channel (1, 7);
        port.set_midi_channel (2, 3);

        auto options = qdk_app::App_Base::get_own_settings_options();
        options.filenameSuffix = ".properties";
        auto file = qdk_app::SettingsFiles::open (options);
        ASSERT_NE (file, nullptr);
        app.get_own_app_state()->attach_settings_file (file.get());
        auto* state = app.get_own_app_state();
        state->set_setting ("midi_chs_0", "1;;10;4", false);
        state->set_setting ("default_skin_set", 1, false);
        state->set_setting ("skin", 2, false);
        if (stored)
            state->set_setting ("midi_sets_dirty", 1, false);

        app.init_data_folder_and_skins();

        EXPECT_EQ (port.part_channels[0], 0) << "channel 1";
        EXPECT_EQ (port.part_channels[1], 6) << "unchanged";
        EXPECT_EQ (port.part_channels[2], 9) << "channel 10";
        EXPECT_EQ (port.part_channels[3], -1) << "above the highest part";

        EXPECT_EQ (processor->skin, stored ? 2 : 0);
        EXPECT_EQ (gui->read_from, stored ? file.get() : nullptr);

        app.get_own_app_state()->attach_settings_file (nullptr);
        app.set_main_gui (nullptr);
    }
}
} // namespace
