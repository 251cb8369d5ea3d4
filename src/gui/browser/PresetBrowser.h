#pragma once

#include "gui/panels/UIComponent_Base.h"

namespace qdk_gui
{
/** The patch browser as the side panel holds it: so far only whether it is the view shown, so
    that it can stop its work while hidden.
*/
class PresetBrowser : public UIComponent_Base
{
public:
    PresetBrowser()
        : UIComponent_Base ("Browser")
    {
    }

    void ui_post_create() override { post_created = true; }
    void set_visible_state (bool shown) { visible_state = shown; }
    bool is_visible_state() const { return visible_state; }

    bool post_created = false;

private:
    bool visible_state = false;
};
} // namespace qdk_gui
