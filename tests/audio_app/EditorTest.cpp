#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "audio_app/AudioApp_Base.h"
#include "audio_app/AudioProcessorEditor_Base.h"
#include "audio_app/AudioProcessor_Base.h"
#include "audio_app/StartupPlaceholder.h"
#include "editions/zorva/EmulatedSynthOffer.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"
#include "platform/DefaultMidiDevices.h"
#include "support/ProcessorFixture.h"

namespace
{
using qdk_audio_app::AudioProcessorEditor_Base;

class EditorTest : public vx_test::ProcessorFixture
{
protected:
    void TearDown() override
    {
        ProcessorFixture::TearDown();
        qdk_app::host_is_vst3 = false;
    }

    /** The edition's main window, which the editor shows once it exists. */
    juce::Component* window() { return dynamic_cast<juce::Component*> (app().get_main_gui()); }

    qdk_platform::EmulatedSynthDevices devices;
    qdk_platform::ScopedMidiDevices scoped{devices};
};

// The standalone editor starts at 1 x 1; the processor's asynchronous update attaches the window.
TEST_F (EditorTest, SizeLimitsAndAspectFollowTheWindowsBaseSize)
{
    auto editor = make_editor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getName(), "VXMain");
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1, 1));

    ASSERT_TRUE (runUntil ([&editor] { return editor->get_main_gui() != nullptr; }));
    EXPECT_EQ (editor->get_main_gui(), window());
    EXPECT_EQ (editor->getConstrainer(), &editor->get_constrainer());

    editor->set_gui_size (1000, 600);
    const auto& limits = editor->get_constrainer();
    EXPECT_EQ (limits.getMinimumWidth(), 400);
    EXPECT_EQ (limits.getMinimumHeight(), 240);
    EXPECT_EQ (limits.getMaximumWidth(), 2000);
    EXPECT_EQ (limits.getMaximumHeight(), 1200);
    EXPECT_DOUBLE_EQ (limits.getFixedAspectRatio(), 1000.0 / 600.0);
    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), 600);
}

// The plug-in attaches its window hidden and the window shows itself once laid out; attaching
// another window keeps the visibility it is given and replaces the one before.
TEST_F (EditorTest, AWindowAttachedHiddenStaysHidden)
{
    auto editor = make_editor();
    ASSERT_TRUE (runUntil ([&editor] { return editor->get_main_gui() != nullptr; }));

    juce::Component window, shown;
    window.setSize (800, 500);
    shown.setSize (800, 500);
    editor->attach_window (&window, false);
    EXPECT_FALSE (window.isVisible());
    EXPECT_EQ (window.getParentComponent(), editor.get());
    EXPECT_EQ (editor->get_main_gui(), &window);

    editor->attach_window (&shown, true);
    EXPECT_TRUE (shown.isVisible());
    EXPECT_EQ (window.getParentComponent(), nullptr);
    editor->removeChildComponent (&shown);
}

// Host resizing is debounced: the zoom changes once, 300 ms after the last size change, and never
// drops below the smallest scale.
TEST_F (EditorTest, ResizingZoomsTheWindowAfterThePause)
{
    auto editor = make_editor();
    ASSERT_TRUE (runUntil ([&editor] { return editor->get_main_gui() != nullptr; }));
    editor->set_gui_size (1000, 600);

    struct Case
    {
        int width;
        double zoom;
    };
    for (const auto& c : {Case{333, 0.4}, Case{500, 0.5}, Case{1500, 1.5}})
    {
        const auto before = editor->get_zoom();
        editor->setSize (c.width + 50, 600);
        editor->setSize (c.width, 600);

        // The pause is the timer's interval, counted again from the last size change; the time a
        // busy machine takes to get there is not what is tested.
        EXPECT_EQ (editor->get_zoom(), before) << "no zoom before the pause ends";
        EXPECT_EQ (editor->get_pending_zoom_pause(), AudioProcessorEditor_Base::zoom_debounce_ms);

        ASSERT_TRUE (runUntil ([&editor, before] { return editor->get_zoom() != before; }, 5000));
        EXPECT_DOUBLE_EQ (editor->get_zoom(), c.zoom) << c.width;
        EXPECT_EQ (editor->get_pending_zoom_pause(), 0) << "one zoom, for the last size";
    }

    editor->set_gui_size (1000, 600);
    EXPECT_EQ (editor->getWidth(), 1500);
    EXPECT_EQ (editor->getHeight(), 900);
}

