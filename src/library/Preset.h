#pragma once

#include "app/Preset_Interface.h"
#include "app/SafeXmlReader.h"
#include "app/Storage_Interface.h"
#include "library/MotionData.h"
#include "library/Patch_Image_Set.h"
#include "library/Preset_Values.h"
#include "params/ParameterRecords.h"
#include "library/SynthSeqData.h"

#include <juce_events/juce_events.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace qdk_app
{
class Xml_View;
class MIDIProcessor_Interface;
} // namespace qdk_app

namespace qdk_midi
{
class Parameter;
class Parameters;
class Presets;
class Preset_Services;

/** One patch: the stored values of the parameters that belong to it, keyed by path, with its
    name, patch image, XY assignments, virtual-macro names and optional motion and step data.

    Message thread, except load_gui, which may run on any thread, and the XML read with its reset,
    which the background loader runs on its own thread without setting parameters. The value maps
    are not locked: one patch is never used from two threads at once.
*/
class Preset : public qdk_app::Preset_Interface, public qdk_app::Storage_Base, public juce::AsyncUpdater
{
public:
    class Listener : public qdk_app::Preset_Interface::Listener
    {
    };

    /** An XY pad axis assigned to a parameter; slot k is axis k % 2 of pad k / 2. */
    struct XY_Slot
    {
        int id = -1; // -1: unassigned
        int min = 0;
        int max = 100;
        bool inv = false;

        bool operator== (const XY_Slot& o) const noexcept
        {
            return id == o.id && min == o.min && max == o.max && inv == o.inv;
        }
    };

    /** Raw image bytes kept with the patch document. */
    struct Sysex_Chunk
    {
        int start = 0;
        std::vector<juce::uint8> data;
    };

    /** A listener call waiting for the message thread. */
    struct Preset_Notification
    {
        Listener* listener = nullptr;
        juce::String name;
        int index = 0;
        int kind = 0;
    };

    struct Load_Request
    {
        int part = 0;
        Listener* listener = nullptr;
        bool force = false;
        bool update_now = false;
        bool reset_preset_val = false;
    };

    static constexpr int missing_value = unset_value;
    static constexpr int xy_slot_count = 8;
    static constexpr int vmacro_count = 8;
    static constexpr int vmacro_slot_count = 4;

    Preset (qdk_app::MIDIProcessor_Interface* processor, int index, const juce::String& name,
            const juce::String& image_type_name);
    ~Preset() override;

    //============================================================================== interface slots
    juce::String get_name (bool labelled, bool label_option) const override;
    void set_name (const juce::String& new_name, bool into_image) override;
    int load_from_sysex_buffer (bool with_name, bool flag, int part = -1) override;
    int write_to_sysex_buffer (bool a, bool b) override;
    int store_from_parameters (int part, bool only_dirty, bool update_dirty) override;
    /** Gives the edit buffer's name parameter of the part this patch's name, as a load does. */
    void name_to_parameters (int part);
    void copy_from (const qdk_app::Preset_Interface& other, bool with_second_text) override;
    void swap_with (qdk_app::Preset_Interface& other) override;
    int get_int_for_part (const juce::String& path, int part, const juce::String& prefix) const override;
    int get_int_for_part_or_zero (const juce::String& path, int part, const juce::String& prefix) const override;
    int get_value (const juce::String& path, int default_value) const override;
    void set_category (int category, bool in_parameters, bool for_all_of_name, bool save) override;
    void set_genre (int genre, bool in_parameters, bool for_all_of_name, bool save) override;
    void set_rating (int rating, bool for_all_of_name, bool save) override;
    void walk_values() override {}
    int get_category (bool own_value) const override;
    int get_genre (bool own_value) const override;
    int get_rating() const override;
    juce::String get_attribute_text (const juce::String& key, const juce::String& default_value) const override;
    bool has_attributes (const juce::String& key) const override;

    //============================================================================== own slots
    virtual juce::String get_slot_label (int slot_index, bool label_option) const;
    virtual int reset_to_defaults (const juce::String& new_name, bool only_dirty, bool set_parameters, bool check,
                                   int part, int version);

