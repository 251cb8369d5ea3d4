#pragma once

#include "gui/perform/XYPanel.h"
#include "support/MidiIoFixture.h"

#include <memory>

namespace vx_test
{
/** Records every parameter the pads send on their own (the remote mode's sends). */
class XYRecordingProcessor : public MidiIoProcessor
{
public:
    using MidiIoProcessor::MidiIoProcessor;

    bool send_param (qdk_midi::Parameter& parameter, bool mark_awaiting, bool allow_sysex, bool force) override
    {
        sent_paths.add (parameter.path);
        return MidiIoProcessor::send_param (parameter, mark_awaiting, allow_sysex, force);
    }

    juce::StringArray sent_paths;
};

/** An XY panel on a connected engine, with the remote parameters and four assignable names:
    "/amp/level" (CC 21, 0..127), "/amp/range" (CC 22, made 0..100 here), "/filter/cutoff"
    (14-bit NRPN 1/2) and "/lfo/rate" (7-bit NRPN 2/7).
*/
class XYPanelFixture : public MidiIoFixture
{
protected:
    void SetUp() override
    {
        MidiIoFixture::SetUp();
        params->create_remote_parameters (false, 0);
        auto& e = make_engine<XYRecordingProcessor>();
        app.set_midi_processor (&e);
        param ("/amp/range").midi.max = 100;

        panel = std::make_unique<qdk_gui::XYPanel>();
        panel->app = &app;
        panel->set_names ({"/amp/level", "/amp/range", "/filter/cutoff", "/lfo/rate"});
        panel->set_interfaces (nullptr, &e);
        for (int p = 0; p < qdk_gui::XYPanel::pad_count; ++p)
        {
            panel->get_frame (p).app = &app;
            panel->get_frame (p).get_pad().app = &app;
            pad (p).resize_square (qdk_gui::XYPad::default_size);
        }
    }

    void TearDown() override
    {
        panel.reset();
        MidiIoFixture::TearDown();
    }

    XYRecordingProcessor& recorder() { return static_cast<XYRecordingProcessor&> (*processor); }
    qdk_gui::XYPad& pad (int p) { return panel->get_frame (p).get_pad(); }

    std::unique_ptr<qdk_gui::XYPanel> panel;
};
} // namespace vx_test
