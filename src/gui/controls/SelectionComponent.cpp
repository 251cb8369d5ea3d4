/*
 * Shows a list of texts as a grid of clickable cells, with single or multiple selection, paging
 * for lists longer than the grid, and cell sizes that can follow the text. Building a grid fills
 * plain records, one per cell; labels replace them once the grid is shown, painted or asked for a
 * cell, and later changes go to the labels. A new list passes through the page count, the
 * selection, the cell texts, the colours and the layout, in that order. Clicks and drags change
 * the current index or the flags, recolour the cells and then tell the listener. Item indexes
 * count through the whole list, cell indexes through the page, and page_offset is the difference
 * between them.
 */
#include "gui/controls/SelectionComponent.h"

#include "app/ProcessFlags.h"
#include "gui/controls/MyCombo.h"

#include <algorithm>

namespace qdk_gui
{
namespace
{
constexpr int escape_key = 27;
// Where a dragged cell says which cell it is.
const juce::Identifier drag_index_property ("drag_index");
constexpr int sub_label_font_height = 12;
constexpr int sub_label_max_height = 12;
constexpr int cell_margin = 1;
constexpr int auto_height_padding = 10;
// Paging keeps one cell for each navigation cell and needs at least one for an item.
constexpr int min_paging_cells = 3;
constexpr float brighten_divisor = 1.1f;
constexpr float empty_cell_darkening = 1.4f;
constexpr float sub_label_shade = 5.0f / 6.0f;
constexpr float navigation_darkening = 0.5f;
const juce::String previous_mark ("<<");
const juce::String next_mark (">>");
const juce::String first_caption ("First");
const juce::String last_caption ("Last");

// Multiplies red, green and blue by the factor and keeps alpha. Results are clamped before the
// cast drops the fraction: 200 by 1.4 gives 280 and so 255, while 101 by 0.5 gives 50.
juce::Colour scale_rgb (juce::Colour c, float factor)
{
    auto f = [factor] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0.0f, 255.0f, (float) v * factor); };
    return juce::Colour (f (c.getRed()), f (c.getGreen()), f (c.getBlue()), c.getAlpha());
}

// A default-constructed colour has the ARGB value 0 and stands for "no colour given", so
// transparent black cannot serve as an item colour.
bool is_set (juce::Colour c)
{
    return c.getARGB() != 0;
}

/** The last lists measured, each in one font. It holds fonts, and with them typefaces: it goes
    when the framework shuts down, before them.
*/
struct Measured_Lists : juce::DeletedAtShutdown
{
    struct Measured
    {
        juce::Font font;
        juce::Typeface::Ptr typeface; // a font of the same name may come to stand for another typeface
        juce::StringArray texts;
        int count;
        float widest, height;
    };

    // Clearing the pointer lets a later get() build a new cache instead of using the deleted one.
    ~Measured_Lists() override { instance = nullptr; }
    // Creates the cache on first use. The base class registers the object for deletion at
    // shutdown, so nothing here deletes it. There is no lock, so callers must stay on one thread.
    static std::vector<Measured>& get()
    {
        if (instance == nullptr)
            instance = new Measured_Lists();
        return instance->lists;
    }

    std::vector<Measured> lists; // the most recent last
    static inline Measured_Lists* instance = nullptr;
};

/** The widest of a list's first texts in one font, and the font's height (-1 when no text was
    measured). Grids are made by the dozen for the same few lists (a page of slots each choosing
    from the same sources): the last lists measured are kept, so each is measured once.
*/
std::pair<float, float> widest_text (const juce::Font& font, const juce::StringArray& texts, int count)
{
    constexpr size_t kept_lists = 8;
    auto& made = Measured_Lists::get();

    const auto typeface = font.getTypefacePtr();
    // The cheap count and size comparisons come first, so the texts are compared only when
    // everything else already matches.
    auto found = std::find_if (made.begin(), made.end(),
                               [&] (const Measured_Lists::Measured& m)
                               {
                                   return m.count == count && m.texts.size() == texts.size() && m.font == font &&
                                          m.typeface == typeface && m.texts == texts;
                               });
    if (found == made.end())
    {
        // The height stays -1 when every text is empty, which tells fit_cells_to_text to keep the
        // height from the options.
        float widest = 0.0f, height = -1.0f;
        for (int i = 0; i < count; ++i)
            if (const auto& text = texts[i]; text.isNotEmpty())
            {
                widest = juce::jmax (widest, font.getStringWidthFloat (text));
                height = font.getHeight();
            }
        // The list is ordered by use, so the front entry is the one unused for longest. Dropping
        // it before the push keeps at most eight.
        if (made.size() == kept_lists)
            made.erase (made.begin());
        made.push_back ({font, typeface, texts, count, widest, height});
        return {widest, height};
    }
    // The result is copied before the rotation, because moving the entry to the back leaves
    // another entry, or none but itself, at the found position.
    const auto result = std::make_pair (found->widest, found->height);
    std::rotate (found, found + 1, made.end());
    return result;
}

/** Lines of at most per_line characters, broken between words; only a word longer than a line is
    broken inside.
*/
juce::StringArray wrap_words (const juce::String& text, int per_line)
{
    juce::StringArray lines;
    juce::String line;

    for (auto word : juce::StringArray::fromTokens (text, " ", {}))
    {
        if (word.isEmpty())
            continue;
        if (line.isNotEmpty() && line.length() + 1 + word.length() <= per_line)
        {
            line << " " << word;
            continue;
        }
        if (line.isNotEmpty())
            lines.add (line);
        // "Oscillators" at 8 per line becomes "Oscillat" and "ors". The remainder starts the next
        // line, which may still take further words.
        while (word.length() > per_line)
        {
            lines.add (word.substring (0, per_line));
            word = word.substring (per_line);
        }
        line = word;
    }
    if (line.isNotEmpty())
        lines.add (line);
    return lines;
}

