#pragma once

namespace qdk_app
{
/** A patch collection as the application object hands it out; qdk_midi::Presets implements it.
    Its operations are the collection's own.
*/
class Presets_Interface
{
public:
    virtual ~Presets_Interface() = default;
};
} // namespace qdk_app
