#pragma once

#include "audio_app/UpdateDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qdk_gui
{
/** The one place where the browser shows a question box or a pop-up menu. Each caller builds what
    it shows and hands it here with the continuation that acts on the answer; tests replace these
    functions and answer themselves. Message thread only.
*/
struct BrowserDialogs
{
    /** Result 1 for the first button ("Ok"), 0 for the last ("Cancel") or a closed box. */
    using Ask = std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)>;
    using Show_Menu = std::function<void (const juce::PopupMenu&, std::function<void (int)>)>;

    static Ask& ask()
    {
        static Ask f = [] (const juce::MessageBoxOptions& o, std::function<void (int)> answer)
        { juce::AlertWindow::showAsync (o, std::move (answer)); };
        return f;
    }

    static Show_Menu& show_menu()
    {
        static Show_Menu f = [] (const juce::PopupMenu& m, std::function<void (int)> answer)
        {
            auto shown = m;
            shown.showMenuAsync (juce::PopupMenu::Options(), std::move (answer));
        };
        return f;
    }

    /** An Ok/Cancel question with the question icon. */
    static juce::MessageBoxOptions question (const juce::String& title, const juce::String& message)
    {
        return qdk_audio_app::question_box (title, message);
    }
};
} // namespace qdk_gui
