// The patch bar's Load and Save menus: single patches, banks and folders, as XML or as the
// instrument's SysEx, through the patch-file service. Everything here runs on the message thread;
// the file dialogs answer later, in the completions below.

#include "gui/panels/Presets_UI.h"

#include "app/AudioApp_Interface.h"
#include "library/FileIO.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

namespace qdk_gui
{
namespace
{
constexpr auto single_sysex_title = "Save Single Sysex";
constexpr auto no_single_dump_text = "Failed to save sysex file.\n\nThis instrument's patches cannot be written as "
                                     "SysEx files; save the patch as a patch file instead.";

/** A completion that carries on only while the bar is there. */
template <typename Fn> auto while_alive (Presets_UI* bar, Fn fn)
{
    // The SafePointer turns null when the bar is deleted, and the result is then dropped. The
    // generic parameter lets one wrapper serve menus that answer with an id and loaders that
    // answer with a bool or a count. fn gets the bar as a reference, so it need not capture a
    // pointer of its own.
    return [safe = juce::Component::SafePointer<Presets_UI> (bar), fn] (auto result)
    {
        if (safe != nullptr)
            fn (*safe, result);
    };
}
} // namespace

//============================================================================== menus
void Presets_UI::add_bank_submenu (juce::PopupMenu& menu, const juce::String& title, int base_id, bool with_all)
{
    // Item ids carry the bank: base_id plus the bank index, which the result methods subtract
    // again. The base ids must therefore lie further apart than the number of banks, or a high
    // bank would be read as the next kind of file.
    const int banks = presets != nullptr ? presets->get_bank_count() : 0;
    // With no set, or with a single bank, there is nothing to choose, so the title itself becomes
    // the item. Its id is base_id, which reads back as bank 0, or as -1 where the menu would have
    // led with "All".
    if (banks < 2)
    {
        menu.addItem (base_id, title);
        return;
    }

    juce::PopupMenu sub;
    if (with_all)
        sub.addItem (base_id, "All");
    // "All" takes base_id and pushes the banks up by one: bank 2 is then base_id + 3, and without
    // "All" it is base_id + 2. save_menu_result has to make the same allowance.
    const int first = base_id + (with_all ? 1 : 0);
    for (int i = 0; i < banks; ++i)
        sub.addItem (first + i, "Bank " + presets->get_bank_letter (i));
    menu.addSubMenu (title, sub);
}

juce::PopupMenu Presets_UI::build_save_menu()
{
    juce::PopupMenu menu;
    menu.addItem (file_item_patch, "Save Patch");
    if (options.show_sysex)
        menu.addItem (file_item_sysex_patch, "Save Sysex Patch");

    menu.addSeparator();
    add_bank_submenu (menu, "Save Bank", file_item_bank, false);
    // Both kinds of bank entry share file_item_sysex_bank. They never appear together, and
    // process_save_bank looks at save_bank_fn to decide who does the writing.
    if (options.show_sysex && options.save_sysex_banks)
        add_bank_submenu (menu, "Save Sysex Bank", file_item_sysex_bank, false);
    else if (options.save_bank_fn)
        add_bank_submenu (menu, options.save_bank_text, file_item_sysex_bank, options.save_bank_has_all);

    menu.addSeparator();
    add_bank_submenu (menu, "Save Folder", file_item_folder, false);
    if (options.show_sysex && options.save_sysex_banks)
        add_bank_submenu (menu, "Save Sysex Folder", file_item_sysex_folder, false);
    return menu;
}

juce::PopupMenu Presets_UI::build_load_menu()
{
    juce::PopupMenu menu;
    menu.addItem (file_item_patch, "Load Patch");
    // The SysEx entry and the edition's own entry share one id as well; load_single_patch tells
    // them apart by looking for load_patch_fn.
    if (options.show_sysex)
        menu.addItem (file_item_sysex_patch, "Load Sysex Patch");
    else if (options.load_patch_fn)
        menu.addItem (file_item_sysex_patch, options.load_patch_text);

    menu.addSeparator();
    add_bank_submenu (menu, "Load Bank", file_item_bank, false);
    if (options.show_sysex)
        add_bank_submenu (menu, "Load Sysex Bank", file_item_sysex_bank, false);
    else if (options.load_bank_fn)
    {
        // A plain item here has the bare base id, so load_bank_fn is called with bank 0.
        if (options.load_bank_has_banks)
            add_bank_submenu (menu, options.load_bank_text, file_item_sysex_bank, false);
        else
            menu.addItem (file_item_sysex_bank, options.load_bank_text);
    }

    menu.addSeparator();
    add_bank_submenu (menu, "Load Folder", file_item_folder, false);
    if (options.show_sysex)
        add_bank_submenu (menu, "Load Sysex Folder", file_item_sysex_folder, false);
    return menu;
}

namespace
{
juce::PopupMenu::Options at_mouse()
{
    // A target area of one pixel at the pointer makes the menu open where the click was, not along
    // the edge of a component.
    const auto mouse = juce::Desktop::getMousePosition();
    return juce::PopupMenu::Options().withTargetScreenArea ({mouse.x, mouse.y, 1, 1});
}
} // namespace

void Presets_UI::save_popup_menu()
{
    // showMenuAsync returns at once and the choice comes later, so it goes through while_alive in
    // case the bar is closed with the menu still open.
    build_save_menu().showMenuAsync (at_mouse(),
                                     while_alive (this, [] (Presets_UI& bar, int id) { bar.save_menu_result (id); }));
}

void Presets_UI::load_popup_menu()
{
    build_load_menu().showMenuAsync (at_mouse(),
                                     while_alive (this, [] (Presets_UI& bar, int id) { bar.load_menu_result (id); }));
}

void Presets_UI::save_menu_result (int id)
{
    // The ranges are tested from the highest base id down, so each test needs just a lower limit;
    // a new base id must keep that order. For example, file_item_bank + 3 fails the first three
    // tests and saves bank 3 as XML. A dismissed menu answers 0, which matches no entry.
    if (id >= file_item_sysex_folder)
        process_save_bank (false, true, id - file_item_sysex_folder);
    else if (id >= file_item_folder)
        process_save_bank (true, true, id - file_item_folder);
    else if (id >= file_item_sysex_bank)
    {
        // Only the edition's own bank menu leads with "All" (its id gives -1, the whole set).
        const bool has_all =
            !(options.show_sysex && options.save_sysex_banks) && options.save_bank_fn && options.save_bank_has_all;
        // With "All" in front, the base id gives -1 and base id + 2 gives bank 1; without it, base
        // id + 2 gives bank 2. The condition for has_all must match the one build_save_menu uses
        // to add the entry.
        process_save_bank (false, false, id - file_item_sysex_bank - (has_all ? 1 : 0));
    }
    else if (id >= file_item_bank)
        process_save_bank (true, false, id - file_item_bank);
    else if (id == file_item_patch)
        process_save_preset (true);
    else if (id == file_item_sysex_patch)
        process_save_preset (false);
}

void Presets_UI::load_menu_result (int id)
{
    // Mirrors save_menu_result, highest range first. No load menu has an "All" entry, so the
    // difference from the base id is the bank index as it stands.
    if (id >= file_item_sysex_folder)
        process_load_bank (false, true, id - file_item_sysex_folder);
    else if (id >= file_item_folder)
        process_load_bank (true, true, id - file_item_folder);
    else if (id >= file_item_sysex_bank)
        process_load_bank (false, false, id - file_item_sysex_bank);
    else if (id >= file_item_bank)
        process_load_bank (true, false, id - file_item_bank);
    else if (id == file_item_patch)
        process_load_preset (true);
    else if (id == file_item_sysex_patch)
        process_load_preset (false);
}

//============================================================================== saving
qdk_midi::Preset* Presets_UI::prepare_edit_buffer (bool with_index)
{
    // Temporary preset 0 is the edit buffer. Null comes back when there is no set or no such
    // buffer, and callers then skip the save.
    auto* edit = presets != nullptr ? presets->get_temp_preset (0) : nullptr;
    if (edit == nullptr)
        return nullptr;
    // The file gets what the panels show now, not what the edit buffer held when it was loaded.
    edit->store_from_parameters (part_index, false, true);
    // The name comes from the bar, not from the parameters, so a name changed there reaches the
    // file. The index is written only on request: saving a single patch from the menu wants it,
    // the "Single" toggle does not.
    edit->set_name (current_name, false);
    if (with_index)
        edit->set_index (current_index);
    return edit;
}

void Presets_UI::save_edit_buffer (bool as_sysex)
{
    // Writes the buffer as it stands. prepare_edit_buffer has to run first, or the file would hold
    // older values than the panels show.
    auto* edit = presets != nullptr ? presets->get_temp_preset (0) : nullptr;
    if (edit == nullptr)
        return;
    if (as_sysex && !qdk_midi::FileIO::makes_single_dump (get_midi_processor(), *edit))
    {
        // No file dialog for a file that cannot be written: the user hears so at once.
        qdk_midi::FileIO::show_stacking_alert (single_sysex_title, no_single_dump_text);
        return;
    }
    if (as_sysex)
        qdk_midi::FileIO::save_single_sysex ("syx", get_midi_processor(), edit, false, {});
    else
        qdk_midi::FileIO::write_preset_xml ("xml", 0, edit, true, {});
}

void Presets_UI::process_save_preset (bool xml)
{
    // A SysEx request falls back to XML when show_sysex is off.
    if (prepare_edit_buffer (true) != nullptr)
        save_edit_buffer (!xml && options.show_sysex);
}

void Presets_UI::process_save_bank (bool xml, bool folder, int bank)
{
    // There are three ways out: the edition's own function or a SysEx bank when xml is false, the
    // file toggles on a small layout, and the XML bank for the rest.
    if (presets == nullptr)
        return;

    // "All" (-1) and every choice outside bank mode write the whole set.
    const bool one_bank = show_banks && bank >= 0 && per_bank > 0;
    // With 128 patches per bank, bank 2 gives first 256 and count 128. Outside bank mode both are
    // -1.
    const int first = one_bank ? per_bank * bank : -1;
    const int count = one_bank ? per_bank : -1;

    auto save_sysex = [&]
    {
        // A folder request made together with xml does not count here; on that route the "Folder"
        // toggle alone decides.
        const bool as_folder = file_toggles.folder || (folder && !xml);
        qdk_midi::FileIO::save_sysex_bank ("syx", presets, as_folder, get_midi_processor(), false, first, count, {});
    };

    if (!xml)
    {
        // The edition's function gets the bank number itself, -1 for "All" included, and not the
        // range worked out above.
        if (options.save_bank_fn)
            options.save_bank_fn (presets, bank);
        else
            save_sysex();
        return;
    }

    if (is_small())
    {
        // "Sysex" or "Folder" without "Single" means a SysEx bank, so "Folder" alone already
        // writes SysEx and not XML. With all three off, control runs on to the XML bank save at
        // the end.
        if (!file_toggles.single && (file_toggles.sysex || file_toggles.folder))
        {
            save_sysex();
            return;
        }
        // "Single" turns the bank save into a save of the edit buffer, and "Sysex" then picks its
        // format.
        if (file_toggles.single)
        {
            if (prepare_edit_buffer (false) != nullptr)
                save_edit_buffer (file_toggles.sysex);
            return;
        }
    }

    qdk_midi::FileIO::save_bank ("xml", get_app(), presets, folder, true, first, count, {}, true);
}

//============================================================================== loading
void Presets_UI::apply_loaded_patch()
{
    // Expects the file's contents to be in temporary preset 0 already, then brings the bar, the
    // panels and the instrument into line with it.
    auto* edit = presets != nullptr ? presets->get_temp_preset (0) : nullptr;
    if (edit == nullptr)
        return;

    current_name = edit->get_name (false, true);

    qdk_midi::Preset::Load_Request request;
    request.part = part_index;
    request.listener = preset_listener;
    request.reset_preset_val = true;
    edit->load_gui (request);

    // send_edit_patch is handed the image bytes, so these are written from the loaded patch first;
    // otherwise the bytes sent would not be those of the new patch.
    edit->write_to_sysex_buffer (false, false);
    if (auto* processor = get_midi_processor())
        processor->send_edit_patch (edit->image.data);
    if (auto* params = edit_parameters())
        params->update_dirty_state (true, nullptr);
}

void Presets_UI::load_single_patch (bool xml)
{
    auto* edit = presets != nullptr ? presets->get_temp_preset (0) : nullptr;
    if (edit == nullptr)
        return;

    if (!xml && options.load_patch_fn)
    {
        // A true result means the edition has filled the edit buffer, so the patch is applied at
        // once and no file dialog of ours opens.
        if (options.load_patch_fn())
        {
            apply_loaded_patch();
            return;
        }
        xml = true; // the edition's loader declined: offer the XML load instead
    }

    // One completion serves both formats. If the load fails, the name, the panels and the
    // instrument stay as they were.
    auto applied = while_alive (this,
                                [] (Presets_UI& bar, bool ok)
                                {
                                    if (ok)
                                        bar.apply_loaded_patch();
                                });
    // Reached with xml false and show_sysex off, this still loads XML.
    if (!xml && options.show_sysex)
        qdk_midi::FileIO::load_single_sysex ("syx", edit, false, applied);
    else
        qdk_midi::FileIO::load_single ("xml", edit, false, applied);
}

void Presets_UI::process_load_preset (bool xml)
{
    // Loading overwrites the edit buffer, so the question comes first. The token guards the
    // answer, and xml is copied because the caller has returned by then.
    can_change_preset (
        [this, xml, weak = std::weak_ptr<int> (alive)] (bool ok)
        {
            if (ok && !weak.expired())
                load_single_patch (xml);
        });
}

void Presets_UI::reload_after_bank_load (bool current_of_set)
{
    if (presets == nullptr)
        return;
    // A set whose first patch covers all parts is left alone. The count is checked first because
    // an empty set has no patch 0 to ask.
    if (presets->get_count() > 0)
        if (auto* first = presets->get (0, false, false, false); first != nullptr && first->all_parts)
            return;

    // After an XML bank the set's own current patch is shown; after a SysEx bank it is the patch
    // at the bar's current_index. Either may be null, and the panels then keep their values.
    auto* patch = current_of_set ? presets->get_current (false) : presets->get (current_index, false, true, true);
    if (patch == nullptr)
        return;
    qdk_midi::Preset::Load_Request request;
    request.part = selected_part;
    request.listener = preset_listener;
    request.reset_preset_val = true;
    patch->load_gui (request);
}

void Presets_UI::load_bank_sysex (int bank, bool folder, bool browse)
{
    // presets is used unchecked, so callers must have made sure of it, as process_load_bank does.
    // The "Folder" toggle asks for a folder even when the argument does not.
    qdk_midi::FileIO::load_sysex_bank ("*.syx", presets, file_toggles.folder || folder, get_midi_processor(), false,
                                       bank,
                                       while_alive (this,
                                                    [browse] (Presets_UI& bar, int loaded)
                                                    {
                                                        // The count decides about the names: at 0 no slot
                                                        // has changed and the list can stay.
                                                        if (loaded != 0)
                                                            bar.update_names (true);
                                                        bar.reload_after_bank_load (false);
                                                        if (auto* h = browse ? bar.get_host() : nullptr)
                                                            h->refresh_browser();
                                                    }));
}

void Presets_UI::load_bank_single (bool browse)
{
    // As in load_bank_sysex, the null check on presets is left to process_load_bank.
    auto* edit = presets->get_temp_preset (0);
    if (edit == nullptr)
        return;

    // The completion fetches temporary preset 0 again instead of keeping edit, because the set may
    // have changed while the dialog was open.
    auto stored = while_alive (this,
                               [browse] (Presets_UI& bar, bool ok)
                               {
                                   auto* loaded = bar.presets != nullptr ? bar.presets->get_temp_preset (0) : nullptr;
                                   if (!ok || loaded == nullptr)
                                       return;
                                   const auto name = loaded->get_name (false, true);
                                   bar.current_name = name;
                                   // An empty set gives null here and counts as one without an
                                   // all-parts patch, so the loaded patch is still shown.
                                   auto* first = bar.presets->get_count() > 0
                                                     ? bar.presets->get (0, false, false, false)
                                                     : nullptr;
                                   if (first == nullptr || !first->all_parts)
                                   {
                                       qdk_midi::Preset::Load_Request request;
                                       request.part = bar.part_index;
                                       request.listener = bar.preset_listener;
                                       request.reset_preset_val = true;
                                       loaded->load_gui (request);
                                   }
                                   // The file replaces the current patch: keep it there under its own name.
                                   bar.do_store_preset (name, -1, false);
                                   loaded->write_to_sysex_buffer (false, false);
                                   if (auto* processor = bar.get_midi_processor())
                                       processor->send_edit_patch (loaded->image.data);
                                   if (auto* params = bar.edit_parameters())
                                       params->update_dirty_state (true, nullptr);
                                   if (auto* h = browse ? bar.get_host() : nullptr)
                                       h->refresh_browser();
                               });
    // Both formats end in the same completion; the toggle picks just the reader and the file
    // extension.
    if (file_toggles.sysex)
        qdk_midi::FileIO::load_single_sysex ("syx", edit, false, stored);
    else
        qdk_midi::FileIO::load_single ("xml", edit, false, stored);
}

void Presets_UI::process_load_bank (bool xml, bool folder, int bank)
{
    const bool sysex = !xml;
    const bool sysex_folder = folder && !xml;
    const bool browse = flag ("has_patch_browse");

    // The answer may come after this call has returned, so all the choices are captured by value.
    can_change_preset (
        [this, xml, sysex, sysex_folder, folder, bank, browse, weak = std::weak_ptr<int> (alive)] (bool ok)
        {
            // The order of the tests matters: presets is a member and may be read only once the
            // token has shown that the bar still exists.
            if (!ok || weak.expired() || presets == nullptr)
                return;

            // On a small layout an XML request becomes SysEx when "Sysex" or "Folder" is on and
            // "Single" is off. With "Single" and "Sysex" both on this stays false, and
            // load_bank_single reads one SysEx patch instead.
            const bool to_sysex =
                sysex || (is_small() && !file_toggles.single && (file_toggles.sysex || file_toggles.folder));
            // SysEx is read through the instrument's patch image of this list; without one there is
            // nothing to read it into, so the load is refused before any file is chosen.
            auto* processor = get_midi_processor();
            const bool has_image = processor != nullptr && processor->select_sysex_part (kind, 0);
            if (to_sysex && !has_image)
            {
                qdk_midi::FileIO::show_alert (no_patch_image_title, no_patch_image_text);
                return;
            }

            if (sysex)
            {
                // The edition's loader takes no completion, so the names and the browser are
                // refreshed as soon as it returns.
                if (options.load_bank_fn)
                {
                    options.load_bank_fn (presets, bank);
                    update_names (true);
                    if (auto* h = browse ? get_host() : nullptr)
                        h->refresh_browser();
                    return;
                }
                load_bank_sysex (bank, sysex_folder, browse);
                return;
            }

            if (is_small())
            {
                // xml is true on this route, so sysex_folder is false and the "Folder" toggle,
                // read in load_bank_sysex, decides about folders.
                if (to_sysex)
                {
                    load_bank_sysex (bank, sysex_folder, browse);
                    return;
                }
                if (file_toggles.single)
                {
                    load_bank_single (browse);
                    return;
                }
            }

            // The route for desktop layouts, and for small ones with no toggle on.
            qdk_midi::FileIO::load_bank ("xml", get_app(), presets, folder, true, bank,
                                         while_alive (this,
                                                      [browse] (Presets_UI& bar, bool loaded)
                                                      {
                                                          if (!loaded)
                                                              return;
                                                          // The list is emptied and refilled before the patch
                                                          // is reloaded, so the names on show already belong
                                                          // to the new bank. No notification is sent, as the
                                                          // user has not picked anything.
                                                          bar.name_combo.clear (juce::dontSendNotification);
                                                          bar.update_names (true);
                                                          bar.reload_after_bank_load (true);
                                                          if (auto* h = browse ? bar.get_host() : nullptr)
                                                              h->refresh_browser();
                                                      }),
                                         true);
        });
}
} // namespace qdk_gui