// The zoom belongs to the window, which stores it with its state: a window attached with a zoom
// sizes the editor by it, a resize becomes the window's zoom, and a window that refuses the
// change (its size mode forbids it) keeps its own, which the editor then shows.
TEST_F (EditorTest, AResizeBecomesTheWindowsOwnZoom)
{
    struct Zoomed_Window : juce::Component, qdk_app::MainGUI_Interface
    {
        void set_zoom (float scale, int, bool, bool from_editor) override
        {
            EXPECT_TRUE (from_editor);
            if (!refuse)
                zoom = scale;
        }
        double get_zoom() const override { return zoom; }

        float zoom = 0.5f;
        bool refuse = false;
    } window;
    window.setSize (1000, 600);

    auto editor = make_editor();
    ASSERT_TRUE (runUntil ([&editor] { return editor->get_main_gui() != nullptr; }));
    editor->attach_window (&window, true);
    EXPECT_EQ (editor->getBounds().getBottomRight(), juce::Point<int> (500, 300)) << "the window's stored zoom";

    const auto resize_to = [&editor] (int width)
    {
        editor->setSize (width, width * 3 / 5);
        return runUntil ([&editor] { return editor->get_pending_zoom_pause() == 0; }, 5000);
    };
    ASSERT_TRUE (resize_to (800));
    EXPECT_FLOAT_EQ (window.zoom, 0.8f);
    EXPECT_DOUBLE_EQ (editor->get_zoom(), 0.8);

    window.refuse = true;
    ASSERT_TRUE (resize_to (600));
    EXPECT_FLOAT_EQ (window.zoom, 0.8f);
    EXPECT_FLOAT_EQ ((float) editor->get_zoom(), 0.8f) << "the window's zoom, not the refused one";
}

TEST_F (EditorTest, PlaceholderShowsTheProductConnectionAndPorts)
{
    auto* placeholder = dynamic_cast<qdk_audio_app::StartupPlaceholder*> (app().get_placeholder());
    ASSERT_NE (placeholder, nullptr);

    // The start-up opened the instrument's ports on the devices the fixture offers.
    const juce::String connected = "Voxarelle-Zorva|Connected|MIDI in: ZORVASYNTH KB|MIDI out: ZORVASYNTH KB";
    ASSERT_TRUE (runUntil ([&] { return placeholder->get_lines().joinIntoString ("|") == connected; }, 5000))
        << placeholder->get_lines().joinIntoString ("|");

    auto* midi = app().get_midi_processor();
    midi->close_input (0, true);
    midi->close_output (0, true);
    ASSERT_TRUE (runUntil ([placeholder] { return placeholder->get_lines()[1] == "Not connected"; }, 5000))
        << placeholder->get_lines().joinIntoString ("|");

    ASSERT_TRUE (midi->open_ports (0, "ZORVASYNTH KB", true));
    ASSERT_TRUE (midi->open_output_by_name (0, "ZORVASYNTH KB", true));
    ASSERT_TRUE (runUntil ([&] { return placeholder->get_lines().joinIntoString ("|") == connected; }, 5000))
        << placeholder->get_lines().joinIntoString ("|");

    juce::Image image (juce::Image::ARGB, placeholder->getWidth(), placeholder->getHeight(), true,
                       juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        placeholder->paintEntireComponent (g, true);
    }
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xff101010));

    // Some text is drawn in the title row.
    bool lit = false;
    for (int x = 24; x < 300 && !lit; ++x)
        for (int y = 30; y < 60 && !lit; ++y)
            lit = image.getPixelAt (x, y).getBrightness() > 0.8f;
    EXPECT_TRUE (lit);
}

// Only the plug-in stores the screen into the working patch when its editor closes.
TEST_F (EditorTest, ClosingThePluginEditorStoresIntoTheWorkingPatch)
{
    auto* working = app().get_main_bank()->get_temp_preset (0);
    ASSERT_NE (working, nullptr);
    const auto name = working->get_name (false, false);
    ASSERT_FALSE (name.isEmpty());

    make_editor().reset();
    EXPECT_EQ (working->get_name (false, false), name) << "the standalone editor leaves it";

    qdk_app::host_is_vst3 = true;
    auto editor = make_editor();
    ASSERT_NE (window(), nullptr);
    EXPECT_EQ (editor->get_main_gui(), window()) << "the plug-in attaches the window at once";
    EXPECT_EQ (editor->getWidth(), window()->getWidth());
    editor.reset();
    EXPECT_NE (working->get_name (false, false), name) << "cleared and refilled from the parameters";

    // The window survives the editor and is attached to the next one.
    auto again = make_editor();
    EXPECT_EQ (again->get_main_gui(), window());
    EXPECT_EQ (window()->getParentComponent(), again.get());
}
} // namespace
