#include "gui/browser/Favourites.h"

#include "app/AudioApp_Interface.h"
#include "app/Preset_Interface.h"
#include "app/Presets_Interface.h"

namespace qdk_gui
{
namespace
{
constexpr int columns = 2;
constexpr int row_height = 32;
constexpr int gap = 4;
} // namespace

Favourites::Favourites()
    : UIComponent_Base ("Favourites")
{
}

juce::StringArray Favourites::read_names()
{
    juce::StringArray names;
    auto* list = get_app() != nullptr ? app->get_favourites() : nullptr;

    for (int i = 0; list != nullptr && i < list->get_count(); ++i)
        if (auto* preset = list->get (i, false, true, false))
            names.add (preset->get_name (false, false));
        else
            names.add ({});

    return names;
}

void Favourites::ui_post_create()
{
    const auto names = read_names();
    buttons.clear();

    for (int i = 0; i < names.size(); ++i)
    {
        auto button = std::make_unique<MyTextButton> ("Favourite " + juce::String (i + 1));
        button->onClick = [this, i] { recall (i, false); };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }

    refresh_names();
    resized();
}

void Favourites::refresh_names()
{
    const auto names = read_names();

    for (int i = 0; i < (int) buttons.size(); ++i)
        buttons[(size_t) i]->setButtonText (juce::String (i + 1) + ": " + names[i]);
}

void Favourites::store (int index, bool plugin)
{
    listeners.call ([=] (Listener& l) { l.store_favourite (index, plugin); });
    refresh_names();
}

void Favourites::clear (int index, bool plugin)
{
    listeners.call ([=] (Listener& l) { l.clear_favourite (index, plugin); });
    refresh_names();
}

void Favourites::recall (int index, bool plugin)
{
    listeners.call ([=] (Listener& l) { l.recall_favourite (index, plugin); });
}

void Favourites::resized()
{
    const int w = (getWidth() - gap * (columns + 1)) / columns;

    for (int i = 0; i < (int) buttons.size(); ++i)
        buttons[(size_t) i]->setBounds (gap + (i % columns) * (w + gap), gap + (i / columns) * (row_height + gap), w,
                                        row_height);
}
} // namespace qdk_gui
