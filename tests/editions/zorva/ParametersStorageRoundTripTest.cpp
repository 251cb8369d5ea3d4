#include "ZorvaTestSet.h"
#include "app/SafeXmlReader.h"

#include <gtest/gtest.h>

#include <random>

// The edition's whole set through its stored form: many fields share a short name (the same field
// of every oscillator, envelope and effect), so each must still find its own value again.

namespace vx_test
{
class ZorvaParametersStorage : public ZorvaSetFixture
{
protected:
    /** Every value at its default, as reading does first (set_defaults); a new set holds zeros. */
    static void to_defaults (qdk_midi::Parameters& set)
    {
        for (auto* p : set.params)
            p->store_value (p->midi.default_value);
    }
};

TEST_F (ZorvaParametersStorage, RandomLegalValuesSurviveWriteAndRead)
{
    auto& source = build (edition_settings.get());
    to_defaults (source);
    std::mt19937 random (23);
    int stored = 0;

    for (auto* p : source.params)
    {
        if (p == nullptr || p->midi.type == qdk_midi::Value_Type::patch_name)
            continue;

        // Draw until the parameter takes the value: some ranges have gaps a value table leaves out.
        const int lo = p->midi.min, hi = p->midi.max;
        for (int attempt = 0; attempt < 8 && hi > lo; ++attempt)
            if (p->set_val (std::uniform_int_distribution<int> (lo, hi) (random), false))
                break;

        ++stored;
    }

    juce::XmlElement parent ("State");
    source.write (parent);
    ASSERT_GT (stored, 1000);

    auto readback = std::make_unique<qdk_vx::Zorva::Parameters> (edition_settings.get());
    readback->set_midi_processor (&engine);
    readback->add_sysex_template (1, 0, "Patch");
    readback->set_default_block_keys (1, 0);
    readback->create_parameters();
    to_defaults (*readback);
    ASSERT_EQ (readback->size(), source.size());

    // Through the text of a file, as the state is read back.
    const auto text = qdk_app::SafeXmlReader::parse (parent.toString());
    ASSERT_TRUE (text.ok()) << text.error;
    readback->read (*text.element);

    int wrong = 0;
    for (int i = 0; i < source.size(); ++i)
    {
        auto* p = source.get_param (i);
        // The name is stored apart; the editor's own parameters live in no patch block.
        if (p->midi.type == qdk_midi::Value_Type::patch_name || !source.is_in_current_block (*p))
            continue;

        if (readback->get_param (i)->get_value() != p->get_value() && ++wrong < 10)
            ADD_FAILURE() << p->name << ": wrote " << p->get_value() << ", read "
                          << readback->get_param (i)->get_value();
    }

    EXPECT_EQ (wrong, 0);
}
} // namespace vx_test
