#pragma once

namespace qdk_app
{
class Preset_Interface;

/** A patch collection as the application object and the background loader see it;
    qdk_midi::Presets implements it.
*/
class Presets_Interface
{
public:
    virtual ~Presets_Interface() = default;

    /** The number of attached patches. Any thread. */
    virtual int get_count() const = 0;

    /** The patch at index, or null outside the attached list. make_current makes the index the
        current one; load reads the patch's own file the first time it is asked for; report shows
        an alert for a patch file that cannot be opened or is damaged. Any thread: the background
        loader walks the collection with it while the message thread uses it.
    */
    virtual Preset_Interface* get (int index, bool make_current, bool load, bool report) = 0;
};
} // namespace qdk_app
