#pragma once

#include <juce_core/juce_core.h>

namespace qdk_app
{
/** One patch as the rest of the system sees it. qdk_midi::Preset implements it; editions and the
    tuning patch override some operations. Message thread unless an operation says otherwise.
*/
class Preset_Interface
{
public:
    /** Told when a patch was loaded into the parameters or renamed. Message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A patch of list kind `kind` was loaded; index -1 stands for a temporary patch. */
        virtual bool preset_changed (int kind, int index, const juce::String& name, bool, bool) = 0;

        /** A patch got a new name; the default does nothing. */
        virtual bool preset_name_changed (int /*index*/, const juce::String& /*name*/) { return false; }
    };

    virtual ~Preset_Interface() = default;

    virtual juce::String get_name (bool labelled, bool label_option) const = 0;
    virtual void set_name (const juce::String& name, bool into_image) = 0;
    virtual int load_from_sysex_buffer (bool with_name, bool flag, int part = -1) = 0;
    virtual int write_to_sysex_buffer (bool a, bool b) = 0;
    virtual int store_from_parameters (int part, bool only_dirty, bool update_dirty) = 0;
    virtual void copy_from (const Preset_Interface& other, bool with_second_text) = 0;
    virtual void swap_with (Preset_Interface& other) = 0;
    virtual int get_int_for_part (const juce::String& path, int part, const juce::String& prefix) const = 0;
    virtual int get_int_for_part_or_zero (const juce::String& path, int part, const juce::String& prefix) const = 0;
    virtual int get_value (const juce::String& path, int default_value) const = 0;
    virtual void set_category (int category, bool in_parameters, bool for_all_of_name, bool save) = 0;
    virtual void set_genre (int genre, bool in_parameters, bool for_all_of_name, bool save) = 0;
    virtual void set_rating (int rating, bool for_all_of_name, bool save) = 0;
    virtual void walk_values() = 0;
    virtual int get_category (bool own_value) const = 0;
    virtual int get_genre (bool own_value) const = 0;
    virtual int get_rating() const = 0;
    virtual juce::String get_attribute_text (const juce::String& key, const juce::String& default_value) const = 0;
    virtual bool has_attributes (const juce::String& key) const = 0;
};
} // namespace qdk_app
