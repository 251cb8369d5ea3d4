#pragma once

#include "audio_app/AudioApp_Base.h"
#include "audio_app/AudioProcessorEditor_Base.h"
#include "audio_app/AudioProcessor_Base.h"
#include "platform/StandardFolders.h"
#include "support/TestFixtures.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace vx_test
{
/** The main bank's patch folder in the temporary home; when it exists, start-up writes no first
    patch files into it.
*/
inline juce::File patches_folder()
{
    return qdk_platform::StandardFolders::documents().getChildFile ("Quillmere/Voxarelle-Zorva/patches");
}

/** The edition's processor, made by the plug-in creation function inside a temporary home. The
    bank's "patches" folder is made first, so that start-up does not write the first set of patch
    files (a thousand files, slow under the sanitizers) unless a test asks for them.
*/
class ProcessorFixture : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        if (!write_first_patch_files)
            patches_folder().createDirectory();
        processor.reset (createPluginFilter());
    }

    void TearDown() override
    {
        processor.reset();
        TempHome::TearDown();
    }

    qdk_audio_app::AudioProcessor_Base& base()
    {
        return dynamic_cast<qdk_audio_app::AudioProcessor_Base&> (*processor);
    }
    qdk_audio_app::AudioApp_Base& app() { return *base().get_app(); }

    /** Closes an editor as a host does: the processor is told before the editor goes. */
    struct Editor_Closer
    {
        void operator() (qdk_audio_app::AudioProcessorEditor_Base* editor) const
        {
            if (editor == nullptr)
                return;
            editor->getAudioProcessor()->editorBeingDeleted (editor);
            delete editor;
        }
    };
    using Editor = std::unique_ptr<qdk_audio_app::AudioProcessorEditor_Base, Editor_Closer>;

    Editor make_editor()
    {
        return Editor (dynamic_cast<qdk_audio_app::AudioProcessorEditor_Base*> (processor->createEditorIfNeeded()));
    }

    bool write_first_patch_files = false;
    std::unique_ptr<juce::AudioProcessor> processor;
};

/** The processor as the standalone program makes it, so that its window is laid out as the
    program lays it out.
*/
class StandaloneProcessorFixture : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
        ProcessorFixture::SetUp();
    }

    void TearDown() override
    {
        ProcessorFixture::TearDown();
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    }

    /** Waits until the editor shows the main window (which attaches, lays itself out and runs its
        start-up command), then lets it settle; false when it did not come in time.
    */
    bool wait_for_main_window (Editor& editor)
    {
        const bool up = runUntil (
            [this, &editor]
            {
                auto* window = editor->get_main_gui();
                return window != nullptr && window != app().get_placeholder() && window->isVisible();
            },
            30000);
        runMessageLoopFor (200);
        return up;
    }
};

/** Whether the component and every parent up to top is visible, and top holds it. */
inline bool shown_within (const juce::Component& component, const juce::Component& top)
{
    for (auto* c = &component; c != nullptr && c != &top; c = c->getParentComponent())
        if (!c->isVisible())
            return false;

    return top.isParentOf (&component);
}
} // namespace vx_test
