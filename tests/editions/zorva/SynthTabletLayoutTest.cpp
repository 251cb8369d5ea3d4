#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/panels/SynthMain.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/MyCombo.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "gui/panels/UIComponent_Section.h"

#include <gtest/gtest.h>

#include <set>

// The synth page on a tablet: every page of the tablet's five shows its panels large enough to
// read. Captions keep a readable size and the selectors show their whole text.

namespace
{
using qdk_vx::Zorva::SynthMain;

/** What reads badly on the page: captions drawn small or cut, selector texts cut, knobs too
    small for a finger, and controls that run into their panel's margin or past its edge.
*/
struct Reading
{
    juce::StringArray small, cut, small_knobs, headers, overrun;
};

/** The smallest knob a finger turns. */
constexpr int finger_knob = 30;

void walk_visible (juce::Component& root, const std::function<void (juce::Component&)>& visit)
{
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if (!c.isVisible() || c.getBounds().isEmpty())
            return;
        visit (c);
        for (auto* child : c.getChildren())
            walk (*child);
    };
    for (auto* child : root.getChildren()) // the page itself is never shown in a test
        walk (*child);
}

/** The title of the section panel the component sits in. */
juce::String where (juce::Component& c)
{
    auto* p = c.getParentComponent();
    while (p != nullptr && dynamic_cast<qdk_gui::UIComponent_Section*> (p) == nullptr)
        p = p->getParentComponent();
    return p != nullptr ? p->getName() : juce::String();
}

/** Whether the text shows whole in the label's text area at the label's font. */
bool reads_whole (juce::Label& label, const juce::String& text)
{
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    return label.getFont().getStringWidthFloat (text) <= (float) area.getWidth() + 0.5f;
}

/** The margin a panel keeps free of controls along its edges. */
constexpr int panel_margin = 3;