/** A cell's wrapped text in a fixed-width font, made to fit the cell as it is laid out: lines no
    longer than the characters that fit its width (and never longer than wrap_width), broken
    between words, and no more lines than its height holds, the last one ending in an ellipsis when
    the text goes on. Other fonts, and cells not laid out yet, keep the plain wrap: a character
    count says little about their width.
*/
juce::String wrap_to_cell (const juce::String& text, int wrap_width, const juce::Label& cell)
{
    const auto font = cell.getFont();
    const auto area = cell.getBorderSize().subtractedFrom (cell.getLocalBounds());
    const float char_width = font.getStringWidthFloat ("0");
    // A narrow and a wide letter as wide as the digit mark the font as fixed-width, which makes
    // dividing the cell width by one character width meaningful.
    const bool fixed_width = char_width > 0.0f && font.getStringWidthFloat ("i") == char_width &&
                             font.getStringWidthFloat ("W") == char_width;

    if (!fixed_width || area.isEmpty())
        return SelectionComponent::wrap_text (text, wrap_width);

    // An area 50 wide with characters 7 wide holds 7 of them, even if wrap_width allows 12. The
    // lower bound of 1 keeps wrap_words able to finish, and wrap_width itself must be at least 1.
    const int per_line = juce::jlimit (1, wrap_width, (int) ((float) area.getWidth() / char_width));
    auto lines = wrap_words (text, per_line);
    const int fits = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));

    if (lines.size() > fits)
    {
        lines.removeRange (fits, lines.size() - fits);
        auto& last = lines.getReference (fits - 1);
        // One character is given up for the ellipsis, so the last line still has no more than
        // per_line characters.
        last = last.substring (0, per_line - 1).trimEnd() + juce::String::charToString ((juce::juce_wchar) 0x2026);
    }
    return lines.joinIntoString ("\n");
}

/** The value a press over a click-through grid gives every cell the drag passes; one for the
    whole program, as only one pointer drags at a time.
*/
bool& drag_value()
{
    static bool value = false;
    return value;
}

// Navigation cells are recognised by their text alone, both when colouring and when clicked, so an
// item's own text must not begin with either mark.
bool is_navigation_text (const juce::String& text)
{
    return text.startsWith (previous_mark) || text.startsWith (next_mark);
}
} // namespace

SelectionComponent::Options SelectionComponent::Options::from_ui_layout (const qdk_midi::UI_Layout& layout)
{
    Options o;
    o.columns_hint = layout.columns();
    o.rows_hint = layout.rows();
    o.cell_width = layout.cell_width();
    o.cell_height = layout.cell_height();
    o.auto_width = layout.auto_width();
    o.auto_height = layout.auto_height();
    o.width_from_reference = layout.width_from_reference();
    o.min_combo_width = layout.min_combo_width();
    o.layout_mode = layout.layout_mode();
    o.fit_to_items = layout.fit_to_items();
    // A layout font height of -1 means unset and becomes 15.
    o.font_height = layout.font_height() != -1 ? layout.font_height() : 15;
    return o;
}

SelectionComponent::SelectionComponent (const juce::String& name)
    : juce::Component (name)
    , navigation_colour (juce::Colour (navigation_base_colour).darker (navigation_darkening))
{
    // Without keyboard focus the grid would not receive the Escape key that keyPressed turns into
    // a cancel.
    setWantsKeyboardFocus (true);
}

SelectionComponent::~SelectionComponent() = default;

juce::Colour SelectionComponent::contrast_colour (juce::Colour background)
{
    return MyLabel::text_colour_for (background);
}

//==============================================================================
void SelectionComponent::apply_options (int columns_in, int rows_in, const juce::StringArray& items_in,
                                        const Options& options_in)
{
    // The options are stored before the cells are built because create_cells and the methods it
    // calls read the member as well as the argument, for instance for wrap_width and sub_labels.
    options = options_in;
    auto_size = options.auto_width || options.auto_height;
    create_cells (options, columns_in, rows_in, items_in);
}

void SelectionComponent::set_number_grid (int columns_in, int rows_in, const Options& options_in, int count)
{
    // A count of -1 fills the grid. With 4 columns, 2 rows and a first number of 1 the texts run
    // from "1" to "8"; a first number of -1 leaves them all empty.
    const int n = count == -1 ? columns_in * rows_in : count;
    juce::StringArray numbers;
    for (int i = 0; i < n; ++i)
        numbers.add (options_in.first_number == -1 ? juce::String() : juce::String (options_in.first_number + i));
    apply_options (columns_in, rows_in, numbers, options_in);
}

// Rebuilds the grid from nothing: settings first, then records, labels if they are needed at once,
// and last the items, whose texts and colours need the earlier parts in place. Old labels are
// destroyed here, so pointers from get_cell do not survive this call.
void SelectionComponent::create_cells (const Options& o, int columns_in, int rows_in, const juce::StringArray& items_in)
{
    x_margin = o.x_margin;
    y_margin = o.y_margin;
    cell_width = o.cell_width;
    cell_height = o.cell_height;
    h_gap = o.h_gap;
    v_gap = o.v_gap;
    columns = juce::jmax (0, columns_in);
    rows = juce::jmax (0, rows_in);
    used_cols = columns;
    used_rows = rows;
    layout_mode = o.layout_mode;
    justification = o.justification;
    show_all_cells = o.show_all_cells;
    fit_to_items = o.fit_to_items;
    disable_empty = o.disable_empty;
    multi_select = o.multi_select;
    list_style = o.list_style;
    click_through = o.click_through;
    options.selectable = o.selectable;
    cell_count = columns * rows;

    cells.clear();
    sub_labels.clear();
    records.clear();
    sub_records.clear();

    if (!o.selectable)
        current_index = -1;

    juce::Font font (juce::Font::getDefaultSansSerifFontName(), (float) o.font_height, juce::Font::plain);
    if (o.font_name.isNotEmpty())
    {
        // The style is part of the name: "Mono Bold" selects the typeface "Mono" in bold, and a
        // bare " Bold" selects the default sans serif in bold.
        const bool bold = o.font_name.contains (" Bold");
        const auto name = o.font_name.replace (" Bold", "");
        const auto height = juce::jlimit (0.1f, 10000.0f, (float) o.font_height);
        font = juce::Font (name.isEmpty() ? juce::Font::getDefaultSansSerifFontName() : name, height,
                           bold ? juce::Font::bold : juce::Font::plain);
    }
    else
    {
        font = juce::Font ((float) o.font_height);
    }
    cell_font = font;
    cell_right_click = o.right_click;
    cell_long_press_listener = o.long_press_listener;
    with_sub_labels = o.sub_labels != 0;

    auto combo_background = getLookAndFeel().findColour (juce::ComboBox::backgroundColourId);
    // Moves each channel towards white by dividing its distance from 255: 0 becomes 255 - 231 =
    // 24, while 255 stays 255.
    auto brighten = [] (juce::uint8 c) { return (juce::uint8) (255 - (int) ((float) (255 - c) / brighten_divisor)); };
    normal_colour = juce::Colour (brighten (combo_background.getRed()), brighten (combo_background.getGreen()),
                                  brighten (combo_background.getBlue()), combo_background.getAlpha());

    records.resize ((size_t) cell_count);
    for (int i = 0; i < cell_count; ++i)
    {
        auto& r = records[(size_t) i];
        r.name = r.text = items_in[i];
        // In a multi-select grid the flags hold the selection, so the individual cells are not
        // selectable themselves.
        r.selectable = o.selectable && !o.multi_select;
        r.hover_highlight = r.selectable && r.text.isNotEmpty();
        r.normal = r.remembered = normal_colour;
        r.justification = justification;
        r.shift_caption = shift_caption;
        r.shift_caption_colour = shift_caption_colour;
    }
    if (with_sub_labels)
    {
        sub_records.resize ((size_t) cell_count);
        for (auto& r : sub_records)
            r.name = "label";
    }

    // Wrapped texts are measured in the labels themselves.
    if (isVisible() || options.wrap_width != -1)
        make_cells();

    if (o.multi_select)
        flags.assign ((size_t) (o.list_style ? items_in.size() : cell_count), o.multi_initial);

    // With relayout false, set_items ends in get_popup_size and returns true when that has already
    // placed the cells, as it does for auto-sized and fitted grids.
    const bool laid_out = set_items (items_in, o.notify_initial, false, {});

    if (!fit_to_items)
    {
        if (get_popup_size (max_width, max_height))
            return;
    }
    if (!laid_out)
        layout_cells (false);
}

