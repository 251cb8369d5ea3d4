#pragma once

#include "gui/controls/MyLabel.h"
#include "gui/controls/MyTextButton.h"
#include "gui/panels/UIComponent_Base.h"

namespace qdk_gui
{
/** The browser database's scan folders, one row each with its patch count, and the buttons that
    add a folder ("+") and start a scan ("Scan"). It holds no data of its own: the owner rebuilds
    the rows from the database after every change. Message thread only.
*/
class PathList : public UIComponent_Base, public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void scan_paths() = 0;
        virtual void path_added (const juce::String& folder) = 0;
        virtual void path_removed (int index) = 0;
    };

    class Row : public juce::Component, public juce::Button::Listener
    {
    public:
        Row (PathList& owner, int id);
        void buttonClicked (juce::Button*) override;
        void resized() override;

        PathList& owner;
        MyTextButton remove_button{"X"};
        MyLabel name{"Name"};
        MyLabel count{"Count"};
        int id = 0;
    };

    class Rows : public juce::Component
    {
    public:
        explicit Rows (PathList& owner_in)
            : juce::Component ("PathListRows")
            , owner (owner_in)
        {
        }
        void resized() override;

        PathList& owner;
        juce::OwnedArray<Row> rows;
    };

    static constexpr int row_height = 20;
    static constexpr auto chooser_title = "Select folder to search";

    PathList();
    ~PathList() override;

    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }

    /** Rebuilds the rows: one per folder, with its count when counts are known. */
    void set_rows (const juce::StringArray& folders, const std::vector<int>& counts);

    void buttonClicked (juce::Button* button) override;
    void resized() override;

    /** What the folder chooser's answer does: a chosen folder goes to every listener. */
    void folder_chosen (const juce::File& folder);

    juce::ListenerList<Listener> listeners;
    MyTextButton add_button{"+"}, scan_button{"Scan"};
    Rows rows{*this};
    juce::Viewport viewport{"ViewPort"};

private:
    void size_rows();
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PathList)
};
} // namespace qdk_gui