Reading read_page (SynthMain& page, float smallest)
{
    Reading r;
    walk_visible (
        page,
        [&] (juce::Component& c)
        {
            if (auto* section = dynamic_cast<qdk_gui::UIComponent_Section*> (&c))
                for (auto* control : section->controls)
                    if (control->isVisible() && !control->getBounds().isEmpty() &&
                        !section->getLocalBounds().reduced (panel_margin).contains (control->getBounds()))
                        r.overrun.add (section->getName() + ":" + control->getName() + " " +
                                       control->getBounds().toString());
            // A section's header: its title (or the short form it has for a narrow place) reads
            // whole at a readable size, its buttons lie whole inside the section, and nothing in
            // the header covers anything else there.
            // (A vertical header turns its title along the panel's edge.)
            if (auto* section = dynamic_cast<qdk_gui::UIComponent_Section*> (&c);
                section != nullptr && section->has_header && !section->vertical_header)
            {
                auto& title = section->title_label;
                const auto seen = section->getName() + ":" + title.getText() + "@" +
                                  juce::String (title.getFont().getHeight()) + " " + title.getBounds().toString();
                if (title.getText().isNotEmpty() &&
                    (!title.isVisible() || title.getFont().getHeight() < smallest ||
                     (!reads_whole (title, title.getText()) && (title.name.isEmpty() || !reads_whole (title, title.name)))))
                    r.headers.add (seen);
                // Where the title's text is drawn: the short form where the whole one does not fit.
                const auto text_area = title.getBorderSize().subtractedFrom (title.getBounds());
                const auto& drawn = reads_whole (title, title.getText()) || title.name.isEmpty() ? title.getText()
                                                                                                 : title.name;
                const int text_width = juce::roundToInt (title.getFont().getStringWidthFloat (drawn));
                const auto text = title.getJustificationType().appliedToRectangle (
                    juce::Rectangle<int> (juce::jmin (text_width, text_area.getWidth()), 1), text_area);
                std::vector<juce::Rectangle<int>> taken{text};
                juce::StringArray names{"title"};
                for (auto* b : std::initializer_list<juce::Component*>{&section->ab_compare_button, &section->opt_button})
                    if (b->isVisible() && !b->getBounds().isEmpty())
                        taken.push_back (b->getBounds()), names.add (b->getName());
                for (auto* b : section->custom_buttons)
                    if (b->isVisible() && !b->getBounds().isEmpty())
                        taken.push_back (b->getBounds()), names.add (b->getButtonText());
                for (size_t i = 0; i < taken.size(); ++i)
                {
                    if (i > 0 && !section->getLocalBounds().contains (taken[i]))
                        r.headers.add (section->getName() + ": " + names[(int) i] + " outside");
                    for (size_t j = i + 1; j < taken.size(); ++j)
                        if (taken[i].intersects (taken[j]))
                            r.headers.add (section->getName() + ": " + names[(int) i] + " over " + names[(int) j]);
                }
            }
            if (auto* lc = dynamic_cast<qdk_gui::LabeledControl*> (&c))
            {
                auto& caption = lc->caption;
                const auto text = caption.getText();
                if (caption.isVisible() && !caption.getBounds().isEmpty() && text.isNotEmpty())
                {
                    const auto seen = where (c) + ":" + text + "@" + juce::String (caption.getFont().getHeight()) +
                                      " " + caption.getBounds().toString();
                    if (caption.getFont().getHeight() < smallest)
                        r.small.add (seen);
                    // On a touch layout the short name stands in for a text too wide.
                    if (!reads_whole (caption, text) &&
                        (caption.name.isEmpty() || !reads_whole (caption, caption.name)))
                        r.cut.add (seen);
                }
            }
            if (auto* knob = dynamic_cast<qdk_gui::Labelled_Slider_Base*> (&c))
                if (const auto b = knob->get_control()->getBounds();
                    knob->get_slider()->isRotary() && juce::jmin (b.getWidth(), b.getHeight()) < finger_knob)
                    r.small_knobs.add (where (c) + ":" + knob->caption.getText() + " " + b.toString());
            // A selector's own caption above its box (the LFO's "Wave", "Trig Sync", ...).
            if (auto* combo = dynamic_cast<qdk_gui::MyCombo*> (&c))
                if (auto* name = combo->has_name_label() ? combo->name_label.get() : nullptr;
                    name != nullptr && name->isVisible() && !name->getBounds().isEmpty() && name->getText().isNotEmpty() &&
                    name->getFont().getHeight() < smallest)
                    r.small.add (where (c) + ":" + name->getText() + "@" + juce::String (name->getFont().getHeight()));
            if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
                for (auto* child : box->getChildren())
                    if (auto* label = dynamic_cast<juce::Label*> (child))
                        if (label->isVisible() && label->getText().isNotEmpty() &&
                            !reads_whole (*label, label->getText()))
                            r.cut.add (where (c) + ":" + label->getText() + " in " + juce::String (label->getWidth()));
        });
    return r;
}

class TabletPage : public vx_test::Edition_Panel_Test
{
protected:
    // Combos place their text where the program's look-and-feel says.
    void SetUp() override
    {
        Edition_Panel_Test::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&laf);
    }
    void TearDown() override
    {
        Edition_Panel_Test::TearDown();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    qdk_gui::VoxarelleLookAndFeel laf;
    vx_test::Fake_Window window;
};

/** The page's size in a 1024 x 768 tablet window, below the status bar and the selectors. */
constexpr int page_width = 1024, page_height = 640;
/** The smallest caption that reads at arm's length on a tablet. */
constexpr float readable_caption = 12.0f;