// Turns each record into a label carrying everything set so far, so the change cannot be seen. It
// runs once per build and later calls return at once. From then on the labels hold the state and
// the records are no longer updated, so code that changes a cell must first look at which of the
// two is in use.
void SelectionComponent::make_cells()
{
    if (cells_made())
        return;

    for (size_t i = 0; i < records.size(); ++i)
    {
        const auto& r = records[i];
        auto cell = std::make_unique<MyLabel> (r.name, r.name, r.selectable, this);
        cell->setColour (juce::Label::textColourId, juce::Colours::white);
        cell->set_normal_colour (r.normal, true);
        cell->remembered_colour = r.remembered;
        cell->setJustificationType (juce::Justification (r.justification));
        cell->setFont (cell_font);
        cell->accepts_right_click = cell_right_click;
        cell->captions[MyLabel::shift_index] = r.shift_caption;
        cell->caption_colours[MyLabel::shift_index] = r.shift_caption_colour;
        cell->drag_description = cell_drag_description;
        cell->getProperties().set (drag_index_property, (int) i);
        cell->setText (r.text, juce::dontSendNotification);
        cell->hover_highlight = r.hover_highlight;
        cell->setTooltip (r.tooltip);
        cell->setEnabled (r.enabled);
        cell->setBounds (r.bounds);
        addAndMakeVisible (*cell);
        // addAndMakeVisible has just made the label visible, so the recorded visibility has to be
        // applied after it.
        cell->setVisible (r.visible);
        if (click_through)
        {
            cell->click_through = true;
            // The labels let the mouse through to the grid itself, whose mouseDown and mouseDrag
            // then see one continuous gesture across many cells.
            cell->setInterceptsMouseClicks (false, false);
        }
        if (qdk_app::is_phone_or_tablet() && cell_long_press_listener != nullptr)
            cell->enable_long_press (cell_long_press_listener, -1);

        if (with_sub_labels)
        {
            const auto& sr = sub_records[i];
            auto sub = std::make_unique<MyLabel> (sr.name, juce::String(), false, nullptr);
            sub->setFont (juce::Font ((float) sub_label_font_height));
            sub->setJustificationType (juce::Justification (sr.justification));
            sub->setText (sr.text, juce::dontSendNotification);
            sub->setTooltip (sr.tooltip);
            sub->setEnabled (sr.enabled);
            // The background is empty until set_sub_colour has been called on the record; until
            // then the label keeps its own colours.
            if (sr.background)
                sub->apply_colour (*sr.background);
            sub->setBounds (sr.bounds);
            addAndMakeVisible (*sub);
            sub->setVisible (sr.visible);
            sub_labels.push_back (std::move (sub));
        }
        cells.push_back (std::move (cell));
    }
}

// The text the cell shows, which may be wrapped, shortened or a navigation mark, and so can differ
// from the item's text. The index must lie inside the grid.
juce::String SelectionComponent::cell_text (int index) const
{
    return cells_made() ? cells[(size_t) index]->getText() : records[(size_t) index].text;
}

juce::Font SelectionComponent::cell_font_of (int index) const
{
    return cells_made() ? cells[(size_t) index]->getFont() : cell_font;
}

// Sets the colour on the label, or on the record that will become one. With remember set, the
// colour is also kept as the cell's remembered colour; without it, the earlier remembered colour
// stays.
void SelectionComponent::set_cell_colour (int index, juce::Colour colour, bool remember)
{
    if (cells_made())
    {
        cells[(size_t) index]->set_normal_colour (colour, remember);
        return;
    }
    auto& r = records[(size_t) index];
    r.normal = colour;
    if (remember)
        r.remembered = colour;
}

void SelectionComponent::set_sub_colour (int index, juce::Colour colour)
{
    if (cells_made())
        sub_labels[(size_t) index]->apply_colour (colour);
    else
        sub_records[(size_t) index].background = colour;
}

void SelectionComponent::set_cell_bounds (int index, bool main, juce::Rectangle<int> bounds)
{
    if (cells_made())
        (main ? cells : sub_labels)[(size_t) index]->setBounds (bounds);
    else
        record (index, main).bounds = bounds;
}

