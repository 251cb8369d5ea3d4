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
} // namespace vx_test
