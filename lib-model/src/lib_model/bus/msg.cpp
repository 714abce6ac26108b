/*
 * Turns bus messages and model states into text by visiting the held variant, with one pair of
 * templates for both; a ModelState carried as payload comes back through its own debug_text here.
 */
#include "lib_model/bus/msg.hpp"

#include <type_traits>

#include "lib_model/debug_text.hpp"

namespace lib_model::messenger {

namespace {

// The name of the held variant, then its one payload's debug form in parentheses.
template <class Variant>
std::string variant_debug_text(const Variant& kind) {
    return std::visit(
        [](const auto& held) -> std::string {
            using Held = std::decay_t<decltype(held)>;
            // An empty struct has no member to bind, so the other branch must be discarded at
            // compile time.
            if constexpr (std::is_empty_v<Held>) {
                return std::string(Held::kName);
            } else {
                using lib_model::debug::debug_text;
                // One name binds exactly one member; a variant with two would not compile.
                const auto& [payload] = held;
                return fmt::format("{}({})", Held::kName, debug_text(payload));
            }
        },
        kind);
}

template <class Variant>
std::string_view held_name(const Variant& kind) {
    // The name belongs to the type, so the returned view does not point into the message.
    return std::visit([](const auto& held) { return std::decay_t<decltype(held)>::kName; }, kind);
}

}  // namespace

std::string_view variant_name(const ModelState& state) { return held_name(state.kind); }
std::string_view variant_name(const Msg& msg) { return held_name(msg.kind); }

std::string debug_text(const ModelState& state) { return variant_debug_text(state.kind); }
std::string debug_text(const Msg& msg) { return variant_debug_text(msg.kind); }

}  // namespace lib_model::messenger