// The number of pages, or 0 when the list is not paged. The first page gives up one cell for
// "next" and middle pages give up two. With 10 cells and 20 items, 20 / 8 + 1 = 3 pages hold 9, 8
// and 3 items.
int SelectionComponent::refresh_page_count (int n) const
{
    // With fewer than three cells there is no room for a navigation cell and an item: the list
    // then shows its first items without paging rather than dividing by zero.
    if (n <= cell_count || cell_count < min_paging_cells)
        return 0;
    return n / (cell_count - 2) + 1;
}

// Replaces the list and returns to the first page, unless the selected item lies on another. An
// empty current_text keeps the current index; otherwise the index is looked up, and a text not in
// the list gives -1. An empty list leaves the index as it was. Returns true when the cells have
// been laid out on the way.
bool SelectionComponent::set_items (const juce::StringArray& items_in, bool notify, bool relayout,
                                    const juce::String& current_text)
{
    const int n = items_in.size();

    if (fit_to_items)
    {
        if (layout_mode == 0)
        {
            // With 4 columns, 6 items use 5 / 4 + 1 = 2 rows and all 4 columns, while 3 items use
            // one row and 3 columns. The other layout mode does the same with rows and columns
            // exchanged. Items beyond the grid are cut off by the limits below.
            used_rows = columns > 0 ? (n - 1) / columns + 1 : 0;
            used_cols = n > columns ? columns : n;
        }
        else
        {
            used_cols = rows > 0 ? (n - 1) / rows + 1 : 0;
            used_rows = n > rows ? rows : n;
        }
        used_cols = juce::jlimit (0, columns, used_cols);
        used_rows = juce::jlimit (0, rows, used_rows);
    }

    page_count = refresh_page_count (n);
    page = 0;
    page_offset = 0;

    items = items_in;
    // The flags follow the items, not the cells, so that a selection on a page out of view is
    // kept.
    if (multi_select)
        flags.assign ((size_t) n, false);

    if (n > 0 && options.selectable)
    {
        // The lookup needs the new list, so the items are assigned before this point.
        const int index = current_text.isEmpty() ? current_index : items.indexOf (current_text);
        set_selected_index (index, notify);
    }

    return refresh_page (relayout);
}

// The first item index on the page and the number of items from there. With 10 cells and 20 items,
// page 1 gives {9, 8} and page 2 starts at 9 + 8 = 17 and gives {17, 3}. Without paging the range
// starts at 0 and stops at the last cell.
std::pair<int, int> SelectionComponent::get_visible_range() const
{
    const int n = items.size();
    if (page_count == 0)
        return {0, juce::jmin (n, cell_count)};

    const int first = page == 0 ? 0 : (cell_count - 1) + (page - 1) * (cell_count - 2);
    const int end = juce::jmin (n, (cell_count - 1) + page * (cell_count - 2));
    return {first, juce::jmax (0, end - first)};
}

// Writes the current page into the cells: texts, then colours from the source, then the measured
// size, then the selection. Returns true when the cells were laid out here, which tells the caller
// not to do it again.
bool SelectionComponent::refresh_page (bool relayout)
{
    bool has_previous = false, has_next = false;
    if (page_count > 0)
    {
        // The step is two less than the cell count because neighbouring pages overlap at their
        // navigation cells. With 10 cells page 1 has offset 8: cell 0 would be item 8, already
        // shown on page 0, and holds the "previous" mark, so cell 1 starts with item 9.
        page_offset = page * (cell_count - 2);
        has_next = page < page_count - 1;
        has_previous = page > 0;
    }

    shown_texts.clear();
    for (int i = 0; i < cell_count; ++i)
    {
        shown_texts.add (show_cell_text (i, true, has_previous, has_next));
        if (with_sub_labels)
            show_cell_text (i, false, has_previous, has_next);
    }

    if (colour_source)
    {
        const auto [first, count] = get_visible_range();
        item_colours = colour_source (items, first, count);
    }

    // The measuring comes before the relayout test on purpose: even without a relayout it must
    // update the cell size, which get_popup_size uses below.
    if (auto_size && fit_cells_to_text (true) && relayout)
        resized();

    // The colours come after the texts, because update_cells compares what a cell shows with the
    // selected item.
    if (!items.isEmpty() && options.selectable)
        update_cells (false, false);

    if (fit_to_items || !relayout)
        return get_popup_size (max_width, max_height);
    return false;
}

// Puts up to two words on a line. At the first space after more than two characters, the next word
// joins the line if it fits, and then the line ends: "One Two Three" at width 8 gives "One Two"
// and "Three". If the word does not fit, the line ends at the space, as in "Filter" and "Cutoff".
// A space after one or two characters is copied, so "A Bass" stays on one line.
juce::String SelectionComponent::wrap_text (const juce::String& text, int width)
{
    const auto bytes = text.toStdString();
    const auto len = bytes.size();
    std::string out;
    int c = 0;
    size_t i = 0;

    auto skip_spaces = [&]
    {
        while (i < len && bytes[i] == ' ')
            ++i;
    };

    while (i < len)
    {
        const char ch = bytes[i];
        if (ch == ' ' && c > 2)
        {
            size_t next = bytes.find (' ', i + 1);
            if (next == std::string::npos)
                next = len;
            // The length from the space to the end of the next word, so the joining space counts
            // towards the width.
            const int d = (int) (next - i);
            const int remaining = (int) (len - i);
            if (d <= width - c && d <= remaining)
            {
                out.append (bytes, i, (size_t) d);
                i += (size_t) d;
                if (i < len && bytes[i] == ' ')
                    ++i;
            }
            else
            {
                ++i;
            }
            if (i < len)
            {
                out += '\n';
                skip_spaces();
                c = 0;
            }
            continue;
        }
        // A word that reaches the width without a space is cut there: "Filter" at width 4 becomes
        // "Filt" and "er".
        if (c == width)
        {
            out += '\n';
            skip_spaces();
            c = 0;
            continue;
        }
        out += ch;
        ++c;
        ++i;
    }
    return juce::String (out);
}