// The pages of the tablet, and the phone's, read at arm's length: on every page the panels draw
// no caption under a readable size, cut none (a short name that fits stands in for a long one),
// show every selector's whole text (the crowded grid drew "Ro..." for "Rotary", the ribbon's mode
// box a lone ".", filter 2's type box "LP-BP-H..."), keep their knobs finger-sized (filter 1's
// stacked knobs were 29 px) and keep their controls inside their margins (the ring-noise panel's
// third selector ran past the row's bottom edge). The envelope shows its trigger choices whole
// ("Su..." for "Sus On"); each header's title reads whole ("Mutant 1" did not between its instance
// buttons). The panels in the mixer's place keep a single header band, with no empty band under
// their buttons.
TEST_F (TabletPage, EffectAndMixerTextsReadWhole)
{
    const juce::StringArray effects{"Pre FX", "Delay", "Reverb", "Post FX"},
        main_panels{"Pre FX", "Delay", "Reverb", "Post FX", "Mixer", "Env 1", "LFO 1", "Mutant 1", "Ring Noise",
                    "Filter 1", "Amp"},
        default_panels{"Pre FX", "Delay",    "Reverb",     "Post FX",  "Mixer", "Env 1",
                       "LFO 1",  "Mutant 1", "Ring Noise", "Filter 1", "Amp",   "Osc 1"},
        effects_ribbon_system{"Pre FX", "Delay", "Reverb", "Post FX", "Ribbon", "System"},
        filters{"Filter 1", "Filter 2"}, filter_2{"Filter 2"}, envelopes{"Env 1", "Env 2", "Env 3", "Env 4", "Env 5"};
    struct Case
    {
        bool phone;
        int page, width, height;
        const char* prefix;              // a header button pressed first ("/mixer" 2 is "Ribbon/System"), or null
        int index;                       // its index ("Ex" of the filters is 2, of the envelopes 5)
        const juce::StringArray& panels; // read at a readable size, whole, with finger-sized knobs
        const juce::StringArray& headers; // the title reads, the header's buttons lie whole, none over another
    };
    for (const auto& c :
         {Case{false, SynthMain::page_default, page_width, page_height, nullptr, 0, default_panels, default_panels},
          Case{false, SynthMain::page_default, page_width, page_height, "/mixer", 2, effects_ribbon_system,
               effects_ribbon_system},
          Case{false, SynthMain::page_default, page_width, page_height, "/filter", 2, filters, filters},
          Case{false, SynthMain::page_default, page_width, page_height, "/filter", 1, filter_2, filter_2},
          Case{false, SynthMain::page_osc, page_width, page_height, nullptr, 0, effects, effects},
          Case{false, SynthMain::page_env_lfo, page_width, page_height, nullptr, 0, main_panels, main_panels},
          Case{false, SynthMain::page_env_lfo, page_width, page_height, "/env", 5, envelopes, envelopes},
          Case{false, SynthMain::page_env_lfo, page_width, page_height, "/filter", 2, filters, filters},
          Case{false, SynthMain::page_fx, page_width, page_height, nullptr, 0, effects, effects},
          Case{false, SynthMain::page_misc, page_width, page_height, nullptr, 0, effects, effects},
          Case{true, SynthMain::page_default, 420, 760, nullptr, 0, effects, effects}})
    {
        SCOPED_TRACE (juce::String (c.phone ? "phone " : "tablet ") + juce::String (c.page) + " " +
                      (c.prefix != nullptr ? c.prefix : "") + " " + juce::String (c.index));
        vx_test::Scoped_Layout layout (!c.phone, c.phone);
        SynthMain p (&z->app, &window);
        p.setSize (c.width, c.height);
        ASSERT_TRUE (fetch_random_patch());
        p.set_page (c.page);
        if (c.prefix != nullptr)
            p.show_section (c.prefix, c.index, true);

        const auto r = read_page (p, readable_caption);
        auto in_panels = [] (const juce::StringArray& found, const juce::StringArray& panels)
        {
            juce::StringArray mine;
            for (const auto& f : found)
                if (panels.contains (f.upToFirstOccurrenceOf (":", false, false)))
                    mine.add (f);
            return mine.joinIntoString (", ").toStdString();
        };
        EXPECT_EQ (in_panels (r.small, c.panels), "");
        EXPECT_EQ (in_panels (r.cut, c.panels), "");
        EXPECT_EQ (in_panels (r.small_knobs, c.panels), "");
        EXPECT_EQ (in_panels (r.headers, c.headers), "");
        EXPECT_EQ (in_panels (r.overrun, c.panels), "");

        int shown = 0; // the panels are there to be read
        for (auto* s : p.sections)
            shown += c.panels.contains (s->getName()) && s->isVisible() ? 1 : 0;
        EXPECT_EQ (shown, c.panels.size());

        // An envelope's row of stages, and the row of curves under it, read at one size: captions
        // fitted one by one came out at 12 and 16 px side by side.
        for (auto& env : p.envs)
            for (const auto& row : {juce::StringArray{"/delay", "/attack", "/hold", "/decay", "/sustain", "/release"},
                                    juce::StringArray{"/quantize", "/attackcurve", "/decaycurve", "/relcurve"}})
            {
                std::set<float> sizes;
                for (const auto& key : row)
                    if (auto* lc = env != nullptr && env->isVisible() ? dynamic_cast<qdk_gui::LabeledControl*> (
                                                                             env->control_for (key))
                                                                       : nullptr;
                        lc != nullptr && lc->isVisible() && !lc->caption.getBounds().isEmpty())
                        sizes.insert (lc->caption.getFont().getHeight());
                EXPECT_LE (sizes.size(), 1u) << env->getName() << " " << row[0];
            }

        for (auto* s : {(qdk_gui::UIComponent_Section*) p.mixer.get(), (qdk_gui::UIComponent_Section*) p.arp.get(),
                        (qdk_gui::UIComponent_Section*) p.voice.get(), (qdk_gui::UIComponent_Section*) p.ribbon.get()})
            EXPECT_EQ (s->header_band (true), s->header_band (false)) << s->getName();
    }
}

