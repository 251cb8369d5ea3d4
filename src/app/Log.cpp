#include "app/Log.h"
#include "platform/StandardFolders.h"

#include <mutex>

namespace qdk_app
{
juce::String format_log_line (const LogTime& time, const juce::String& text)
{
    return juce::String (time.hours) + ":" + juce::String (time.minutes).paddedLeft ('0', 2) + ":" +
           juce::String (time.seconds).paddedLeft ('0', 2) + "." + juce::String::formatted ("%03d", time.milliseconds) +
           " " + text + "\n";
}

juce::File Log::default_file()
{
    return qdk_platform::StandardFolders::makerFolder().getChildFile ("voxarelle.txt");
}

LogTime Log::local_time()
{
    const auto now = juce::Time::getCurrentTime();
    return {now.getHours(), now.getMinutes(), now.getSeconds(), now.getMilliseconds()};
}

Log::Log (juce::File file_, Clock clock_)
    : file (std::move (file_))
    , clock (std::move (clock_))
{
}

bool Log::write (const juce::String& text, bool clear_first) const
{
    // One lock for the whole process: every instance writes the same file.
    static std::mutex write_lock;
    const std::lock_guard<std::mutex> lock (write_lock);

    if (clear_first)
        file.deleteFile();

    if (!file.getParentDirectory().createDirectory().wasOk())
        return false;

    // Unbuffered: the line goes out in one checked write, without a sync to disk per line.
    juce::FileOutputStream out (file, 0);

    if (out.failedToOpen())
        return false;

    const auto line = format_log_line (clock ? clock() : local_time(), text);
    const auto utf8 = line.toUTF8();
    return out.write (utf8.getAddress(), utf8.sizeInBytes() - 1);
}
} // namespace qdk_app