// Works out text, caption, alignment, tooltip and state for one cell, or for its sub-label when
// main is false, and writes them to the label or the record. Returns the text shown. refresh_page
// calls it for the whole page, and layout_cells calls it again for wrapped texts.
juce::String SelectionComponent::show_cell_text (int index, bool main, bool has_previous, bool has_next)
{
    auto* cell = !cells_made() ? nullptr : main ? cells[(size_t) index].get() : sub_labels[(size_t) index].get();
    const int n = items.size();

    // Comparing the cell index without the page offset is enough: a paged list has more items than
    // the grid has cells, so this holds for each cell on any page.
    bool visible = index < n || show_all_cells;
    if (fit_to_items)
        visible = visible && used_cols > 0 && index / used_cols < used_rows;
    if (cell != nullptr)
        cell->setVisible (visible);
    else
        record (index, main).visible = visible;

    juce::String text;
    if (visible)
    {
        // An index past the end of the list yields an empty text, which fills the spare cells of
        // the last page.
        text = items[index + page_offset];
        if (options.sub_labels != 0)
        {
            // "Osc: Saw" puts "Osc" in the sub-label and "Saw" in the cell. Without a colon the
            // whole text goes to the cell and the sub-label is blank.
            const int colon = text.indexOfChar (':');
            if (main)
                text = colon >= 0 ? text.substring (colon + 1).trim() : text;
            else
                text = colon >= 0 ? text.substring (0, colon).trim() : juce::String();
        }
        if (options.wrap_width != -1 && text.isNotEmpty())
        {
            // Grids that wrap make their labels at once: the wrap is measured in them.
            make_cells();
            // The pointer is fetched again because it was null if make_cells has only now created
            // the labels.
            cell = main ? cells[(size_t) index].get() : sub_labels[(size_t) index].get();
            text = wrap_to_cell (text, options.wrap_width, *cell);
            // Wrapped lines are already as long as the cell allows: squeezing them reads worse.
            cell->setMinimumHorizontalScale (1.0f);
        }
    }

    bool navigation = false;
    juce::String caption;
    if (main)
    {
        caption = shift_caption;
        if (has_previous && index == 0)
        {
            // The number shown is the page the click leads to, counted from 1, while page counts
            // from 0. On the middle one of three pages the two marks read "<< 1/3" and ">> 3/3".
            text = previous_mark + " " + juce::String (page) + "/" + juce::String (page_count);
            caption = first_caption;
            navigation = true;
        }
        else if (has_next && index == cell_count - 1)
        {
            text = next_mark + " " + juce::String (page + 2) + "/" + juce::String (page_count);
            caption = last_caption;
            navigation = true;
        }
    }
    else if ((has_previous && index == 0) || (has_next && index == cell_count - 1))
    {
        // The item behind a navigation cell is hidden by the mark, so its sub-label must not show
        // either.
        text = {};
    }

    const auto just = navigation ? juce::Justification::centred : (main ? justification : juce::Justification::left);
    // Tooltips run parallel to the items, so they take the same offset. Navigation cells and
    // sub-labels have none.
    const auto tooltip = main && !navigation ? tooltips[index + page_offset] : juce::String();
    const bool enabled = !(disable_empty && text.isEmpty());

    if (cell == nullptr)
    {
        auto& r = record (index, main);
        if (main)
        {
            r.shift_caption = caption;
            r.shift_caption_colour = shift_caption_colour;
        }
        r.justification = just;
        if (r.text != text)
        {
            r.text = text;
            r.hover_highlight = r.selectable && text.isNotEmpty();
        }
        r.tooltip = tooltip;
        r.enabled = enabled;
        return text;
    }

    if (main)
    {
        cell->captions[MyLabel::shift_index] = caption;
        cell->caption_colours[MyLabel::shift_index] = shift_caption_colour;
    }
    if (cell->getJustificationType().getFlags() != just)
    {
        cell->setJustificationType (juce::Justification (just));
        cell->repaint();
    }
    cell->setText (text, juce::dontSendNotification);
    cell->setTooltip (tooltip);
    cell->setEnabled (enabled);
    return cell->getText();
}

juce::Colour SelectionComponent::item_colour_for_cell (int j) const
{
    // The colours cover the visible items, which start at the page's first item.
    const int k = j + page_offset - get_visible_range().first;
    return k >= 0 && k < item_colours.size() ? item_colours[k] : juce::Colour();
}

// Recolours the page from the selection. In multi-select the flags decide; otherwise the cell at
// current_index does, unless deselect_all is set. With notify set, the listener then hears of the
// current item, provided quiet is off.
void SelectionComponent::update_cells (bool notify, bool deselect_all)
{
    // An index of -1 yields an empty text, and the test for that below means no cell is marked.
    const auto current_text = items[current_index];
    int limit = cell_count;
    if (multi_select)
        limit = juce::jmin (limit, (int) flags.size());

    for (int j = 0; j < limit; ++j)
    {
        const auto text = cell_text (j);
        auto g = selected_colour;
        auto h = normal_colour;
        juce::Colour colour;
        bool selected = false;

        if (multi_select)
        {
            const int k = j + page_offset;
            if (k < (int) flags.size())
            {
                const auto c = item_colour_for_cell (j);
                if (is_navigation_text (text))
                    h = navigation_colour;
                else if (flags[(size_t) k])
                    h = g;
                else if (list_style && is_set (c))
                    h = c;
            }
            colour = h;
            set_cell_colour (j, colour, true);
        }
        else
        {
            const auto c = item_colour_for_cell (j);
            if (is_set (c))
            {
                g = is_set (options.selected_colour) ? options.selected_colour : c;
                h = scale_rgb (c, 1.0f / (1.0f + options.darken_amount));
            }
            selected =
                !deselect_all && current_text.isNotEmpty() && text == current_text && j + page_offset == current_index;
            colour = selected ? g : h;
            if (disable_empty && text.isEmpty())
                colour = scale_rgb (colour, 1.0f / empty_cell_darkening);
            if (selected)
                current_normal_colour = h;
            set_cell_colour (j, colour, selected || deselect_all);
        }

        if (with_sub_labels)
            set_sub_colour (j, scale_rgb (colour, sub_label_shade));
    }

    if (notify && !quiet)
        notify_current (juce::ModifierKeys::getCurrentModifiers());
}

void SelectionComponent::notify_current (juce::ModifierKeys mods)
{
    if (listener != nullptr && current_index >= 0)
        listener->selection_clicked (this, current_index, items[current_index], mods);
}

// Fetches the colours again for the items in view, leaving texts, selection and layout alone. It
// does not notify.
void SelectionComponent::refresh_from_source (bool repaint_cells)
{
    if (!colour_source)
        return;
    const auto [first, count] = get_visible_range();
    item_colours = colour_source (items, first, count);
    if (repaint_cells)
        update_cells (false, false);
}

