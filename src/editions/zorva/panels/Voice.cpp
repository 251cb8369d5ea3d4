/*
 * Arranges the voice settings in columns and rearranges them when glide or the vibrato sync switch
 * changes. The constructor creates the controls, then subscribes to the two parameters. Each
 * callback stores its switch and calls resized(), which reads glide_on, vib_bpm and os2 to build
 * the columns afresh and set visibility. The destructor withdraws the subscriptions.
 */
#include "editions/zorva/panels/Voice.h"

#include "editions/zorva/panels/KeyedControl.h"
#include "params/RemovableCallbacks.h"

namespace qdk_vx::Zorva
{
namespace
{
/** The numbers of the voice panel's layout. */
struct Voice_Layout
{
    static constexpr float switch_column_grow = 0.6f;
    static constexpr float switch_column_min_width = 60.0f;
    static constexpr float column_a_right_margin = 2.0f;
    static constexpr float snap_max_height = 20.0f;
    static constexpr float snap_top_margin = 2.0f;
    static constexpr int mod_columns = 4;
};
} // namespace

Voice::Voice (qdk_gui::SynthMain_Interface& owner)
    : UIComponent_Section (owner, "/voice", "Voice", section, qdk_gui::auto_section_options_init())
{
    // The OS 2.0 count of 49 is 40 plus nine: /suspedal and /mod1 to /mod8, which resized() places
    // only there. The controls have to come before the watches below, because each watch that
    // finds its parameter ends by running resized().
    add_controls_here (os2 ? expected_controls_os2 : expected_controls);
    set_header_buttons ({"Mixer"}, false, {1.5f}, Edition_Header::buttons_stay_in_header(), false, -1);

    auto watch = [this] (const char* key, bool (Voice::*changed) (int))
    {
        if (auto* p = get_parameter (key))
        {
            // A copy of the callback may still run after the panel is gone.
            juce::Component::SafePointer<Voice> safe (this);
            const int handle = qdk_midi::removable_callbacks::add (
                *p, [safe, changed] (int value) { return safe == nullptr || (safe.getComponent()->*changed) (value); },
                false);
            // The weak liveness token is stored beside the raw pointer, so that the destructor can
            // tell whether the parameter still exists before using it.
            callbacks.push_back ({p, p->get_liveness(), handle});
            // The first state follows the patch: the current value, which is the default while
            // the parameter holds none.
            (this->*changed) (p->get_value());
        }
    };

    watch ("/glide", &Voice::glide_changed);
    watch ("/vibbpm", &Voice::vib_bpm_changed);
}

Voice::~Voice()
{
    // The parameters outlive the panel: their callbacks must not reach it once it is gone.
    for (const auto& c : callbacks)
        if (auto alive = c.alive.lock())
            qdk_midi::removable_callbacks::remove (*c.parameter, c.handle);
}

// Any nonzero value counts as on. Hiding controls would not be enough here: glide adds a pair
// column and, on OS 2.0, a cell in the second switch column.
bool Voice::glide_changed (int value)
{
    glide_on = value != 0;
    resized();
    return true;
}

bool Voice::vib_bpm_changed (int value)
{
    vib_bpm = value != 0;
    resized();
    return true;
}

// Builds the flex tree from scratch on each call: two narrow switch columns, then one column per
// pair of keys. There are four pair columns with glide off and five with it on; OS 2.0 adds four
// more, giving eight or nine.
void Voice::resized()
{
    using L = Voice_Layout;

    // A key without a control still takes its cell, so that the columns keep their shape.
    auto cell = [this] (const juce::String& key)
    {
        auto* c = keyed_control (*this, key);
        return c != nullptr ? juce::FlexItem (*c).withFlex (1.0f) : juce::FlexItem().withFlex (1.0f);
    };

    juce::FlexBox a, b;
    a.flexDirection = b.flexDirection = juce::FlexBox::Direction::column;

    for (auto* key : {"/poly", "/stmode", "/keylock", "/scale"})
        a.items.add (cell (key));

    if (os2)
    {
        a.items.add (cell ("/glide"));

        // With glide off the cell is left out, so the other five switches share the full height.
        // The branch below keeps the cell and only hides its control.
        if (glide_on)
            b.items.add (cell ("/glidelegato"));
        for (auto* key : {"/snap", "/warmmode", "/randphase", "/vibbpm", "/suspedal"})
            b.items.add (cell (key));
    }
    else
    {
        a.items.add (cell ("/snap").withMaxHeight (L::snap_max_height).withMargin ({L::snap_top_margin, 0, 0, 0}));

        for (auto* key : {"/glide", "/glidelegato", "/warmmode", "/randphase", "/vibbpm"})
            b.items.add (cell (key));
    }

    std::vector<std::pair<juce::String, juce::String>> pairs{
        {"/density", "/detune"}, {"/stwidth", "/analogfeel"}, {"/vibamount", "/vibrate"}};

    if (glide_on)
        pairs.emplace_back ("/glidetime", "/glidecurve");
    // Comes after the glide pair, so pitch bend moves from the fourth pair column to the fifth
    // when glide is on.
    pairs.emplace_back ("/pitchbend", juce::String());

    // /mod1 stands over /mod5, and so on up to /mod4 over /mod8.
    if (os2)
        for (int n = 1; n <= L::mod_columns; ++n)
            pairs.emplace_back ("/mod" + juce::String (n), "/mod" + juce::String (n + L::mod_columns));

    // Items keep references to the columns: all columns are made before the row takes them.
    std::vector<juce::FlexBox> columns (pairs.size());
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.items.add (juce::FlexItem (a)
                       .withFlex (L::switch_column_grow)
                       .withMinWidth (L::switch_column_min_width)
                       .withMargin ({0, L::column_a_right_margin, 0, 0}));
    row.items.add (juce::FlexItem (b).withFlex (L::switch_column_grow).withMinWidth (L::switch_column_min_width));

    for (size_t i = 0; i < pairs.size(); ++i)
    {
        auto& column = columns[i];
        column.flexDirection = juce::FlexBox::Direction::column;
        column.items.add (cell (pairs[i].first));
        // Pitch bend takes the upper half over an empty spacer.
        column.items.add (pairs[i].second.isEmpty() ? juce::FlexItem().withFlex (1.0f) : cell (pairs[i].second));
        row.items.add (juce::FlexItem (column).withFlex (1.0f));
    }

    const auto area = layout_header();
    if (!area.isEmpty())
        row.performLayout (area);

    // /vibratesync belongs to no column and gets its place only here, so this has to follow
    // performLayout(). The free rate keeps its cell even while hidden, which gives the copy its
    // bounds.
    auto* rate = keyed_control (*this, "/vibrate");
    auto* rate_sync = keyed_control (*this, "/vibratesync");

    if (rate != nullptr && rate_sync != nullptr)
        rate_sync->setBounds (rate->getBounds());

    auto show = [this] (const char* key, bool visible)
    {
        if (auto* c = keyed_control (*this, key))
            c->setVisible (visible);
    };

    show ("/vibrate", !vib_bpm);
    show ("/vibratesync", vib_bpm);
    // /glidetime and /glidecurve have no column while glide is off and would keep their last
    // bounds, so hiding is what takes them off the panel.
    for (auto* key : {"/glidelegato", "/glidetime", "/glidecurve"})
        show (key, glide_on);
}

void Voice::custom_button_pressed (int, bool state)
{
    ask_owner_to_show ("/voice", -1, state);
}
} // namespace qdk_vx::Zorva
