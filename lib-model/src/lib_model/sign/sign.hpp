#pragma once
// Signs: one physical sign placed in the building.
//
// - `SignId` {stk, category, lk, num}: the human-facing identity (sign type, its
//   category when the sign was made, the level it was numbered on, a running number
//   from 1 per sign type and level). `next_sign_num` gives the number of a new sign;
//   `id_code` formats the identifier code "{type code}-{level code}.{num:02}"
//   (D1-L0.07, D1-L0.123), which the model caches in `Sign::id_code`.
// - `Sign`: the record (fields in stored order). `Sign::direction_for_ps` classifies a
//   path segment as seen from a sign face.
// - `SignPrototype`: what the model makes a sign from (its `rot` is measured the
//   other way round: the sign gets minus it).
// - `SignIdReenumerationScope`: which signs a renumbering covers.
//
// Stored forms:
//   SignId: {"stk": key, "category": name, "lk": key, "num": u32}, all required (the
//     keys in every form their readers accept); [stk, category, lk, num] too.
//   Sign: {"id", "id_code", "dp_idx", "pos2", "rot", "faces",
//     "message_order_migration", "label_rayon", "drawing_id"}, always all nine.
//     "message_order_migration" missing: the default state; "label_rayon" missing:
//     (0.70710677, 0.70710677); every other member required. The array form holds
//     all nine values ("invalid length N, expected struct Sign with 9 elements").
//     pos2, rot and label_rayon must be finite: a number beyond the 32-bit range
//     fails with "invalid value: floating point `1e39`, expected a finite f32".
//     Face record i must have face_idx i: "invalid value: face_idx `2` at position 1,
//     expected 1".
//   Unknown members are skipped; "duplicate field `x`"; "missing field `x`";
//   anything but an object or array: "expected struct Sign" / "struct SignId".
// Debug forms (`debug_text`): the type name and its fields in braces,
// "SignId { stk: SignTypeKey(…), category: Navigation, ... }".

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/message_sorting/message_order_migration.hpp"
#include "lib_model/sign/sign_face.hpp"
#include "lib_model/sign/sign_type/enums.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::sign {

using message_order_migration::SignMessageOrderMigrationState;
using sign_type::enums::Direction;
using sign_type::enums::SignCategory;

struct SignId {
    SignTypeKey stk;
    SignCategory category = SignCategory::Navigation;
    LevelKey lk;
    std::uint32_t num = 0;

    bool operator==(const SignId&) const = default;
};

// The number of a new sign of type `stk` on level `lk`: one more than the highest
// `num` among `existing` ids with that type and level, 1 when there is none. Gaps are
// not filled. Fails with "No sign number left after 4294967295 for SignTypeKey(…) on
// LevelKey(…)" when the highest is already the largest number.
lib_utils::Result<std::uint32_t> next_sign_num(std::span<const SignId> existing, const SignTypeKey& stk,
                                               const LevelKey& lk);

// "{}-{}.{:02}": the sign type's code, the level's code, the number zero-padded to at
// least two digits.
std::string id_code(std::string_view sign_type_code, std::string_view level_code, std::uint32_t num);

// The label direction of a new sign: the unit vector at 45 degrees.
inline constexpr lib_geometry::Vec2 kDefaultLabelRayon{0.70710677f, 0.70710677f};

struct SignPrototype;

struct Sign {
    SignId id;
    std::string id_code;                // cached identifier code of `id`
    PathPointId decision_point;         // stored as "dp_idx"; its level is the sign's
    lib_geometry::Pos2 pos2;            // measurement space
    float rot = 0.0f;                   // radians from +x towards +y
    std::vector<SignFace> faces;        // record i has face_idx i (checked on reading)
    SignMessageOrderMigrationState message_order_migration;
    lib_geometry::Vec2 label_rayon = kDefaultLabelRayon;
    std::string drawing_id;             // free reference text, not interpreted

    // A new sign made from a prototype: `pos2` = the prototype's `pos`, `rot` = minus
    // its `rot`, one new face record per face of the type (face_idx 0, 1, ...; at most
    // 256, the face indices there are), the default migration state and label
    // direction, an empty `drawing_id`.
    static Sign from_prototype(const SignPrototype& prototype, SignId id, std::string id_code,
                               std::size_t face_count);

    // The face record with that face index, or nullptr: the one rule by which every
    // operation finds a face (the record at position `face_idx`, whose own `face_idx`
    // is that index; reading refuses a sign whose records are placed otherwise).
    const SignFace* face(std::uint8_t face_idx) const {
        return face_idx < faces.size() && faces[face_idx].face_idx == face_idx ? &faces[face_idx] : nullptr;
    }
    SignFace* face_mut(std::uint8_t face_idx) {
        return face_idx < faces.size() && faces[face_idx].face_idx == face_idx ? &faces[face_idx] : nullptr;
    }

    // The direction in which the segment from `from` to `to` leaves, as seen from a
    // face looking along `rotation` (radians): Forward, Left, Right or Backward. Fails
    // with "Angle {} between the signface and pathsegment is not within the range
    // [0;2*PI]" (the angle in plain decimal form) when the rotation lies outside
    // [-2π, 2π] or an input is not a number.
    static lib_utils::Result<Direction> direction_for_ps(float rotation, lib_geometry::Pos2 from,
                                                         lib_geometry::Pos2 to);
    // The rotation a face looks along: the sign's rotation plus the face's turn. A sum
    // beyond ±2π (a sign turned past a full circle by a turned face) is brought back
    // by whole turns, exactly, so every placement of a sign has a direction; sums
    // within ±2π are returned unchanged.
    static float face_rotation(float sign_rotation, float rot_relative);

    bool operator==(const Sign&) const = default;
};

struct SignPrototype {
    SignCategory category = SignCategory::Navigation;
    SignTypeKey sign_type_key;
    PathPointId decision_point;
    lib_geometry::Pos2 pp_pos;  // the decision point's position when taken
    lib_geometry::Pos2 pos;     // the sign's position
    float rot = 0.0f;           // the opposite sense of `Sign::rot`

    bool operator==(const SignPrototype&) const = default;
};

struct SignIdReenumerationScope {
    struct PerSignTypeAndLevel {
        SignTypeKey stk;
        LevelKey lk;
        bool operator==(const PerSignTypeAndLevel&) const = default;
    };
    struct PerSignType {
        SignTypeKey stk;
        bool operator==(const PerSignType&) const = default;
    };
    struct PerLevel {
        LevelKey lk;
        bool operator==(const PerLevel&) const = default;
    };
    struct Project {
        bool operator==(const Project&) const = default;
    };
    using Kind = std::variant<PerSignTypeAndLevel, PerSignType, PerLevel, Project>;
    Kind kind;

    // Whether a sign of type `sign_type` on level `level` is in scope.
    bool includes(const SignTypeKey& sign_type, const LevelKey& level) const;
    // The same for a sign, its type and level taken from its id.
    bool includes(const Sign& sign) const { return includes(sign.id.stk, sign.id.lk); }

    OVX_VARIANT_HOLDER(kind)

    bool operator==(const SignIdReenumerationScope&) const = default;
};

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignId& out);
void to_json(lib_utils::json::Writer& w, const SignId& id);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, Sign& out);
void to_json(lib_utils::json::Writer& w, const Sign& sign);

std::string debug_text(const SignId& id);
std::string debug_text(const Sign& sign);
std::string debug_text(const SignPrototype& prototype);
std::string debug_text(const SignIdReenumerationScope& scope);

}  // namespace lib_model::sign
