#pragma once

#include "app/Presets_Interface.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace qdk_midi
{
class Preset;

/** A numbered collection of patches, as far as a patch and its XML element need it: names and
    tags, the patches it owns, the per-name attributes and the entry writer. Loading, saving,
    temporary patches and background loading come with the full bank. Message thread.
*/
class Presets : public qdk_app::Presets_Interface
{
public:
    /** Category, genre, rating and user texts kept under a patch name. */
    struct Attribute_Record
    {
        int category = 0;
        int genre = 0;
        int rating = -1;
        std::map<juce::String, juce::String> user_texts;
    };

    /** Attributes to apply to every patch of a name; -1 leaves a field alone. */
    struct Name_Attributes
    {
        int category = -1;
        int genre = -1;
        int rating = -1;
    };

    Presets (const juce::String& name, const juce::String& item_tag, const juce::String& list_tag, int size, int kind,
             int bank_count = 1, int bank_count2 = -1);
    ~Presets() override;

    const juce::String& get_name() const noexcept { return name; }
    const juce::String& get_item_tag() const noexcept { return item_tag; }
    const juce::String& get_list_tag() const noexcept { return list_tag; }
    int get_kind() const noexcept { return kind; }
    void set_kind (int k) noexcept { kind = k; }
    int get_size() const noexcept { return size; }
    int get_bank_count() const noexcept { return bank_count; }
    int get_bank_count2() const noexcept { return bank_count2; }

    /** A new geometry (bank_count2 -1 takes bank_count). Fewer banks than before drop the patches
        from the new size on; otherwise every patch stays, and none is ever added.
    */
    void resize (int new_size, int new_bank_count, int new_bank_count2 = -1);

    /** Slots per bank: the whole size unless there are two banks or more. */
    int get_per_bank_count() const noexcept { return bank_count >= 2 ? size / bank_count : size; }

    /** "A" for bank 0, "B" for bank 1 and so on. */
    juce::String get_bank_letter (int bank) const;

    /** Numbered: temporary patch 0's number text for the slot (the decimal slot number when there
        is none yet). Otherwise the index alone for bank -1, else "Bank C, 5".
    */
    juce::String get_slot_label (int bank, int index, bool numbered) const;

    /** The slot label of the patch, ": ", and the override or the patch's plain name. */
    juce::String get_label (int index, const juce::String& name_override) const;

    /** True when every "path,value" entry holds for the patch (an absent value counts as 0). */
    static bool matches_value_list (const Preset& preset, const juce::StringArray& entries);

    /** Work patches 0 and 1, outside the numbered slots; a new one replaces the old one. */
    void set_temp_preset (std::unique_ptr<Preset> preset, int slot);
    Preset* get_temp_preset (int slot) const;
    int get_version() const noexcept { return version; }
    const juce::String& get_type_text() const noexcept { return type_text; }
    void set_type_text (const juce::String& t) { type_text = t; }
    const juce::File& get_folder() const noexcept { return folder; }
    void set_folder (const juce::File& f) { folder = f; }

    juce::String get_category_path() const { return "/patch/category"; }
    juce::String get_genre_path() const { return "/patch/genre"; }

    //==============================================================================
    int get_count() const noexcept { return (int) presets.size(); }

    /** The patch at position i, or null. */
    Preset* get (int i) const;

    /** Takes the patch, makes this collection its owner and, with reset, resets it first. */
    Preset* attach (std::unique_ptr<Preset> preset, bool reset);

    /** Marks the patch names as changed; the lists that show them refresh from it. Any thread,
        but refresh_now only on the message thread.
    */
    void set_names_dirty (bool refresh_now);

    /** Sends every patch's number and name, as two short lines, over the OSC link of the patches' processor. */
    void send_names_osc();

    /** Rebuilds the name cache from the attached patches' plain names when it is marked dirty. */
    void refresh_names();
    const juce::StringArray& get_cached_names() const noexcept { return names; }

    /** Repeated names (exact comparison; "Init..." and "[Empty]" names never count). With
        per_patch one entry per patch: -1, or the index of the latest earlier patch of that name;
        otherwise only the indices of the repeats.
    */
    std::vector<int> get_display_names (bool per_patch);
    bool are_names_dirty() const noexcept { return names_dirty.load(); }
    void clear_names_dirty() noexcept { names_dirty = false; }

    //==============================================================================
    // Attributes by patch name.
    const Attribute_Record* find_attributes (const juce::String& preset_name) const;

    /** The record of the name, created with category 0, genre 0 and no rating when missing. */
    Attribute_Record& attributes_for (const juce::String& preset_name);

    /** Writes the attributes file. The attributes database brings the file; until then nothing
        is written and the result says so.
    */
    virtual bool save_attributes() { return false; }

    void set_category_for_name (const juce::String& preset_name, int category, bool in_parameters, bool save);
    void set_genre_for_name (const juce::String& preset_name, int genre, bool in_parameters, bool save);
    void set_rating_for_name (const juce::String& preset_name, int rating, bool save);

    std::map<juce::String, Name_Attributes> name_attributes;

    //==============================================================================
    /** Writes patches start .. start + count - 1 as "Patch" elements. */
    void write_entries (juce::XmlElement& parent, int start, int count);

    /** Reads the one "Patch" element of a single-patch document into the patch. */
    bool read_preset_xml (Preset& preset, const juce::File& file);

protected:
    juce::String name, item_tag, list_tag;
    int size = 0;
    int kind = 0;
    int bank_count = 1;
    int bank_count2 = 1;
    int version = 1;
    juce::String type_text;
    juce::File folder;
    std::atomic<bool> names_dirty{true}; // the background loader's reads mark it too
    std::vector<std::unique_ptr<Preset>> presets;
    std::unique_ptr<Preset> temp_presets[2];
    juce::StringArray names;
    std::map<juce::String, Attribute_Record> attributes;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Presets)
};
} // namespace qdk_midi
