#pragma once
// Identities in the GUI.
//
// An `Id` is 32 bits derived by one rule: `Id::from_text("ovx-font-loads")` hashes
// the text, `id.with("draft")` hashes a salt into an existing id. The hash is the
// toolkit's own, so an id derived from an item's id (`Id{item}.with("drag")`)
// names state that belongs to that item, and a fixed text gives the same id in
// every run. Ids are never stored in files.
//
// Every toolkit id (an `Id`, `ImGui::PushID`, a label's "##" part, a child area or
// table name) comes from data that lasts across frames: a key's value, an index, a
// name. Never from the address of a value: a list, a row or a key rebuilt each frame
// may lie elsewhere in the next one, and a widget whose id changed between the frame
// of a press and that of the release takes no click (an item of a combo list then
// stays unchosen). The views turn document keys into ids with `views::key_id`.

#include <compare>
#include <cstdint>
#include <functional>
#include <string_view>

namespace lib_gui {

struct Id {
    std::uint32_t value = 0;

    // The id of a fixed text (the text as a whole, no window or stack around it).
    static Id from_text(std::string_view text);
    // This id salted with a text or a number.
    Id with(std::string_view salt) const;
    Id with_number(std::uint64_t salt) const;

    auto operator<=>(const Id&) const = default;
};

}  // namespace lib_gui

template <>
struct std::hash<lib_gui::Id> {
    std::size_t operator()(lib_gui::Id id) const noexcept { return id.value; }
};
