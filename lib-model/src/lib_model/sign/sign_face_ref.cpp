/*
 * Converts a reference to one sign face to and from JSON and debug text. Writing and printing use
 * a single field table, while reading tries three readers in turn and takes the first that
 * succeeds, so references stored in older forms come back in the current one once saved again.
 */
#include "lib_model/sign/sign_face_ref.hpp"

#include "lib_model/legacy_keys.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/stored_debug.hpp"

namespace lib_model {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {
constexpr stored::Record kSignFaceRef{"SignFaceRef", [](auto& f, auto& ref) {
    f("sign", ref.sign);
    f("face_idx", ref.face_idx);
}};
}  // namespace

json::ReadStatus from_json(const json::Value& v, SignFaceRef& out) {
    auto ref = json::read_untagged<SignFaceRef>(
        v, "Repr",
        [](const json::Value& value) -> json::ReadResult<SignFaceRef> {
            SignFaceRef current;
            // Arrays are refused here so that a two-element array is left to the legacy reader,
            // the last one tried.
            auto s = json::read_record(value, kSignFaceRef, current, {.accept_array = false});
            if (!s) return std::unexpected(std::move(s).error());
            return current;
        },
        [](const json::Value& value) -> json::ReadResult<SignFaceRef> {
            auto sign = json::read<lib_utils::Uuid>(value);
            if (!sign) return std::unexpected(std::move(sign).error());
            return SignFaceRef{SignKey(*sign), 0};
        },
        [](const json::Value& value) -> json::ReadResult<SignFaceRef> {
            // A legacy reference holds no sign key, so one is derived from its index and version.
            auto legacy = json::read<legacy_keys::LegacyKeyRepr>(value);
            if (!legacy) return std::unexpected(std::move(legacy).error());
            return SignFaceRef{SignKey(legacy_keys::uuid_from_legacy(legacy_keys::kSignFaceTag, legacy->idx,
                                                                     legacy->version)),
                               0};
        });
    if (!ref) return std::unexpected(std::move(ref).error());
    // Assigned only after a successful read; on failure `out` keeps its value.
    out = *ref;
    return {};
}

void to_json(json::Writer& w, const SignFaceRef& ref) { json::write_record(w, kSignFaceRef, ref); }

std::string debug_text(const SignFaceRef& ref) { return stored::debug_record(kSignFaceRef, ref); }

}  // namespace lib_model
