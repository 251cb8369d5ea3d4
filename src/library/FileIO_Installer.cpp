#include "library/FileIO.h"

namespace qdk_midi
{
bool FileIO::installer_answer (int result, const juce::String& installer_path, bool standalone,
                               std::function<bool (const juce::File&)> verify, std::function<void()> quit)
{
    if (result == 0 || installer_path.isEmpty())
        return false;

    const juce::File installer (installer_path);

    if (!installer.existsAsFile())
        return false;

#if JUCE_WINDOWS
    // Only an installer that passed the caller's check is ever run; without a check nothing runs.
    if (verify && verify (installer) && installer.startAsProcess ({}))
    {
        if (standalone && quit)
            quit();

        return true;
    }

    return false;
#else
    // The update is a Windows installer: on any other system it is never run, only pointed at.
    juce::ignoreUnused (standalone, verify, quit);
    show_stacking_alert (installer_saved_title, "The installer was saved here:\n\n" + installer.getFullPathName());
    return false;
#endif
}
} // namespace qdk_midi