void SelectionComponent::set_item_colours (const juce::Array<juce::Colour>& colours)
{
    // Changed colours also report the current selection again, unless quiet is on. Returning early
    // on equal colours stops the exchange when a listener answers by setting the same ones, which
    // is why the new colours are stored before the update.
    if (colours == item_colours)
        return;
    item_colours = colours;
    update_cells (true, false);
}

void SelectionComponent::set_cell_font_height (int height)
{
    cell_font = juce::Font ((float) height);
    for (auto& cell : cells)
        cell->setFont (cell_font);
    options.font_height = height;
    if (auto_size)
    {
        // No list has -1 items, so this makes fit_cells_to_text measure again although count and
        // width are unchanged.
        measured_for_count = -1;
        // A copy is passed because set_items assigns to the member, which would otherwise be its
        // own argument.
        set_items (juce::StringArray (items), true, true, {});
    }
}

void SelectionComponent::set_shift_captions (const juce::String& text, juce::Colour colour)
{
    shift_caption = text;
    shift_caption_colour = colour;
    for (auto& cell : cells)
    {
        cell->captions[MyLabel::shift_index] = text;
        cell->caption_colours[MyLabel::shift_index] = colour;
    }
    if (!cells_made())
    {
        for (auto& r : records)
        {
            r.shift_caption = text;
            r.shift_caption_colour = colour;
        }
    }
}

void SelectionComponent::set_cell_drag_description (const juce::String& text)
{
    cell_drag_description = text;
    for (size_t i = 0; i < cells.size(); ++i)
    {
        cells[i]->drag_description = text;
        cells[i]->getProperties().set (drag_index_property, (int) i);
    }
}

// A width of 0 leaves the current limit in place, and -1 lifts it, as get_popup_size tests for
// that value.
void SelectionComponent::set_popup_width (int w)
{
    if (w != 0)
        max_width = w;
}

void SelectionComponent::set_popup_height (int h)
{
    if (h != 0)
        max_height = h;
}

//==============================================================================
void SelectionComponent::set_selected_index (int index, bool notify)
{
    // A selection by index replaces all the flags. An index outside the list clears them and marks
    // nothing.
    if (multi_select)
    {
        std::fill (flags.begin(), flags.end(), false);
        if (index >= 0 && index < (int) flags.size())
            flags[(size_t) index] = true;
    }
    current_index = index;

    if (page_count > 0 && index >= 0)
    {
        int target = 0;
        // Steps on while the item lies past the end of the page being tried. With 10 cells, page 0
        // ends before item 9 and page 1 before item 17, so item 17 is found on page 2.
        while (target < page_count - 1 && (cell_count - 1) + target * (cell_count - 2) <= index)
            ++target;
        if (target != page)
        {
            page = target;
            refresh_page (false);
            return;
        }
    }
    update_cells (notify, false);
}

// The order matters: the cells lose their mark first, the listener then hears which item was
// released, and only after that is the index cleared. Clearing it earlier would suppress the
// release.
void SelectionComponent::deselect()
{
    update_cells (false, true);
    if (current_index >= 0 && listener != nullptr)
        listener->selection_released (this, current_index, items[current_index]);
    current_index = -1;
}

void SelectionComponent::set_selectable (bool selectable)
{
    options.selectable = selectable;
    for (auto& cell : cells)
        cell->selectable = selectable && !multi_select;
    if (!cells_made())
        for (auto& r : records)
            r.selectable = selectable && !multi_select;
    if (!selectable)
        deselect();
}

// Takes the flags as given and leaves current_index alone. update_cells stops at the shorter of
// cells and flags, so a list of another length can be passed.
void SelectionComponent::set_selected_flags (const std::vector<bool>& new_flags)
{
    flags = new_flags;
    update_cells (false, false);
}

juce::Array<int> SelectionComponent::get_selected_indexes() const
{
    juce::Array<int> result;
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i])
            result.add ((int) i);
    return result;
}

void SelectionComponent::show_page (int p)
{
    if (page_count == 0)
        return;
    page = juce::jlimit (0, page_count - 1, p);
    refresh_page (false);
}

//==============================================================================
bool SelectionComponent::get_popup_size (int maximum_width, int maximum_height)
{
    const int c = used_columns(), r = used_rows_count();
    int width = juce::jmax (0, c - 1) * h_gap + c * cell_width + 2 * x_margin;
    int height = juce::jmax (0, r - 1) * v_gap + r * cell_height + 2 * y_margin;

    auto* parent = getParentComponent();
    if (options.width_from_reference)
    {
        if (options.size_reference != nullptr)
            width = options.size_reference->getWidth();
        else if (parent != nullptr && parent->getWidth() != 0)
            width = parent->getWidth();
        if (width != 0 && maximum_width != -1)
            width = juce::jmin (width, maximum_width);
    }

    if (options.min_combo_width && options.owner_combo != nullptr)
    {
        // owner_combo must point to a MyCombo, since the cast is not checked. A combo 120 wide
        // with a 40-wide label on its left leaves 80, so 3 columns need at least 240. This minimum
        // comes after the limit above and wins over it.
        const auto* combo = static_cast<const MyCombo*> (options.owner_combo);
        int m = combo->getWidth();
        if (combo->has_name_label() && combo->is_label_on_left())
            m -= combo->get_label_size();
        width = juce::jmax (width, c * m);
    }

    if (options.height_from_reference)
    {
        if (options.size_reference != nullptr)
            height = options.size_reference->getHeight();
        else if (parent != nullptr && parent->getHeight() != 0)
            height = parent->getHeight();
        if (height != 0 && maximum_height != -1)
            height = juce::jmin (height, maximum_height);
    }

    // If either dimension comes out as zero, the last usable size is kept.
    if (width != 0 && height != 0)
    {
        grid_width = width;
        grid_height = height;
    }

    if (auto_size || fit_to_items)
    {
        layout_cells (false);
        return true;
    }
    return false;
}

