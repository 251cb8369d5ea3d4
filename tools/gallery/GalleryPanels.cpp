// The panel framework in the gallery: panels are built, bound to the edition's parameter set and
// painted into images, as the program would show them.

#include "GalleryPanels.h"
#include "GalleryEdition.h"

#include "app/ProcessFlags.h"
#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "gui/panels/ControlBuilder.h"
#include "gui/panels/Presets_UI.h"
#include "gui/panels/StatusBar.h"
#include "gui/panels/UIComponent_Paged.h"
#include "midi/MIDIProcessor.h"

#include <map>

namespace vx_gallery
{
juce::Image paint (juce::Component& c)
{
    // A component without a size still gets an image of one pixel. The image is cleared first, so
    // whatever the component leaves unpainted stays transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    // Paints directly into the image, so the component need not be on the screen. The true
    // argument makes JUCE ignore the component's own alpha level.
    c.paintEntireComponent (g, true);
    return image;
}

namespace
{
namespace Kind = qdk_midi::Control_Kind;

/** The size a built control of a kind takes in a section. */
juce::Point<int> size_of (int kind)
{
    // Kinds not listed here fall through to 110 x 30, so a new kind still gets a usable size. Each
    // width must stay well below the section's 1060 pixels, because the row layout does not shrink
    // controls.
    switch (kind)
    {
        case Kind::label_slider:
        case Kind::slider_refreshed_apart:
        case Kind::note_slider:
            return {80, 100};
        case Kind::label_slider_b:
            return {50, 130};
        case Kind::label_slider_c:
        case Kind::list_kind6:
            return {170, 60};
        case Kind::list:
            return {130, 50};
        case Kind::button:
            return {90, 30};
        case Kind::radio:
            return {220, 50};
        default:
            return {110, 30};
    }
}

Panel_Section built_controls (Edition_Set& edition)
{
    Panel_Section section{"Panels: built controls", {}};

    // The first parameter of each kind the edition's table has that a section would show: it has a
    // name for its caption, and the kinds that offer choices have names to choose from.
    const auto showable = [] (const qdk_midi::Parameter& p)
    {
        const bool choices = p.kind == Kind::list || p.kind == Kind::slider_refreshed_apart ||
                             p.kind == Kind::list_kind6 || p.kind == Kind::radio;
        return !p.midi.remote && p.names.title.trim().isNotEmpty() && (!choices || !p.value_names.isEmpty());
    };
    // Keyed by kind, so the controls appear in ascending order of kind rather than in table order.
    // The count check in the loop keeps the first match of each kind.
    std::map<int, qdk_midi::Parameter*> by_kind;
    for (int i = 0; i < edition.set.size(); ++i)
        if (auto* p = edition.set.get_param (i); p != nullptr && showable (*p) && by_kind.count (p->kind) == 0)
            by_kind[p->kind] = p;

    for (const bool touch : {false, true})
    {
        // The flag is set before the panel is created, so the controls are built for the layout
        // they are painted in.
        qdk_app::layout_tablet = touch;
        qdk_gui::UIComponent_Controls panel ("Section");
        panel.set_interfaces (nullptr, &edition.engine);

        juce::Array<qdk_midi::Parameter*> list;
        for (auto& [kind, p] : by_kind)
        {
            // This changes the edition's own parameters, so it stays set for the second pass and
            // beyond.
            p->panel_flag_f = true; // captions on, as the section panels show them
            list.add (p);
        }

        panel.build_controls (list, false, false);

        int x = 8, y = 8, row_height = 0;
        const int width = 1060;
        // controls runs parallel to list: entry i was built for list[i]. An entry may be null, and
        // it is skipped without taking up room.
        for (int i = 0; i < panel.controls.size(); ++i)
        {
            auto* c = panel.controls[i];
            if (c == nullptr)
                continue;
            const auto size = size_of (list[i]->kind);
            // Starts a new row when the control would pass the right edge. At x = 900 a control
            // 170 wide would end at 1070, beyond 1060, so it moves to x = 8 below the tallest
            // control of the row just finished.
            if (x + size.x > width)
            {
                x = 8;
                y += row_height + 8;
                row_height = 0;
            }
            c->setBounds (x, y, size.x, size.y);
            c->setVisible (true);
            x += size.x + 10;
            row_height = juce::jmax (row_height, size.y);
        }
        // The height is known only after the last row is placed, so the panel is sized after its
        // controls.
        panel.setSize (width, y + row_height + 8);

        // Values away from the defaults, so each control shows a state.
        for (auto* p : list)
            if (p->control != nullptr)
                if (auto* ci = dynamic_cast<qdk_midi::Parameter::Control_Interface*> (p->control))
                    ci->set_value (juce::jmin ((int) p->midi.max, p->midi.min + (p->midi.max - p->midi.min) * 2 / 3),
                                   false);

        juce::StringArray kinds;
        for (auto* p : list)
            kinds.add (juce::String (p->kind) + " " + p->names.title);
        section.tiles.push_back (
            {(touch ? "tablet layout: " : "desktop: ") + kinds.joinIntoString (", "), paint (panel)});
        // Reset within the loop, so the flag is also off when the section is done.
        qdk_app::layout_tablet = false;
    }

    return section;
}

// The smallest panel that can show paging: its only content is a label naming the current page.
struct Gallery_Paged : qdk_gui::UIComponent_Paged
{
    Gallery_Paged()
        : UIComponent_Paged ("Paged")
    {
        addAndMakeVisible (page_label);
        page_label.setJustificationType (juce::Justification::centred);
        page_label.setColour (juce::Label::textColourId, juce::Colours::white);
        // By now page_label exists and the object is a Gallery_Paged, so a call to show_page
        // reaches the version below.
        set_page_count (4);
        show_page (0);
    }

