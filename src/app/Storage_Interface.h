#pragma once

#include <juce_core/juce_core.h>

namespace qdk_app
{
/** An object that saves itself as an XML element and reads itself back. */
class Storage_Interface
{
public:
    virtual ~Storage_Interface() = default;

    virtual void read (const juce::XmlElement& element) = 0;
    virtual void write (juce::XmlElement& element) = 0;
};

/** A stored object with its XML tag name. */
class Storage_Base : public Storage_Interface
{
public:
    explicit Storage_Base (const juce::String& tag)
        : tag_name (tag)
    {
    }
    ~Storage_Base() override = default;

    const juce::String& get_tag_name() const noexcept { return tag_name; }

protected:
    juce::String tag_name;
};

/** An object stored as keys of the settings (custom scales, tuning tables). */
class Properties_Storage_Interface
{
public:
    virtual ~Properties_Storage_Interface() = default;

    virtual void load_from_settings() = 0;
    virtual void save_to_settings() = 0;
};

/** The step sequencer's stored face and what the standalone tempo clock drives; no class of this
    system implements it yet.
*/
class Sequencer_Interface : public Storage_Interface
{
public:
    /** High-resolution timer thread. */
    virtual bool is_running() { return false; }
    /** High-resolution timer thread. */
    virtual void set_tempo (int /*bpm*/) {}
    /** One clock tick (eight per beat); period in microseconds. High-resolution timer thread. */
    virtual void tick (int /*count*/, bool /*first*/, int /*period_us*/, int /*unused_a*/, int /*unused_b*/) {}
};

/** The pattern sequencer's stored face; no class of this system implements it yet. */
class PatternSequencer_Interface : public Storage_Interface
{
};
} // namespace qdk_app
