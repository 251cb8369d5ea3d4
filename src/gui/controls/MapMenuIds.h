#pragma once

namespace qdk_gui
{
/** The item ids of a control's mapping menu. The menu that offers them and the dispatcher that
    carries them out both read this one table, so the two cannot drift apart.
*/
namespace map_menu_ids
{
constexpr int dismissed = 0;
constexpr int reset_to_default = 1;
constexpr int reset_to_patch = 2;

constexpr int xy_global_first = 16; // 16..31: pad (id - 16) / 2, axis (id - 16) % 2
constexpr int xy_patch_first = 32;  // 32..47
constexpr int custom_first = 48;    // 48..127: custom slot id - 48
constexpr int xy_global_clear_first = 128;
constexpr int xy_patch_clear_first = 144;
constexpr int custom_clear_first = 160; // 160..1023
constexpr int macro_map_first = 1024;
constexpr int macro_unmap_first = 2048;
constexpr int mod_map_first = 3072;
constexpr int mod_unmap_first = 4096; // and above

constexpr int midi_learn = 10000;
constexpr int midi_unlearn = 10001;
constexpr int unmap_all = 10002;

constexpr int xy_axes = 2;
} // namespace map_menu_ids

/** What one mapping-menu id asks for. */
struct Map_Action
{
    enum class Kind
    {
        none,
        reset_default,
        reset_patch,
        xy,
        custom,
        macro,
        mod,
        learn,
        unlearn,
        unmap_all
    };

    Kind kind = Kind::none;
    bool clear = false;  // XY and custom: assign nothing to the slot
    bool global = false; // XY: the global set rather than the patch's
    bool unmap = false;  // macro and modulation
    int index = 0;       // pad, custom slot, macro or modulation slot
    int axis = 0;        // XY: 0 = X, 1 = Y
};

/** Decodes an id; the ranges are tested from the highest down, as the menu numbers them. */
constexpr Map_Action decode_map_action (int id) noexcept
{
    namespace ids = map_menu_ids;
    using K = Map_Action::Kind;
    Map_Action a;

    auto xy = [&a] (int offset, bool global, bool clear)
    {
        a.kind = K::xy;
        a.global = global;
        a.clear = clear;
        a.index = offset / ids::xy_axes;
        a.axis = offset % ids::xy_axes;
    };

    if (id == ids::dismissed || id < 0)
        return a;
    if (id == ids::midi_learn)
        a.kind = K::learn;
    else if (id == ids::midi_unlearn)
        a.kind = K::unlearn;
    else if (id == ids::unmap_all)
        a.kind = K::unmap_all;
    else if (id >= ids::mod_unmap_first)
        a = {K::mod, false, false, true, id - ids::mod_unmap_first, 0};
    else if (id >= ids::mod_map_first)
        a = {K::mod, false, false, false, id - ids::mod_map_first, 0};
    else if (id >= ids::macro_unmap_first)
        a = {K::macro, false, false, true, id - ids::macro_unmap_first, 0};
    else if (id >= ids::macro_map_first)
        a = {K::macro, false, false, false, id - ids::macro_map_first, 0};
    else if (id >= ids::custom_clear_first)
        a = {K::custom, true, false, false, id - ids::custom_clear_first, 0};
    else if (id >= ids::xy_patch_clear_first)
        xy (id - ids::xy_patch_clear_first, false, true);
    else if (id >= ids::xy_global_clear_first)
        xy (id - ids::xy_global_clear_first, true, true);
    else if (id >= ids::custom_first)
        a = {K::custom, false, false, false, id - ids::custom_first, 0};
    else if (id >= ids::xy_patch_first)
        xy (id - ids::xy_patch_first, false, false);
    else if (id >= ids::xy_global_first)
        xy (id - ids::xy_global_first, true, false);
    else if (id == ids::reset_to_default)
        a.kind = K::reset_default;
    else if (id == ids::reset_to_patch)
        a.kind = K::reset_patch;
    return a;
}
} // namespace qdk_gui