    void show_page (int page) override
    {
        // Pages count from zero inside and from one in the text: page 2 reads "Page 3".
        page_label.setText ("Page " + juce::String (page + 1), juce::dontSendNotification);
    }

    void resized() override
    {
        // The buttons fill y = 4 to 30 and the label starts at 34. At a height of 120 the label is
        // 82 high and ends 4 pixels above the bottom edge.
        layout_page_buttons ({4, 4, getWidth() - 8, 26});
        page_label.setBounds (4, 34, getWidth() - 8, getHeight() - 38);
    }

    juce::Label page_label;
};

Panel_Section paged_and_status()
{
    Panel_Section section{"Panels: paged panel and status bar", {}};

    Gallery_Paged paged;
    paged.setSize (360, 120);
    section.tiles.push_back ({"paged panel, page 1", paint (paged)});
    // The synchronous notification turns the page before the next tile is painted.
    paged.page_buttons[2]->setToggleState (true, juce::sendNotificationSync);
    section.tiles.push_back ({"paged panel, page 3 chosen", paint (paged)});

    // Declared before the status bar, which is given its address, so that it is destroyed after
    // it.
    qdk_gui::Presets_UI patch_bar;
    qdk_gui::StatusBar bar (nullptr, &patch_bar);
    // The name row ends at 520 and the notice starts at 530, which leaves a gap of 10 pixels
    // between them.
    bar.name_row_x = 0;
    bar.name_row_width = 520;
    bar.notice_x = 530;
    bar.setSize (1060, 28);
    bar.set_title ("2.0.4");
    bar.set_categories ({"Bass", "Lead", "Pad"});
    bar.set_genres ({"Ambient", "Techno"});
    bar.name_label.setText ("Warm Pad", juce::dontSendNotification);
    bar.set_rating (3);
    bar.status_text = "Connected: ZORVASYNTH KB";
    bar.set_version_text();
    bar.resized();
    section.tiles.push_back ({"status bar, status text", paint (bar)});

    bar.upgrade_version = "2.1.0";
    // Called by hand, so the new version is taken up before painting without waiting for the
    // message loop to run the timer.
    bar.timerCallback();
    section.tiles.push_back ({"status bar, upgrade notice", paint (bar)});
    return section;
}

Panel_Section colour_picker (Edition_Set& edition)
{
    Panel_Section section{"Panels: colour picker", {}};
    qdk_gui::UIComponent_Base panel ("Picker");
    panel.set_interfaces (nullptr, &edition.engine);
    // Filled in by build_colour_picker through a reference. The content takes its size from it, as
    // paint would otherwise make an image of a single pixel.
    juce::Rectangle<int> area;
    auto content = panel.build_colour_picker (juce::Colour (0xffcf4a20), area);
    content.selector->setSize (area.getWidth(), area.getHeight());
    section.tiles.push_back ({"call-out content, 500 x 350 (call-out 800 x 560)", paint (*content.selector)});
    return section;
}
} // namespace

std::vector<Panel_Section> panel_sections()
{
    // The built controls and the colour picker share this edition, so values and caption flags set
    // by the first are still in place for the second.
    Edition_Set edition;
    std::vector<Panel_Section> sections;
    sections.push_back (built_controls (edition));
    sections.push_back (paged_and_status());
    sections.push_back (colour_picker (edition));
    return sections;
}
} // namespace vx_gallery
