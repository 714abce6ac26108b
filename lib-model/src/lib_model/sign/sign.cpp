/*
 * Numbers, builds, stores and prints signs, and works out which way a path segment leaves as seen
 * from a sign face. A new sign takes its number from next_sign_num, its code text from id_code and
 * its faces from from_prototype; face_rotation then gives the angle that direction_for_ps expects.
 * Reading, writing and debug text share one field table per record. The rule that face record i
 * carries index i is set up on creation and checked again on reading, because face lookup relies
 * on it.
 */
#include "lib_model/sign/sign.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/core.h>

#include "lib_geometry/plan.hpp"
#include "lib_geometry/stored.hpp"
#include "lib_model/debug_text.hpp"
#include "lib_utils/float_text.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/stored_debug.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::sign {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;
using lib_geometry::Pos2;
using lib_model::debug::debug_text;
using message_order_migration::debug_text;

namespace {

// The constants of the direction rule, as 32-bit floats.
constexpr float kTwoPi = 6.2831855f;
// These four bounds are the diagonals between the quarter-turn sectors, each sector centred on a
// multiple of 90 degrees.
constexpr float kQuarterPi = 0.7853982f;
constexpr float kThreeQuarterPi = 2.3561945f;
constexpr float kFiveQuarterPi = 3.926991f;
constexpr float kSevenQuarterPi = 5.4977875f;
constexpr float kEpsilon = 1.1920929e-7f;  // 2^-23
static_assert(kEpsilon == std::numeric_limits<float>::epsilon());

// The largest number of face records a sign can hold: face indices are one byte.
constexpr std::size_t kMaxFaces = 256;

constexpr stored::Record kSignId{"SignId", [](auto& f, auto& id) {
    f("stk", id.stk);
    f("category", id.category);
    f("lk", id.lk);
    f("num", id.num);
}};

// One table drives from_json, to_json and debug_text, so renaming or moving a field here changes
// the stored form and the debug text together.
constexpr stored::Record kSign{"Sign", [](auto& f, auto& sign) {
    f("id", sign.id);
    f("id_code", sign.id_code);
    f("dp_idx", sign.decision_point);
    f("pos2", sign.pos2);
    f("rot", sign.rot);
    f("faces", sign.faces);
    f("message_order_migration", sign.message_order_migration, stored::kDefault);
    f("label_rayon", sign.label_rayon, stored::kDefault);
    f("drawing_id", sign.drawing_id);
}};

}  // namespace

// The category is not compared, so ids that differ only in category share one number sequence.
// With 1, 2 and 5 taken for the type and level, the result is 6.
lib_utils::Result<std::uint32_t> next_sign_num(std::span<const SignId> existing, const SignTypeKey& stk,
                                               const LevelKey& lk) {
    std::uint32_t highest = 0;
    for (const SignId& id : existing) {
        if (id.stk == stk && id.lk == lk) highest = std::max(highest, id.num);
    }
    // Adding 1 to the largest value would wrap to 0, so this case must fail before the return
    // below.
    if (highest == std::numeric_limits<std::uint32_t>::max()) {
        return lib_utils::fail("No sign number left after {} for {:?} on {:?}", highest, stk, lk);
    }
    return highest + 1;
}

std::string id_code(std::string_view sign_type_code, std::string_view level_code, std::uint32_t num) {
    return fmt::format("{}-{}.{:02}", sign_type_code, level_code, num);
}

Sign Sign::from_prototype(const SignPrototype& prototype, SignId id, std::string id_code, std::size_t face_count) {
    Sign sign;
    sign.id = id;
    sign.id_code = std::move(id_code);
    sign.decision_point = prototype.decision_point;
    sign.pos2 = prototype.pos;
    sign.rot = -prototype.rot;
    // The cap has to come before the cast to one byte: index 256 would wrap to 0 and give a second
    // record that claims to be face 0.
    const std::size_t count = std::min(face_count, kMaxFaces);
    sign.faces.reserve(count);
    for (std::size_t i = 0; i < count; ++i) sign.faces.push_back(SignFace::create(static_cast<std::uint8_t>(i)));
    return sign;
}

float Sign::face_rotation(float sign_rotation, float rot_relative) {
    const float sum = sign_rotation + rot_relative;
    // fmod keeps the sign of the sum: 6.0 + 1.5 = 7.5 becomes about 1.2168, and -7.5 becomes about
    // -1.2168. Both lie in the range direction_for_ps takes.
    return std::fabs(sum) > kTwoPi ? std::fmod(sum, kTwoPi) : sum;
}

