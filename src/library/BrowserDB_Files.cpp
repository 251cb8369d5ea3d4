#include "library/BrowserDB.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/SafeXmlReader.h"
#include "app/SafeXmlTree.h"
#include "library/XmlValues.h"
#include "platform/SafeFileWriter.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace qdk_audio_app
{
namespace
{
constexpr auto paths_tag = "Paths";
constexpr auto path_prefix = "path_";
constexpr auto path_entries_suffix = "_entries";
constexpr auto db_root_tag = "BrowserDB";
constexpr auto db_list_tag = "Patches";
constexpr auto entry_tag = "Entry";
constexpr auto user_prefix = "user_";

/** The value "cat" or "genre" carries: the assigned one in place of the patch's own when asked. */
int written_value (int own, int assigned, bool use_assigned)
{
    return use_assigned && assigned != -1 ? assigned : own;
}
} // namespace

juce::File BrowserDB::get_db_file() const
{
    const auto folder = app != nullptr ? app->get_data_folder() : juce::File();
    return folder == juce::File() ? juce::File() : folder.getChildFile (file_name);
}

std::unique_ptr<juce::XmlElement> BrowserDB::make_paths_document() const
{
    auto root = std::make_unique<juce::XmlElement> (paths_tag);
    auto* list = root->createNewChildElement (paths_tag);

    for (int i = 0; i < paths.size(); ++i)
    {
        const auto key = path_prefix + juce::String (i);
        list->setAttribute (key, paths[i]);
        list->setAttribute (key + path_entries_suffix,
                            i < (int) path_entry_counts.size() ? path_entry_counts[(size_t) i] : 0);
    }

    return root;
}

void BrowserDB::write_paths()
{
    if (auto* state = app != nullptr ? app->get_app_state() : nullptr)
        state->set_setting (paths_key, make_paths_document()->toString(), true);
}

void BrowserDB::read_paths()
{
    auto* state = app != nullptr ? app->get_app_state() : nullptr;

    if (state == nullptr)
        return;

    const auto text = state->get_setting (paths_key).toString();

    if (text.isEmpty())
        return;

    const auto parsed = qdk_app::SafeXmlReader::parse (text);

    if (!parsed.ok())
        return;

    const auto* list = parsed.element->getChildByName (paths_tag);

    if (list == nullptr)
        return;

    const auto attributes = qdk_midi::attributes_of (*list);
    std::map<juce::String, juce::String> stored (attributes.begin(), attributes.end());

    for (int i = 0; i < (int) attributes.size(); ++i)
    {
        const auto key = path_prefix + juce::String (i);
        auto path = stored.find (key);

        if (path == stored.end())
            continue;

        auto count = stored.find (key + path_entries_suffix);
        paths.add (path->second);
        path_entry_counts.push_back (count != stored.end() ? qdk_midi::decimal_value (count->second) : 0);
    }
}

std::unique_ptr<juce::XmlElement> BrowserDB::make_db_document() const
{
    auto root = std::make_unique<juce::XmlElement> (db_root_tag);
    auto* list = root->createNewChildElement (db_list_tag);

    // The flags are set after the file has been read, so the file says what "cat" and "genre" hold.
    list->setAttribute (user_category_marker, use_user_category ? 1 : 0);
    list->setAttribute (user_genre_marker, use_user_genre ? 1 : 0);

    // Made first and then put in front one by one from the last: adding at the end walks the whole
    // list each time, which a database of thousands of entries cannot afford.
    std::vector<std::unique_ptr<juce::XmlElement>> made;

    for (const auto& [pack_name, members] : entries)
    {
        for (const auto& [id, e] : members)
        {
            auto* element = made.emplace_back (std::make_unique<juce::XmlElement> (entry_tag)).get();
            element->setAttribute ("type", e.type);
            element->setAttribute ("id", e.id);
            element->setAttribute ("index", e.index);
            element->setAttribute ("path", e.path);
            element->setAttribute ("name", e.name);

            if (const auto cat = written_value (e.category, e.user_category, use_user_category); cat != -1)
                element->setAttribute ("cat", cat);

            if (const auto genre = written_value (e.genre, e.user_genre, use_user_genre); genre != -1)
                element->setAttribute ("genre", genre);

            if (e.rating != -1)
                element->setAttribute ("rating", e.rating);

            if (e.type != 0)
                element->setAttribute ("offset", e.offset);

            for (int k = 0; k < user_field_count; ++k)
                if (e.user_set[(size_t) k])
                    element->setAttribute (user_prefix + juce::String (k), e.user_values[(size_t) k]);
        }
    }

    for (auto it = made.rbegin(); it != made.rend(); ++it)
        list->prependChildElement (it->release());

    return root;
}

void BrowserDB::write_xml()
{
    write_paths();

    const auto file = get_db_file();

    // The safe writer keeps the old file whole when the new one cannot be written completely.
    if (file != juce::File())
        qdk_app::SafeFileWriter::write (file, make_db_document()->toString());
}

namespace
{
/** The attributes an entry of a database document may carry, user_0 to user_15 last. */
enum Entry_Field
{
    field_index,
    field_type,
    field_id,
    field_path,
    field_name,
    field_cat,
    field_genre,
    field_rating,
    field_offset,
    field_user_0,
    entry_field_count = field_user_0 + BrowserDB::user_field_count
};

const char* const entry_field_names[entry_field_count] = {
    "index",  "type",   "id",     "path",   "name",    "cat",     "genre",   "rating",  "offset",
    "user_0", "user_1", "user_2", "user_3", "user_4",  "user_5",  "user_6",  "user_7",  "user_8",
    "user_9", "user_10", "user_11", "user_12", "user_13", "user_14", "user_15"};

/** The field an attribute name stands for, matched exactly; -1 for any other name. */
int entry_field_of (const char* name) noexcept
{
    if (std::strncmp (name, user_prefix, 5) == 0)
    {
        for (int k = field_user_0; k < entry_field_count; ++k)
            if (std::strcmp (name + 5, entry_field_names[k] + 5) == 0)
                return k;
        return -1;
    }

    for (int k = 0; k < field_user_0; ++k)
        if (std::strcmp (name, entry_field_names[k]) == 0)
            return k;

    return -1;
}

/** The attributes of one element of a database document, read from the framework's element. */
struct Element_Attributes
{
    const juce::XmlElement& element;

    bool has (const char* name) const { return element.hasAttribute (name); }
    int decimal (const char* name, int fallback) const { return qdk_midi::decimal_attribute (element, name, fallback); }

    bool has (Entry_Field f) const { return has (entry_field_names[f]); }
    int decimal (Entry_Field f, int fallback) const { return decimal (entry_field_names[f], fallback); }

    /** The framework's values are shared strings already: nothing to share further. */
    juce::String text (Entry_Field f, const juce::String&) const
    {
        return element.getStringAttribute (entry_field_names[f]);
    }
};

/** The same, read straight from a checked document: a database holds thousands of entries, and
    this saves building the framework's tree of them first.
*/
struct View_Attributes
{
    const qdk_app::Xml_View& element;

    bool has (const char* name) const { return element.has_attribute (name); }

    int decimal (const char* name, int fallback) const
    {
        const auto* value = element.attribute_text (name);
        return value != nullptr ? qdk_app::parse_leading_int (juce::CharPointer_UTF8 (value)) : fallback;
    }
};

/** An entry element of a checked document with its attributes sorted out in one walk over them,
    the first of a repeated name counting, as a lookup by name finds it.
*/
struct View_Entry_Attributes
{
    explicit View_Entry_Attributes (const qdk_app::Xml_View& element)
    {
        element.for_each_attribute (
            [this] (const char* name, const char* value)
            {
                if (const auto f = entry_field_of (name); f >= 0 && values[(size_t) f] == nullptr)
                    values[(size_t) f] = value;
            });
    }

    bool has (Entry_Field f) const { return values[(size_t) f] != nullptr; }

    int decimal (Entry_Field f, int fallback) const
    {
        const auto* value = values[(size_t) f];
        return value != nullptr ? qdk_app::parse_leading_int (juce::CharPointer_UTF8 (value)) : fallback;
    }

    /** The text, as the same string as like when it reads the same: the entries of one bank file
        share their path.
    */
    juce::String text (Entry_Field f, const juce::String& like) const
    {
        const auto* value = values[(size_t) f];

        if (value == nullptr)
            return {};

        return std::strcmp (value, like.toRawUTF8()) == 0 ? like : juce::String::fromUTF8 (value);
    }

    std::array<const char*, entry_field_count> values{};
};
} // namespace

template <typename Attributes>
BrowserDB::Entry BrowserDB::read_db_entry (const Attributes& element, const Entry& previous, bool cat_is_user,
                                           bool genre_is_user)
{
    Entry e;
    e.index = element.decimal (field_index, 0);

    const auto offset = element.decimal (field_offset, 0);
    const bool in_bank = element.decimal (field_type, 0) != 0 && offset != -1;
    e.type = in_bank ? 1 : 0;
    e.offset = in_bank ? offset : -1;

    e.id = element.text (field_id, {});
    e.path = element.text (field_path, previous.path);
    e.name = element.text (field_name, {});

    // The pack follows from the path and the type alone: worked out once per file.
    if (e.type == previous.type && e.path.getCharPointer() == previous.path.getCharPointer())
        e.pack = previous.pack;

    const auto cat = element.decimal (field_cat, -1);
    (cat_is_user ? e.user_category : e.category) = cat;
    (cat_is_user ? e.category : e.user_category) = 0;

    const auto genre = element.decimal (field_genre, -1);
    (genre_is_user ? e.user_genre : e.genre) = genre;
    (genre_is_user ? e.genre : e.user_genre) = 0;

    e.rating = element.decimal (field_rating, -1);

    for (int k = 0; k < user_field_count; ++k)
    {
        const auto f = (Entry_Field) (field_user_0 + k);

        if (element.has (f))
        {
            e.user_values[(size_t) k] = element.decimal (f, 0);
            e.user_set[(size_t) k] = true;
        }
    }

    return e;
}

template <typename Attributes, typename Walk>
void BrowserDB::read_db_entries (const Attributes& list, Walk&& walk_entries)
{
    const bool cat_is_user =
        list.has (user_category_marker) ? list.decimal (user_category_marker, 0) != 0 : use_user_category;
    const bool genre_is_user = list.has (user_genre_marker) ? list.decimal (user_genre_marker, 0) != 0 : use_user_genre;

    // What the last entry shared: its path and pack, and where it was stored.
    Entry previous;
    previous.type = -1;
    Store_Hint hint;

    walk_entries (
        [&] (const auto& element)
        {
            auto e = read_db_entry (element, previous, cat_is_user, genre_is_user);
            previous.type = e.type;
            previous.path = e.path;
            previous.pack = e.get_file_name();
            store (std::move (e), &hint);
        });
}

bool BrowserDB::read_db_document (const juce::XmlElement& root)
{
    if (!root.hasTagName (db_root_tag))
        return false;

    if (const auto* list = qdk_midi::first_element_child (root))
        read_db_entries (Element_Attributes{*list},
                         [list] (auto&& read_entry)
                         {
                             for (const auto* element : list->getChildIterator())
                                 if (!element->isTextElement())
                                     read_entry (Element_Attributes{*element});
                         });

    return true;
}

bool BrowserDB::read_db_document (const qdk_app::Xml_View& root)
{
    if (!root.has_tag_name (db_root_tag))
        return false;

    if (const auto list = root.first_child_element())
        read_db_entries (View_Attributes{list},
                         [&list] (auto&& read_entry)
                         {
                             for (auto element = list.first_child_element(); element;
                                  element = element.next_sibling_element())
                                 read_entry (View_Entry_Attributes{element});
                         });

    return true;
}

void BrowserDB::load()
{
    read_paths();

    const auto file = get_db_file();

    if (!file.existsAsFile())
        return;

    const auto document = qdk_app::SafeXmlTree::read_file (file);

    if (document.ok())
        read_db_document (document.root());
}
} // namespace qdk_audio_app