// Divides the grid evenly among the columns and rows in use. use_own_size takes the component's
// present size first, ignoring a zero dimension; otherwise the stored grid size counts.
void SelectionComponent::layout_cells (bool use_own_size)
{
    if (use_own_size)
    {
        if (getWidth() != 0)
            grid_width = getWidth();
        if (getHeight() != 0)
            grid_height = getHeight();
    }

    const int c = juce::jmax (1, used_columns()), r = juce::jmax (1, used_rows_count());
    // One pixel on each side is left for the frame that paint draws.
    const float w = grid_width < 3 ? 0.0f : (float) (grid_width - 2);
    const float h = grid_height < 3 ? 0.0f : (float) (grid_height - 2);
    const float row_h = h / (float) r, col_w = w / (float) c;
    const bool subs = with_sub_labels;

    for (int i = 0; i < cell_count; ++i)
    {
        // Mode 0 fills row by row, other modes column by column: with 3 rows, cell 5 then lands in
        // row 2 of column 1.
        const int row = layout_mode == 0 ? i / c : i % r;
        const int col = layout_mode == 0 ? i % c : i / r;
        // A grid 102 wide with 4 columns has 100 / 4 = 25 per column, so column 2 starts at 51 and
        // its cell at 52 with a width of 23.
        const float x = 1.0f + (float) col * col_w, y = 1.0f + (float) row * row_h;
        juce::Rectangle<float> box (x + cell_margin, y, juce::jmax (0.0f, col_w - 2 * cell_margin), row_h);

        if (subs)
        {
            // The sub-label takes 12 pixels or half the row, whichever is less. In a row 40 high
            // it starts one pixel down, and the cell gets the remaining 27.
            const float sub_h = juce::jmin ((float) sub_label_max_height, row_h / 2.0f);
            set_cell_bounds (i, false, box.withY (y + 1).withHeight (sub_h).toNearestInt());
            box = box.withTrimmedTop (sub_h + 1);
        }
        else
        {
            box = box.reduced (0, cell_margin);
        }
        set_cell_bounds (i, true, box.toNearestInt());
    }

    // Wrapped texts follow the size the cells now have.
    if (options.wrap_width != -1)
    {
        const bool has_next = page_count > 0 && page < page_count - 1;
        const bool has_previous = page_count > 0 && page > 0;
        shown_texts.clear();
        for (int i = 0; i < cell_count; ++i)
            shown_texts.add (show_cell_text (i, true, has_previous, has_next));
    }
}

// Sets the cell size from the longest text among the first items, as many as there are cells, and
// returns whether it changed.
bool SelectionComponent::fit_cells_to_text (bool remember)
{
    const int width_now = getWidth();
    // Only the count and the grid's width are compared, not the texts. Code that needs a new
    // measurement for a list of the same length must reset measured_for_count, as
    // set_cell_font_height does.
    if (items.size() == measured_for_count && width_now == measured_for_width)
        return false;

    const int old_w = cell_width, old_h = cell_height;
    float widest = 0.0f;
    float font_height = (float) options.font_height;
    const int with_cells = juce::jmin (items.size(), cell_count);
    if (!cells_made())
    {
        // Every cell still has the grid's font: the list's measure may be known already.
        const auto [w, h] = widest_text (cell_font, items, with_cells);
        widest = w;
        if (h >= 0.0f)
            font_height = h;
    }
    else
    {
        for (int i = 0; i < with_cells; ++i)
        {
            const auto& text = items[i];
            if (text.isEmpty())
                continue;
            const auto font = cell_font_of (i);
            widest = juce::jmax (widest, font.getStringWidthFloat (text));
            font_height = font.getHeight();
        }
    }

    measured_for_count = items.size();
    if (remember)
        measured_for_width = width_now;

    if (options.auto_width && widest > 0.0f)
    {
        // The font height serves as side padding: a widest text of 61.2 at height 15 gives 62 + 15
        // = 77.
        measured_cell_width = (int) std::ceil (widest) + (int) std::ceil (font_height);
        cell_width = measured_cell_width;
        if (options.width_from_reference && options.size_reference != nullptr)
            cell_width = juce::jmax (cell_width, options.size_reference->getWidth());
    }
    if (options.auto_height)
        cell_height = juce::jmax (cell_height, (int) font_height + auto_height_padding);

    return cell_width != old_w || cell_height != old_h;
}

// Places the grid at its stored size, cut at the limits: at x 300 with a width of 200 and a right
// limit of 400, 100 remains. A limit of -1 for either edge turns off both. A grid starting exactly
// on a limit is not cut, as it would have no size left.
void SelectionComponent::place_at (int x, int y, int right_limit, int bottom_limit)
{
    if (right_limit != -1 && bottom_limit != -1)
    {
        if (x + grid_width > right_limit && x != right_limit)
            grid_width = right_limit - x;
        if (y + grid_height > bottom_limit && y != bottom_limit)
            grid_height = bottom_limit - y;
    }
    setBounds (x, y, grid_width, grid_height);
}

// Places the grid at the point, or on the other side of it when it would cross the right or bottom
// edge. A width or height of -1 means the stored grid size.
void SelectionComponent::place_within (int x, int y, int width, int height, int offset, int gap, int right, int bottom,
                                       bool re_measure)
{
    if (re_measure)
    {
        max_width = right - x;
        max_height = bottom - y;
        get_popup_size (max_width, max_height);
    }
    const int w = width == -1 ? grid_width : width;
    const int h = height == -1 ? grid_height : height;
    // When flipped, the right edge lands on x + offset: x 300, offset 50 and width 200 give 150,
    // ending at 350. Vertically the bottom edge lands gap above y. Neither position goes below 0.
    const int px = x + w <= right ? x : juce::jmax (0, x + offset - w);
    const int py = y + h <= bottom ? y : juce::jmax (0, y - h - gap);
    setBounds (px, py, w, h);
}

// Null for an index outside the grid, or for a sub-label when the grid has none. The grid owns the
// label.
MyLabel* SelectionComponent::get_cell (int index, bool main) const
{
    if (index < 0 || index >= cell_count)
        return nullptr;
    // Asking for a cell is one of the ways to bring the labels into being; the grid shows the same.
    const_cast<SelectionComponent*> (this)->make_cells();
    if (main)
        return cells[(size_t) index].get();
    return sub_labels.empty() ? nullptr : sub_labels[(size_t) index].get();
}

