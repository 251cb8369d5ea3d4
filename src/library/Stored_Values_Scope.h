#pragma once

#include <juce_core/juce_core.h>

namespace qdk_app
{
class Xml_View;
}

namespace qdk_midi
{
/** While one lives on a thread, a patch read there takes the stored values of one "Parameters"
    element from a view of the document it was copied from, instead of from the element's own
    attributes: the copy is made without them (qdk_app::to_xml_element).

    A patch names several hundred values, and a bank load reads a thousand patches; reading them
    from the document saves a pair of strings per value, made on the reading threads and freed on
    the loader's. The element and the view must outlive the scope.
*/
class Stored_Values_Scope
{
public:
    Stored_Values_Scope (const juce::XmlElement& bare_element, const qdk_app::Xml_View& values) noexcept;
    ~Stored_Values_Scope();

    /** The view holding the element's values on the calling thread, or null. */
    static const qdk_app::Xml_View* find (const juce::XmlElement& element) noexcept;

private:
    const juce::XmlElement& element;
    const qdk_app::Xml_View& values;
    const Stored_Values_Scope* outer = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Stored_Values_Scope)
};
} // namespace qdk_midi