// Each page gives the room of the panels it hides to those it shows: the shown panels cover the
// page, with no band left empty.
TEST_F (TabletPage, EveryPageFillsItsRoom)
{
    vx_test::Scoped_Layout layout (true, false);
    SynthMain p (&z->app, &window);
    p.setSize (page_width, page_height);

    struct Case
    {
        int page;
        const char* prefix; // a header button pressed first, or null
        int index;
    };
    std::array<int, 2> effects_height{}; // on "Osc": one oscillator, all three
    for (const auto& c : {Case{SynthMain::page_default, nullptr, 0}, Case{SynthMain::page_default, "/filter", 2},
                          Case{SynthMain::page_osc, nullptr, 0}, Case{SynthMain::page_osc, "/osc", 3},
                          Case{SynthMain::page_env_lfo, nullptr, 0}, Case{SynthMain::page_env_lfo, "/mutant", 4},
                          Case{SynthMain::page_env_lfo, "/env", 5}, Case{SynthMain::page_fx, nullptr, 0},
                          Case{SynthMain::page_misc, nullptr, 0}})
    {
        SCOPED_TRACE (juce::String (c.page) + " " + (c.prefix != nullptr ? c.prefix : ""));
        if (c.prefix != nullptr)
            p.show_section (c.prefix, c.index, true);
        p.set_page (c.page);

        juce::RectangleList<int> covered;
        for (auto* s : p.sections)
            if (s->isVisible())
                covered.add (s->getBounds().expanded (SynthMain::panel_gap, SynthMain::panel_gap));
        covered.clipTo (p.getLocalBounds());
        juce::int64 area = 0;
        for (const auto& r : covered)
            area += (juce::int64) r.getWidth() * r.getHeight();
        EXPECT_EQ (area, (juce::int64) page_width * page_height) << covered.getBounds().toString();

        // Shown panels never overlap.
        for (auto* a : p.sections)
            for (auto* b : p.sections)
                if (a < b && a->isVisible() && b->isVisible())
                    EXPECT_FALSE (a->getBounds().intersects (b->getBounds())) << a->getName() << " " << b->getName();

        if (c.page == SynthMain::page_osc)
            effects_height[c.prefix != nullptr ? 1 : 0] = p.pre_fx->getHeight();

        if (c.prefix != nullptr) // any header button of an expanded group closes it
            p.show_section (c.prefix, 0, true);
    }
    // One oscillator alone leaves the effects more of the "Osc" page than three side by side,
    // rather than an empty band under its knobs.
    EXPECT_GT (effects_height[0], effects_height[1]);
}
} // namespace
