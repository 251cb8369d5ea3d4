#pragma once

#include "app/Presets_Interface.h"
#include "app/Storage_Interface.h"
#include "library/AttributesDB.h"
#include "library/Preset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace qdk_midi
{
struct Parsed_Preset_File;

/** A numbered collection of patches: a name, a geometry of equal banks, work patches, a cache of
    patch names and an optional folder in which every patch has a file of its own, read the first
    time the patch is asked for.

    Message thread, except get_count and the loading get, which the background loader calls on its
    own thread. One lock per bank guards the list of patches and each patch's first read: the list
    itself changes on the message thread (attach, clear, resize) while the loader walks it, so a
    lock per slot would not be enough, and one patch file reads in well under a millisecond, so the
    message thread never waits long. A patch that may still be loading is only safe to use once it
    has been asked for with load set.
*/
class Presets : public qdk_app::Presets_Interface, public qdk_app::Storage_Base
{
public:
    /** Category, genre, rating and further texts kept under a patch name. */
    using Attribute_Record = AttributesDB::Attribute_Record;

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

    /** The tag of the bank's own stored element. */
    static constexpr const char* storage_tag = "Presets";

    /** Patch files of the bank's folder: item tag, "_", the decimal index, ".xml". */
    static constexpr const char* patch_file_extension = ".xml";

    /** The name an entry without one is given when read. */
    static constexpr const char* empty_name = "<Empty>";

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

    /** The names of one bank (-1: of every slot), plain or labelled "A001: Name". Each patch is
        read from its file first when needed; slots past the attached patches are left out.
    */
    juce::StringArray get_names (int bank, bool labelled);

    /** One sub-menu per bank ("Presets" for a single bank, else "Bank A" ...) with an item per
        attached patch, id first_item_id + patch index.
    */
    void add_bank_menus (juce::PopupMenu& menu, int first_item_id);

    /** Work patches 0 and 1, outside the numbered slots; a new one replaces the old one. */
    void set_temp_preset (std::unique_ptr<Preset> preset, int slot);
    Preset* get_temp_preset (int slot) const;

    /** A third work patch, kept and deleted with the bank. */
    void set_third_preset (std::unique_ptr<Preset> preset);
    Preset* get_third_preset() const noexcept { return third_preset.get(); }
    int get_version() const noexcept { return version; }
    const juce::String& get_type_text() const noexcept { return type_text; }
    void set_type_text (const juce::String& t) { type_text = t; }
    const juce::File& get_folder() const noexcept { return folder; }
    void set_folder (const juce::File& f);
    const juce::String& get_folder_name() const noexcept { return folder_name; }
    const juce::String& get_file_name() const noexcept { return file_name; }
    void set_file_name (const juce::String& f) { file_name = f; }

    /** The name of patch index's own file: "Patch_17.xml". */
    juce::String get_patch_file_name (int index) const
    {
        return item_tag + "_" + juce::String (index) + patch_file_extension;
    }

    /** The file of patch index in the bank's folder; none without a folder. */
    juce::File get_patch_file (int index) const;

    /** Set at construction: the start-up only points the folder at the patches and leaves the
        reading to get.
    */
    bool load_on_demand = true;

    /** The bank into which the next read maps the stored indices slot for slot; -1 keeps them. */
    int target_bank = -1;

    /** During the next read, every patch read is auto-saved at once. */
    bool auto_save_on_read = false;

    juce::String get_category_path() const { return "/patch/category"; }
    juce::String get_genre_path() const { return "/patch/genre"; }

    //==============================================================================
    /** Any thread. */
    int get_count() const override;

    /** The patch at position i, or null; never reads a file. */
    Preset* get (int i) const;

    /** The patch at index, or null. With make_current the index becomes the current one. With
        load, a patch not yet read from or written to XML is read from its file in the bank's
        folder, once per run: a missing file is written from the patch in memory; a file that
        cannot be opened or is damaged is left as it is (it may be the user's only copy), reported
        when asked, and the patch keeps what it holds. Any thread.
    */
    Preset* get (int index, bool make_current, bool load, bool report) override;

    /** The patch at index, read from its file first when asked (reporting problems). */
    Preset* get (int index, bool load) { return get (index, false, load, true); }

    /** get (index, false, true, report) with the patch's file read beforehand on another thread.
        The parse is used only while it is still of the patch's file and the patch has not been
        read; otherwise this is a plain get. Any thread.
    */
    Preset* load_parsed (int index, const Parsed_Preset_File& parsed, bool report);

    /** The current patch, loaded. */
    //============================================================================== SysEx loaders
    /** The MIDI processor the two SysEx loaders use; the owner sets it before it offers them. */
    qdk_app::MIDIProcessor_Interface* midi_processor = nullptr;

    /** Loads a SysEx patch file the user picks into work patch 0, applies it with the listener,
        and sends its image to the instrument's edit slot. The file dialog answers later, so the
        patch's plain name goes to name_out then, instead of into a string the caller may no
        longer hold. Nothing happens without work patch 0.
    */
    void load_single_sysex (int part, std::function<void (const juce::String&)> name_out, Preset::Listener* listener);

    /** Loads a SysEx bank file the user picks into this bank (count is the target bank, -1 the
        slots it holds) and, once a confirmed load has finished, applies the current patch.
    */
    void load_sysex_bank (bool flag, int part, Preset::Listener* listener, int count);

    Preset* get_current (bool make_current) { return get (current_index, make_current, true, true); }
    int get_current_index() const noexcept { return current_index; }

    /** Takes the patch, makes this collection its owner and, with reset, resets it first. */
    Preset* attach_preset (std::unique_ptr<Preset> preset, bool reset);

    /** Deletes every attached patch, from the last to the first. */
    void clear_attached();

    /** Hook of read: a bank that answers true takes temporary patch 0's values for the entry. */
    virtual bool claims_element (const juce::XmlElement&) const { return false; }

    //============================================================================== stored element
    /** Reads the entries of a list element (or of the bank's own child of it) into the attached
        patches; nothing without attached patches.
    */
    void read (const juce::XmlElement& element) override;

    /** The same, false when refused: the patches' SysEx processor has no image layout for the
        bank's kind, so no entry is read.
    */
    bool read_entries (const juce::XmlElement& element);

    /** The same from a checked document, whose entries' stored values are read straight from it
        (see Patch_Copy); false too when an entry is one the framework's element cannot hold.
        The hook claims_element is then shown the entry without its stored values.
    */
    bool read_entries (const qdk_app::Xml_View& element);

    /** Writes every attached patch as an entry. */
    void write (juce::XmlElement& element) override;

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

    /** Rewrites the attributes file; false when it has none yet or could not be written. */
    virtual bool save_attributes() { return attributes_db.write(); }

    /** Points the attributes database at "<bank name>_custom.xml" in the data folder and reads it;
        it is read only once, so a later call changes the file but reads nothing.
    */
    void bind_attributes_file (const juce::File& data_folder);

    AttributesDB& get_attributes_db() noexcept { return attributes_db; }

    void set_category_for_name (const juce::String& preset_name, int category, bool in_parameters, bool save);
    void set_genre_for_name (const juce::String& preset_name, int genre, bool in_parameters, bool save);
    void set_rating_for_name (const juce::String& preset_name, int rating, bool save);

    /** Gives every patch of the patch's name the attributes name_attributes holds for it. */
    void apply_name_attributes (const Preset& preset);

    std::map<juce::String, Name_Attributes> name_attributes;

    //==============================================================================
    /** Writes patches start .. start + count - 1 as "Patch" elements. */
    void write_entries (juce::XmlElement& parent, int start, int count);

protected:
    juce::String name, item_tag, list_tag;
    juce::String file_name;
    juce::String folder_name{"patches"};
    int current_index = 0;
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
    std::unique_ptr<Preset> third_preset;
    mutable juce::CriticalSection lock; // the list and each patch's first read
    juce::StringArray names;
    AttributesDB attributes_db;

private:
    /** An entry of a list element; its stored values come from a checked document when valid. */
    struct Stored_Entry;
    bool read_stored_entries (const std::vector<Stored_Entry>& entries);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Presets)
};
} // namespace qdk_midi
