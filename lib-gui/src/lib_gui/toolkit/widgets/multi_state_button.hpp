#pragma once
// Buttons that step through a short, fixed list of states: each click moves the
// bound value to the next state (after the last, the first) and the button always
// shows the current one. Built by the caller every frame; no state of their own.
//
// `MultiStateButton<T>` shows the first state whose value equals the bound value
// (the first state when none does): its icon alone, tinted with its colour, when it
// has one (the label is then the icon's address), otherwise its label in its colour;
// its hover text when not empty. A bound value that is in no state becomes the first
// state's value on a click. An empty list shows a disabled "?" button with the hover
// text "control-no-states" and never touches the value.
//
// `AmbiguityOverrideOptionInput` cycles a destination group's optional ambiguity
// override: automatic ("ambiguity-auto") → Expand ("ambiguity-expand") → Collapse
// ("ambiguity-collapse") → automatic. It works with any enumeration that has the
// values `Expand` and `Collapse`.
//
// Both report "changed" exactly when the click changed the bound value.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib_gui/toolkit/color.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_i18n/message_id.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::widgets {

template <class T>
struct MultiStateButtonState {
    std::string hover_text;  // already localised; none when empty
    std::optional<GuiColor> color;  // of the label, or the icon's tint
    std::optional<std::string_view> icon;  // image bytes (an SVG document), living as long as the program
    std::string label;  // the text, or the icon's address ("bytes://./icons/….svg")
    T value;
};

// The index of the state shown for `value`: the first equal one, else 0.
template <class T>
std::size_t current_state_index(std::span<const MultiStateButtonState<T>> states, const T& value) {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].value == value) return i;
    }
    return 0;
}

// The value a click gives: the next state's (wrapping), the first state's when
// `value` is in no state. `states` is not empty.
template <class T>
T next_state_value(std::span<const MultiStateButtonState<T>> states, const T& value) {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].value == value) return states[(i + 1) % states.size()].value;
    }
    return states.front().value;
}

namespace detail {

// How one state button looks.
struct StateButtonLook {
    std::string_view label;
    std::optional<GuiColor> color;
    std::optional<std::string_view> icon;
    std::string_view hover_text;
    bool enabled = true;
};

// Draws one button in a scope salted with `id`; at least a square of the style's
// interactive height.
Response state_button(Context& ctx, Id id, const StateButtonLook& look);
// The disabled "?" button of an empty state list.
Response no_states_button(Context& ctx, Id id);
// A plain text button in a scope salted with `id`.
Response text_button(Context& ctx, Id id, std::string_view text);
std::string message_text(Context& ctx, lib_i18n::MessageId id);

}  // namespace detail

template <class T>
struct MultiStateButton {
    Id id;
    T& value;
    std::span<const MultiStateButtonState<T>> states;

    Response ui(Context& ctx) const {
        if (states.empty()) return detail::no_states_button(ctx, id);
        const MultiStateButtonState<T>& shown = states[current_state_index(states, value)];
        Response response =
            detail::state_button(ctx, id, {shown.label, shown.color, shown.icon, shown.hover_text, true});
        response.changed = false;
        if (response.clicked) {
            T next = next_state_value(states, value);
            response.changed = !(next == value);
            value = std::move(next);
        }
        return response;
    }
};

// The override after a click: none → Expand → Collapse → none.
template <class Override>
std::optional<Override> next_ambiguity_override(const std::optional<Override>& value) {
    if (!value) return Override::Expand;
    if (*value == Override::Expand) return Override::Collapse;
    return std::nullopt;
}

template <class Override>
lib_i18n::MessageId ambiguity_override_message(const std::optional<Override>& value) {
    if (!value) return "ambiguity-auto";
    return *value == Override::Expand ? lib_i18n::MessageId("ambiguity-expand")
                                      : lib_i18n::MessageId("ambiguity-collapse");
}

template <class Override>
struct AmbiguityOverrideOptionInput {
    Id id;
    std::optional<Override>& value;

    Response ui(Context& ctx) const {
        Response response =
            detail::text_button(ctx, id, detail::message_text(ctx, ambiguity_override_message(value)));
        response.changed = false;
        if (response.clicked) {
            value = next_ambiguity_override(value);
            response.changed = true;
        }
        return response;
    }
};

}  // namespace lib_gui::widgets
