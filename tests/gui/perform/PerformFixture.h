#pragma once

#include "app/ProcessFlags.h"
#include "gui/controls/MyCombo.h"
#include "gui/controls/MyLabel.h"
#include "gui/controls/MySlider.h"
#include "gui/controls/MyTextButton.h"
#include "gui/perform/PerformControls.h"
#include "support/MidiIoFixture.h"

#include <memory>

namespace vx_test
{
/** A synth panel stand-in whose controls can be sources: two sliders ("/amp/level" on CC 21 and
    "/filter/cutoff" on NRPN 1/2), a five-item list on "/amp/pan" (CC 6, made 0..4), a toggle on
    "/amp/range" (CC 22, made 0..1) and a label bound to nothing.
*/
struct Source_Panel : qdk_gui::UIComponent_Base, juce::ComboBox::Listener, juce::Button::Listener
{
    Source_Panel()
        : UIComponent_Base ("Sources")
    {
        list.addItemList ({"a", "b", "c", "d", "e"}, 1);
        toggle.setClickingTogglesState (true);
        for (juce::Component* c : {(juce::Component*) &level, (juce::Component*) &cutoff, (juce::Component*) &list,
                                   (juce::Component*) &toggle, (juce::Component*) &text})
            addAndMakeVisible (c);
    }
    void comboBoxChanged (juce::ComboBox* box) override { on_combo_changed (box); }
    void buttonClicked (juce::Button* b) override { on_toggle_changed (b); }

    qdk_gui::MySlider level{"level"}, cutoff{"cutoff"};
    qdk_gui::MultiCombo list{"list"};
    qdk_gui::MyTextButton toggle{"toggle"};
    qdk_gui::MyLabel text{"text"};
};

/** The "Perform" controls and a source panel on a connected engine with the remote parameters. */
class PerformFixture : public MidiIoFixture
{
protected:
    void SetUp() override
    {
        MidiIoFixture::SetUp();
        params->create_remote_parameters (false, 0);
        param ("/amp/pan").midi.max = 4;
        param ("/amp/range").midi.max = 1;
        auto& e = make_engine();
        app.set_midi_processor (&e);

        sources = std::make_unique<Source_Panel>();
        sources->app = &app;
        sources->set_interfaces (nullptr, &e);
        sources->attach_control (&sources->level, index_of ("/amp/level"), 0, 0);
        sources->attach_control (&sources->cutoff, index_of ("/filter/cutoff"), 0, 0);
        sources->attach_control (&sources->list, index_of ("/amp/pan"), 0, 0);
        sources->attach_control (&sources->toggle, index_of ("/amp/range"), 0, 0);
        sources->setSize (400, 100);
    }

    void TearDown() override
    {
        perform.reset();
        sources.reset();
        MidiIoFixture::TearDown();
    }

    /** A fresh instance, initialised as the main window or the page does it. */
    qdk_gui::PerformControls& make_perform (const juce::String& name = "Perform", int count = 16, bool bipolar = false,
                                            const juce::StringArray& paths = {})
    {
        perform.reset();
        perform = std::make_unique<qdk_gui::PerformControls> (name);
        perform->app = &app;
        perform->init (nullptr, processor.get(), count, true, bipolar, paths);
        perform->setSize (800, 300);
        return *perform;
    }

    /** The channel messages sent for a controller number since the last clear_sent. */
    int cc_count (int controller)
    {
        const auto b = sent();
        int n = 0;
        for (size_t i = 0; i + 2 < b.size(); i += 3)
            if ((b[i] & 0xF0) == 0xB0 && b[i + 1] == controller)
                ++n;
        return n;
    }

    std::unique_ptr<Source_Panel> sources;
    std::unique_ptr<qdk_gui::PerformControls> perform;
};

/** Sets the layout flags for the scope. */
struct ScopedLayout
{
    ScopedLayout (bool tablet, bool phone)
    {
        qdk_app::layout_tablet = tablet;
        qdk_app::layout_phone = phone;
    }
    ~ScopedLayout()
    {
        qdk_app::layout_tablet = false;
        qdk_app::layout_phone = false;
    }
};
} // namespace vx_test