lib_utils::Result<Direction> Sign::direction_for_ps(float rotation, Pos2 from, Pos2 to) {
    float r = rotation;
    // A rounding remainder such as -1e-8 counts as zero; otherwise the next line would lift it to
    // a full turn.
    if (std::fabs(r) < kEpsilon) r = 0.0f;
    if (r < 0.0f) r += kTwoPi;
    const float theta = lib_geometry::angle_to_x_2pi(from, to);
    // The clockwise turn from the face's rotation to the segment, brought up by one turn when
    // negative. With r = 0 and theta = 1.5708, h goes from -1.5708 to about 4.7124, which lies
    // between the last two bounds and gives Left.
    float h = r - theta;
    if (h < 0.0f) h += kTwoPi;
    // A not-a-number angle (from a non-finite input) is out of range too, rather than
    // falling through every comparison below.
    if (h < 0.0f || h > kTwoPi || std::isnan(h)) {
        // A rotation above a full turn can end here: 7.0 with theta 0.5 leaves h = 6.5, more than
        // 6.2831855.
        return lib_utils::fail("Angle {} between the signface and pathsegment is not within the range [0;2*PI]",
                               lib_utils::plain_text(h));
    }
    // Forward straddles zero, so it needs two tests joined by "or". Angles exactly on a diagonal
    // go to Forward or Backward, never to Right or Left: h equal to kThreeQuarterPi fails the
    // strict test below and becomes Backward. The order of these tests matters, since each relies
    // on the earlier ones having failed.
    if (h <= kQuarterPi || h >= kSevenQuarterPi) return Direction::Forward;
    if (h < kThreeQuarterPi) return Direction::Right;
    if (h <= kFiveQuarterPi) return Direction::Backward;
    return Direction::Left;
}

bool SignIdReenumerationScope::includes(const SignTypeKey& sign_type, const LevelKey& level) const {
    // The visitor has no catch-all, so a new scope kind will not compile until it is handled here
    // and in debug_text.
    return std::visit(lib_utils::overloaded{
                          [&](const PerSignTypeAndLevel& s) { return s.stk == sign_type && s.lk == level; },
                          [&](const PerSignType& s) { return s.stk == sign_type; },
                          [&](const PerLevel& s) { return s.lk == level; },
                          [](const Project&) { return true; },
                      },
                      kind);
}

json::ReadStatus from_json(const json::Value& v, SignId& out) { return json::read_record(v, kSignId, out); }

void to_json(json::Writer& w, const SignId& id) { json::write_record(w, kSignId, id); }

json::ReadStatus from_json(const json::Value& v, Sign& out) {
    // Filled apart from `out`, so a failed read or a misplaced face leaves the caller's sign as it
    // was.
    Sign read;
    if (auto s = json::read_record(v, kSign, read); !s) return s;
    // Faces are found by position; a record at another position would name another face.
    for (std::size_t i = 0; i < read.faces.size(); ++i) {
        // This rejects gaps, duplicates and reordering alike: indices 0, 2 fail at position 1. An
        // empty face list passes.
        if (read.faces[i].face_idx != i) {
            return stored::read_error(
                fmt::format("invalid value: face_idx `{}` at position {}, expected {}", read.faces[i].face_idx, i, i),
                v.position());
        }
    }
    out = std::move(read);
    return {};
}

void to_json(json::Writer& w, const Sign& sign) { json::write_record(w, kSign, sign); }

std::string debug_text(const SignId& id) { return stored::debug_record(kSignId, id); }

std::string debug_text(const Sign& sign) { return stored::debug_record(kSign, sign); }

std::string debug_text(const SignPrototype& p) {
    // Written out by hand rather than from a field table, so a new prototype field has to be added
    // here too.
    return fmt::format("SignPrototype {{ category: {}, sign_type_key: {}, dp_idx: {}, pp_pos: {}, pos: {}, rot: {} }}",
                       debug_text(p.category), debug_text(p.sign_type_key), debug_text(p.decision_point),
                       debug_text(p.pp_pos), debug_text(p.pos), debug_text(p.rot));
}

std::string debug_text(const SignIdReenumerationScope& scope) {
    using S = SignIdReenumerationScope;
    return std::visit(lib_utils::overloaded{
                          [](const S::PerSignTypeAndLevel& s) {
                              return fmt::format("PerSignTypeAndLevel {{ stk: {}, lk: {} }}", debug_text(s.stk),
                                                 debug_text(s.lk));
                          },
                          [](const S::PerSignType& s) {
                              return fmt::format("PerSignType {{ stk: {} }}", debug_text(s.stk));
                          },
                          [](const S::PerLevel& s) { return fmt::format("PerLevel {{ lk: {} }}", debug_text(s.lk)); },
                          [](const S::Project&) { return std::string("Project"); },
                      },
                      scope.kind);
}

}  // namespace lib_model::sign
