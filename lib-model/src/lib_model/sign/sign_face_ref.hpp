#pragma once
// `SignFaceRef`: one face of one sign.
//
// Stored form: {"sign": key text, "face_idx": n}. Reading also accepts, in this order
// after the current form (which must be an object), the sign's UUID text alone (face 0)
// and a legacy slot reference {idx, version} or [idx, version] naming a legacy sign
// face, which becomes face 0 of the sign keyed `uuid_from_legacy("SFKY", idx,
// version)`; when none reads: "data did not match any variant of untagged enum Repr".
// Debug form (`{:?}`): "SignFaceRef { sign: SignKey(...), face_idx: n }".

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <fmt/core.h>

#include "lib_model/keys.hpp"
#include "lib_model/printing.hpp"

namespace lib_model {

struct SignFaceRef {
    SignKey sign;
    // Position in the face list of the sign's type (0 is the first face).
    std::uint8_t face_idx = 0;

    // By sign key, then face index.
    auto operator<=>(const SignFaceRef&) const = default;
    bool operator==(const SignFaceRef&) const = default;
};

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignFaceRef& out);
void to_json(lib_utils::json::Writer& w, const SignFaceRef& ref);
// "SignFaceRef { sign: SignKey(…), face_idx: 0 }", the same as `{:?}`.
std::string debug_text(const SignFaceRef& ref);

}  // namespace lib_model

template <>
struct std::hash<lib_model::SignFaceRef> {
    std::size_t operator()(const lib_model::SignFaceRef& ref) const noexcept {
        return std::hash<lib_model::SignKey>{}(ref.sign) ^ (std::size_t{ref.face_idx} * 0x9E3779B97F4A7C15ull);
    }
};

template <>
struct fmt::formatter<lib_model::SignFaceRef> : lib_model::FormFormatter<false> {
    template <class FormatContext>
    auto format(const lib_model::SignFaceRef& ref, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}", lib_model::debug_text(ref));
    }
};