    /** Puts the values into the live parameters; returns how many it set. Any thread: off the
        message thread the listener call is queued and delivered on the message thread.
    */
    virtual int load_gui (const Load_Request& request);
    /** Two hooks an edition may fill; they do nothing here. */
    virtual void edition_hook_1() {}
    virtual void edition_hook_2() {}
    virtual juce::String get_number_text (int n) const;
    virtual juce::String get_label (int n) const { return get_number_text (n); }
    virtual juce::String map_path (const juce::String& path, int /*part*/) const { return path; }
    virtual int get_default_for_version (const Parameter& p, int version) const;
    virtual int convert_stored_value (const Parameter&, int /*version*/, int value) const { return value; }
    virtual bool includes_parameter (const Parameter&) const { return true; }
    virtual juce::String xml_name_to_path (const juce::String& attribute_name) const { return attribute_name; }

    //============================================================================== stored element
    /** Reads the patch from its element. Subclasses that read more override the form below. */
    void read (const juce::XmlElement& element) final;

    /** Reads the patch from its element. When stored_values is given, the element is a copy of a
        checked document's element made without the attributes of its "Parameters" element
        (qdk_app::to_xml_element), and the values are read from that view of the document instead:
        a patch names several hundred values and a bank load reads a thousand patches, so they are
        read without a pair of strings made and freed for each.
    */
    virtual void read (const juce::XmlElement& element, const qdk_app::Xml_View& stored_values);

    void write (juce::XmlElement& element) override;

    //============================================================================== values
    /** Stores the value; with check, true when the path was absent or held another value. */
    bool set_value (const juce::String& path, int value, bool check);

    /** Stores a non-empty text; an empty text removes the entry when it counts as a change. */
    bool set_string_value (const juce::String& path, const juce::String& text, bool check);

    bool has_value (const juce::String& path) const;
    juce::String get_string_value (const juce::String& path) const;

    /** Empties both value maps and takes the name. */
    void clear (const juce::String& new_name);

    /** Gives the MIDI processor's virtual macros the destinations, ranges and names this patch
        stores; a destination the patch lacks is added to it as none. Does nothing without the
        "has_vmacro" feature or a MIDI processor.
    */
    void apply_vmacros();

    void read_image_attributes();
    void apply_name_attributes();
    void mark_modified();
    void auto_save();

    //============================================================================== members
    Presets* get_owner() const noexcept { return owner; }
    qdk_app::MIDIProcessor_Interface* get_processor() const noexcept { return processor; }
    Parameters* get_parameters() const noexcept { return parameters; }
    Preset_Services* get_services() const noexcept { return services; }
    int get_index() const noexcept { return index; }
    void set_index (int i) noexcept { index = i; }

    Presets* owner = nullptr;
    qdk_app::MIDIProcessor_Interface* processor = nullptr;
    int index = 0;
    juce::String name;
    juce::String second_text;
    bool all_parts = false;
    bool temporary = false;
    Patch_Image image;
    Parameters* parameters = nullptr;
    std::unique_ptr<MotionData> motion;
    std::unique_ptr<SynthSeqData> sequence;
    Preset_Values values;
    std::map<juce::String, juce::String> texts;
    std::array<XY_Slot, xy_slot_count> xy_slots;
    juce::StringArray vmacro_names;
    std::vector<Sysex_Chunk> sysex_chunks;
    bool loaded = false;

    /** The services of the MIDI processor, found when the patch is built (null without them). */
    Preset_Services* services = nullptr;

    /** The bank name for which a patch of another type loads and stores as part 0. */
    static constexpr const char* session_bank_name = "Sessions";

protected:
    void handleAsyncUpdate() override;

private:
    /** Queued preset_changed calls; filled off the message thread, drained on it. */
    juce::CriticalSection notification_lock;
    std::vector<Preset_Notification> notifications;

    bool owner_is_named (const juce::String& bank_name) const;
    bool owner_holds_all_parts() const;
    void notify_owner_names_changed();
    void set_attribute_field (bool genre, int value, bool in_parameters, bool for_all_of_name, bool save);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Preset)
};
} // namespace qdk_midi
