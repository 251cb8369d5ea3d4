/*
 * Builds a dialog on the JUCE alert window by adding each field through the base class, fetching
 * it back by name and recolouring it. Callers add their fields first and then call
 * place_and_focus(), because the placement uses the window's current size and the focus step uses
 * the field remembered in focus_editor.
 */
#include "gui/controls/VoxarelleDynamicAlertWindow.h"

#include "app/ProcessFlags.h"

namespace qdk_app
{
VoxarelleDynamicAlertWindow::VoxarelleDynamicAlertWindow (const juce::String& title, const juce::String& message)
    : juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, nullptr)
{
}

VoxarelleDynamicAlertWindow::~VoxarelleDynamicAlertWindow() = default;

juce::TextEditor* VoxarelleDynamicAlertWindow::add_styled_text_editor (const juce::String& name,
                                                                       const juce::String& text, int max_length,
                                                                       int font_height, bool focus)
{
    addTextEditor (name, {}, {});
    auto* editor = getTextEditor (name);
    if (editor == nullptr)
        return nullptr;

    // Font and text colour come before the text because a JUCE editor applies them to text added
    // afterwards.
    if (font_height != -1)
        editor->setFont (juce::Font ((float) font_height));
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (field_background));
    editor->setColour (juce::TextEditor::textColourId, juce::Colour (field_text));
    editor->setColour (juce::TextEditor::highlightColourId, juce::Colour (field_text));
    editor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (field_background));
    editor->setColour (juce::CaretComponent::caretColourId, juce::Colour (field_text));
    if (max_length != -1)
        editor->setInputRestrictions (max_length, {});
    if (text.isNotEmpty())
    {
        // The false keeps the initial text from sending a change message to listeners.
        editor->setText (text, false);
        editor->setCaretPosition (text.length()); // characters, not bytes
    }
    // A later call with focus set replaces this choice; the alert window still owns the editor.
    if (focus)
        focus_editor = editor;
    return editor;
}

void VoxarelleDynamicAlertWindow::add_styled_combo_box (const juce::String& name, const juce::StringArray& items,
                                                        const juce::String& label)
{
    addComboBox (name, items, label);
    if (auto* combo = getComboBoxComponent (name))
        combo->setColour (combo_button_colour_id, juce::Colour (combo_button_colour));
}

VoxarelleDynamicAlertWindow::Placement VoxarelleDynamicAlertWindow::placement (juce::Rectangle<int> area, int w, int h,
                                                                               bool tablet)
{
    Placement p;
    p.x = area.getX() + area.getWidth() / 2 - w / 2;
    p.centred_y = area.getY() + area.getHeight() / 2 - h / 2;
    // The smaller raise applies once centred_y is 60 or less. In an area 1040 high starting at 0,
    // a height of 200 gives 420, raised to 360; a height of 1000 gives 20, then -10, which the
    // clamp below returns to 0.
    p.y = p.centred_y - near_top_limit > near_top_limit ? p.centred_y - raise : p.centred_y - raise_near_top;
    if (tablet)
        p.y = tablet_top;
    // A short user area would otherwise put the title bar above the screen, out of reach.
    p.y = juce::jmax (area.getY(), juce::jmin (p.y, area.getBottom() - h));
    return p;
}

void VoxarelleDynamicAlertWindow::place_and_focus()
{
    // Without a main display the window stays where the framework put it.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        const auto p = placement (display->userArea, getWidth(), getHeight(), layout_tablet);
        setTopLeftPosition (p.x, p.y);
    }
    setEscapeKeyCancels (true);
    // JUCE sorts components without an explicit order last, so 1 puts this field first.
    if (focus_editor != nullptr)
        focus_editor->setExplicitFocusOrder (1);
}
} // namespace qdk_app
