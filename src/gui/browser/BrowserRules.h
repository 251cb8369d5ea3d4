#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <vector>

namespace qdk_gui
{
/** The browser's listing, filter, count, colour and drop rules as plain functions over plain data,
    so that the panes and the organiser stay thin and every rule can be checked without a window.
    Any thread: nothing here touches a component or a patch.
*/
namespace browser_rules
{
/** Source numbers of a pane. */
enum Source
{
    source_internal = 0,
    source_external = 1,
    source_files = 2,
    source_user = 3
};

/** Rating filter values: -3 any, -2 any rated patch, -1 unrated, 0 to 4 one to five stars. */
constexpr int rating_any = -3;
constexpr int rating_rated = -2;
constexpr int rating_none = -1;

/** Rating counts run over ratings -1 to 4, at position rating + 1. */
constexpr int rating_count_places = 6;

/** A value a patch does not carry. */
constexpr int absent_value = std::numeric_limits<int>::min();

/** What a filter looks at in one patch of the Internal source. */
struct Patch_Row
{
    juce::String name;
    juce::String text; // what its cell shows: slot label, ": ", name
    int category = -1; // -1: none
    int genre = -1;    // -1: none
    int rating = -1;   // -1: unrated, 0 to 4
    /** Per user field of the database, the patch's value at each of the field's paths
        (absent_value where it has none).
    */
    std::vector<std::vector<int>> field_values;
};

/** The user fields of the database as far as the Internal listing needs them: how many values
    each one counts (its first value is 0).
*/
struct User_Field_Shape
{
    juce::String name;
    int value_count = 0;
};

struct Filter_Values
{
    int bank = -1;
    int category = -1;
    int genre = -1;
    int rating = rating_any;
    juce::String text;
    /** Chosen entry per user field name: 0 "[All]", c > 0 the value c - 1. */
    std::map<juce::String, int> user_fields;
};

struct Listing
{
    std::vector<int> shown_indexes;
    juce::StringArray items;
    std::vector<int> category_counts, genre_counts, rating_counts;
    std::vector<std::vector<int>> user_field_counts;
};

/** The first and one-past-last patch index of bank `bank` (-1: every patch) of a collection of
    `size` patches in `bank_count` banks.
*/
std::pair<int, int> bank_window (int bank, int size, int bank_count);

/** True when the rating passes the rating filter. */
bool rating_passes (int filter, int rating);

/** True when the name holds the filter text, ignoring case (an empty text passes every name). */
bool name_passes (const juce::String& text, const juce::String& name);

/** Lists the patches that pass every filter and counts categories, genres, ratings and user-field
    values over all patches. Category and genre counters grow as needed; a user-field value outside
    its field's range is not counted.
*/
Listing list_internal (const std::vector<Patch_Row>& rows, int bank_count, const Filter_Values& filter,
                       const std::vector<User_Field_Shape>& fields);

/** Grid rows: doubled for the left pane of a full-screen window showing every bank. */
int grid_rows (int configured_rows, bool left_pane, bool full_screen, bool all_banks);

/** Appends empty items until there are columns * rows of them. */
void pad_items (juce::StringArray& items, int columns, int rows);

//==============================================================================
/** Rating box item index (0 "[All]", 1 "*****" ... 5 "*", 6 "[None]", 7 "[Rated]") to filter value. */
int rating_filter_for_item (int item);

/** The eight rating box items with their counts (counts indexed by rating + 1). */
juce::StringArray rating_items_with_counts (const std::vector<int>& rating_counts);

/** Names labelled with counts: "[All]", then "name (n)" with n = counts[i] or 0. */
juce::StringArray items_with_counts (const juce::StringArray& names, const std::vector<int>& counts);

//==============================================================================
constexpr juce::uint32 empty_cell_colour = 0xff202020;
constexpr juce::uint32 init_cell_colour = 0xffb8b8b8;
constexpr juce::uint32 patch_cell_colour = 0xff1d3131;
constexpr juce::uint32 duplicate_cell_colour = 0xff6f4f4f;
constexpr juce::uint32 missing_list_colour = 0xff000000;

/** Colour mode 2: External cells, marked by whether the current collection holds a patch of the
    same name. `first` is the first visible item; positions are those of the visible page.
*/
juce::Array<juce::Colour> external_colours (const juce::StringArray& items, int first, int count,
                                            const std::vector<bool>& in_internal_bank, juce::Colour base,
                                            juce::Colour accent);

/** Colour mode 3: empty, init and ordinary patches, then the items that show a patch repeating an
    earlier name (`repeat_items`: item indexes, whatever page they are on).
*/
juce::Array<juce::Colour> patch_state_colours (const juce::StringArray& items, int first, int count,
                                               const std::vector<int>& repeat_items);

/** Colour modes 4 and 5: `class_of (j)` gives the class of visible item j (-1 none); the cell takes
    colour class + 1 of the table, no colour outside it.
*/
juce::Array<juce::Colour> class_colours (const juce::StringArray& items, int first, int count,
                                         const std::function<int (int)>& class_of,
                                         const juce::Array<juce::Colour>& table);

/** Colour per filter item: the table's entry, or opaque black past its end. */
juce::Array<juce::Colour> list_colours (int item_count, const juce::Array<juce::Colour>& table);

/** The 19-entry default table of category and genre colours. */
juce::Array<juce::Colour> default_colour_table();

/** Colours as stored: unsigned decimal ARGB joined with ",". */
juce::String format_colours (const juce::Array<juce::Colour>& colours);

/** Reads what format_colours wrote; a piece that is not a number reads as 0. */
juce::Array<juce::Colour> parse_colours (const juce::String& text);

//==============================================================================
/** True when a typed user-bank name can be a file name as it is: not empty, no path separator,
    no "..", no control character, and nothing the file name would change.
*/
bool is_acceptable_bank_name (const juce::String& name);

/** "Bank n" with the smallest n >= 1 that is not in `taken`. */
juce::String free_bank_name (const juce::StringArray& taken);

//==============================================================================
/** The slots a drop writes: the destination set and the organiser's drag list. */
class Drop_Slots
{
public:
    virtual ~Drop_Slots() = default;
    virtual int size() const = 0;
    /** Slot `to` becomes a copy of slot `from` (with its name). */
    virtual void copy_slot (int to, int from) = 0;
    /** Slot `to` becomes a copy of drag-list entry j. */
    virtual void put_dragged (int to, int j) = 0;
    /** Slot `slot` changed and is to be saved. */
    virtual void changed (int slot) = 0;
};

enum class Drop_Mode
{
    swap,
    insert,
    copy
};

struct Drop_Plan
{
    /** Absolute slot of each dragged cell in the source, in selection order. */
    std::vector<int> selected;
    int target = 0;     // absolute destination slot of the first patch
    int drag_count = 0; // entries of the drag list
    Drop_Mode mode = Drop_Mode::swap;
    bool within_one_set = true;
    /** Across sets: the end of the room an insert may shift into. */
    int insert_end = 0;
};

/** Mode from the modifiers: Ctrl inserts; within one set Shift copies and nothing swaps; across
    sets always copies.
*/
Drop_Mode drop_mode (bool ctrl, bool shift, bool within_one_set);

/** Performs a drop on the slots: opens room for an insert, then writes the dragged patches from
    the target on (swapping when asked), stopping at the end of the set.
*/
void apply_drop (const Drop_Plan& plan, Drop_Slots& slots);
} // namespace browser_rules
} // namespace qdk_gui