// The item index under the point, or -1 between cells. A cell and its sub-label count as one area.
// The result is not checked against the list, so a blank cell gives an index past its end and a
// navigation cell the index of the item it covers.
int SelectionComponent::item_at (juce::Point<int> point) const
{
    const_cast<SelectionComponent*> (this)->make_cells();
    for (int i = 0; i < cell_count; ++i)
    {
        auto bounds = cells[(size_t) i]->getBounds();
        if (!sub_labels.empty())
            bounds = bounds.getUnion (sub_labels[(size_t) i]->getBounds());
        if (bounds.contains (point))
            return i + page_offset;
    }
    return -1;
}

//==============================================================================
void SelectionComponent::paint (juce::Graphics& g)
{
    // A grid painted on its own while hidden (a picture of it) shows its cells too: they are
    // painted after this, as children.
    make_cells();
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    g.drawRect (getLocalBounds(), 1);
}

void SelectionComponent::visibilityChanged()
{
    if (isVisible())
        make_cells();
}

void SelectionComponent::resized()
{
    // If the wanted size did not already settle the layout, the cells are fitted to the size the
    // component was given.
    if (!get_popup_size (max_width, max_height))
        layout_cells (true);
}

bool SelectionComponent::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == escape_key || key == juce::KeyPress::escapeKey)
    {
        // Posting the message lets the key handler finish before the listener runs, which matters
        // if the listener deletes the grid.
        postCommandMessage (cancel_message);
        return true;
    }
    return false;
}

void SelectionComponent::inputAttemptWhenModal()
{
    postCommandMessage (cancel_message);
}

void SelectionComponent::handleCommandMessage (int id)
{
    if (id == cancel_message && listener != nullptr)
        listener->selection_clicked (this, -1, {}, juce::ModifierKeys::getCurrentModifiers());
}

// A press inverts the cell under it and stores the result; a drag gives that same value to each
// cell it passes. Starting on a lit cell therefore clears a whole stroke, and starting on a dark
// one fills it. A grid without flags just moves its current index. The listener is told on each
// move over a cell.
void SelectionComponent::drag_select (juce::Point<int> position, bool press)
{
    if (!isEnabled() || (getParentComponent() != nullptr && !getParentComponent()->isEnabled()))
        return;

    make_cells();
    for (int i = 0; i < cell_count; ++i)
    {
        if (!cells[(size_t) i]->getBounds().contains (position))
            continue;
        const int k = i + page_offset;
        if (press)
            drag_value() = k < (int) flags.size() ? !flags[(size_t) k] : true;
        if (k < (int) flags.size())
            flags[(size_t) k] = drag_value();
        current_index = k;
        update_cells (true, false);
        return;
    }
}

void SelectionComponent::mouseDown (const juce::MouseEvent& e)
{
    if (click_through)
        drag_select (e.getPosition(), true);
}

void SelectionComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (click_through)
        drag_select (e.getPosition(), false);
}

// Takes a click on a cell: navigation first, then the selection, and last the click callback. The
// listener hears of a new selection before the callback runs.
void SelectionComponent::label_clicked (MyLabel* label, const juce::String& text, juce::ModifierKeys mods,
                                        bool double_click)
{
    auto finish = [&]
    {
        if (click_callback)
            click_callback (label, text, mods, double_click);
    };

    // The captions are compared too, because a click can arrive with the navigation cell's caption
    // as its text, and then leads to the first or last page.
    if (text.startsWith (previous_mark) || text.startsWith (next_mark) || text == first_caption || text == last_caption)
    {
        if (text.startsWith (previous_mark))
            show_page (page - 1);
        else if (text.startsWith (next_mark))
            show_page (page + 1);
        else if (text == first_caption)
            show_page (0);
        else
            show_page (page_count - 1);
        finish();
        return;
    }

    int p = -1;
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].get() == label)
            p = (int) i;
    // A label that is not one of the cells changes no selection, but the callback still gets the
    // click.
    if (p < 0)
    {
        finish();
        return;
    }

    const int k = p + page_offset;
    if (multi_select)
    {
        // Clicking an already selected list item leaves the selection as it is, so several items
        // stay selected under a right click, which is reported with its modifiers. The click
        // callback is not called here.
        if (list_style && k < (int) flags.size() && flags[(size_t) k])
        {
            if (mods.isRightButtonDown() && !quiet)
                notify_current (mods);
            return;
        }

        if (!list_style || mods.isCtrlDown())
        {
            current_index = k;
            if (k < (int) flags.size())
                flags[(size_t) k] = !flags[(size_t) k];
        }
        else if (mods.isShiftDown() && current_index >= 0)
        {
            // The range works in both directions: with item 6 current, a shift click on item 3
            // sets 3 to 6. Flags outside it stay, and the clicked item becomes the start of the
            // next range.
            const int lo = juce::jmin (current_index, k), hi = juce::jmax (current_index, k);
            for (int i = lo; i <= hi && i < (int) flags.size(); ++i)
                flags[(size_t) i] = true;
            current_index = k;
        }
        else
        {
            flags.assign ((size_t) items.size(), false);
            if (k < (int) flags.size())
                flags[(size_t) k] = true;
            current_index = k;
        }
        update_cells (true, false);
    }
    else if (options.toggle_off && k == current_index)
    {
        deselect();
    }
    else
    {
        current_index = k;
        update_cells (true, false);
    }
    finish();
}

// Handles the end of a press. A selectable grid keeps its selection and only reports the release,
// unless a long press has already fired. A grid that is not selectable drops its mark, so its
// cells act like push buttons, and deselect reports the release.
void SelectionComponent::label_changed (MyLabel*, const juce::String&, bool long_press_fired)
{
    if (quiet || listener == nullptr || options.selectable)
    {
        if (!long_press_fired && listener != nullptr)
            listener->selection_released (this, current_index, items[current_index]);
        return;
    }
    if (current_index >= 0)
        deselect();
}

bool SelectionComponent::isInterestedInDragSource (const SourceDetails& details)
{
    // Without a handler the grid refuses every drag, so the framework offers it no drops.
    return drop_handler != nullptr && drop_handler->is_interested (details);
}

void SelectionComponent::itemDropped (const SourceDetails& details)
{
    if (drop_handler != nullptr)
        drop_handler->dropped (details);
}
} // namespace qdk_gui
