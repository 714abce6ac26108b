#pragma once
// The one way to ask a variant holder what it holds.
//
// A variant holder is a struct with one `std::variant` member (commands, sign
// messages, error kinds: `using Kind = std::variant<...>; Kind kind;`). Writing
// `OVX_VARIANT_HOLDER(kind)` in its body gives it
//
//     bool is<K>() const            // whether it holds a K
//     const K* get_if<K>() const    // the held K, or nullptr when it holds another kind
//     K* get_if<K>()                // the same, writable
//
// and nothing that can throw on the wrong kind. Everything else goes through
// `std::visit` over the member:
//
//     struct ModelCmd {
//         struct UpdateName { std::string before, after; ... };
//         ...
//         using Kind = std::variant<UpdateName, ...>;
//         Kind kind;
//         OVX_VARIANT_HOLDER(kind)
//     };
//     if (const auto* update = command.get_if<ModelCmd::UpdateName>()) ...
//
// A macro rather than a base class: a base would end aggregate initialisation
// (`ModelCmd{ModelCmd::UpdateName{"a", "b"}}`) and defaulted comparisons would need
// it too. The member may be private (`OVX_VARIANT_HOLDER(kind_)`).

#include <variant>

#define OVX_VARIANT_HOLDER(member)                                    \
    template <class K>                                                \
    [[nodiscard]] bool is() const noexcept {                          \
        return std::holds_alternative<K>(member);                     \
    }                                                                 \
    template <class K>                                                \
    [[nodiscard]] const K* get_if() const noexcept {                  \
        return std::get_if<K>(&member);                               \
    }                                                                 \
    template <class K>                                                \
    [[nodiscard]] K* get_if() noexcept {                              \
        return std::get_if<K>(&member);                               \
    }
