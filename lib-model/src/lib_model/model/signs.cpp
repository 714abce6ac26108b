// The model's operations on signs: removal, ids and display codes, and the questions
// views, commands, generation and reports ask about signs and their messages (creation,
// which brings the new sign's messages up to date, is generation's:
// lib_model/generation/sign_message_generation.hpp). The sign map iterates in key order,
// so every list here comes in that order (faces in face order within a sign).

#include <map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "lib_model/model/model.hpp"
#include "lib_model/model/ui_texts.hpp"
#include "lib_model/sign_msg/queries.hpp"

namespace lib_model::model {
using lib_utils::fail;
using lib_utils::Result;
using sign::Sign;
using sign::SignFace;
using sign::SignId;

namespace {

void append_face_refs(std::vector<SignFaceRef>& refs, const SignKey& key, const Sign& sign) {
    for (const SignFace& face : sign.faces) refs.push_back(SignFaceRef{key, face.face_idx});
}

}  // namespace

// The face refs are taken from the sign that `remove` hands back, since the map no longer holds
// it. Its messages go next and the notice comes last, so listeners are told only once both are
// gone. An unknown key fails before anything changes.
Result<std::vector<SignFaceRef>> Model::sign_remove(const SignKey& key) {
    std::optional<Sign> removed = signs.remove(key);
    if (!removed) return fail("Sign not found");
    std::vector<SignFaceRef> refs;
    append_face_refs(refs, key, *removed);
    for (const SignFaceRef& ref : refs) sign_messages.remove_for_sfk(ref, false);
    messenger.announce(messenger::SignRemoved{key});
    return refs;
}

// Only proposes an id: nothing is stored, so the number is not reserved until a sign with it is in
// the map. The category is copied from the type into the id.
Result<std::pair<SignId, std::string>> Model::sign_make_id(const SignTypeKey& stk, const LevelKey& lk) const {
    auto num = sign::next_sign_num(signs, stk, lk);
    if (!num) return std::unexpected(std::move(num).error());
    const auto* type = sign_types.get(stk);
    if (type == nullptr) return fail("Can't get SignCategory for SignType {}", stk);
    SignId id{stk, type->category, lk, *num};
    auto code = sign_id_code(id);
    if (!code) return std::unexpected(std::move(code).error());
    return std::pair{id, std::move(*code)};
}

// Derived from the codes the type and level have now, whereas `sign_display_code` gives the code
// stored on the sign. The stored one must therefore be set again when a type's code changes, as
// `signtype_update` does.
Result<std::string> Model::sign_id_code(const SignId& id) const {
    const auto* type = sign_types.get(id.stk);
    if (type == nullptr) return fail("Can't get SignType with key {:?}", id.stk);
    const auto* level = levels.find(id.lk);
    if (level == nullptr) return fail("Can't get Level with key {:?}", id.lk);
    return sign::id_code(type->code, level->code, id.num);
}

Result<std::string> Model::sign_display_code(const SignKey& key) const {
    const Sign* sign = signs.get(key);
    if (sign == nullptr) return fail("Sign not found");
    return sign->id_code;
}

Result<std::string> Model::signface_display_code_with_suffix(const SignFaceRef& face) const {
    const Sign* sign = signs.get(face.sign);
    if (sign == nullptr) return fail("Sign not found");
    const auto* type = sign_types.get(sign->id.stk);
    if (type == nullptr) return fail("SignType not found");
    return sign->id_code + type->face_suffix(face.face_idx);
}

// Goes by the decision point of the sign, not by the level in its id, and gives nothing when that
// point can't be found.
std::optional<LevelKey> Model::sign_level_key(const SignKey& key) const {
    const Sign* sign = signs.get(key);
    if (sign == nullptr) return std::nullopt;
    auto point = pathpoint_by_id(sign->decision_point);
    if (!point) return std::nullopt;
    return (*point)->level_key;
}

// Signs whose decision point can't be found belong to no level and are left out. The pointers
// refer to signs held by the model, so use them before the sign map changes.
std::vector<std::pair<SignKey, const Sign*>> Model::signs_iter_for_level(const LevelKey& level) const {
    std::vector<std::pair<SignKey, const Sign*>> found;
    for (const auto& [key, sign] : signs) {
        auto point = pathpoint_by_id(sign.decision_point);
        if (point && (*point)->level_key == level) found.emplace_back(key, &sign);
    }
    return found;
}

std::vector<SignKey> Model::sign_keys_for_level(const LevelKey& level) const {
    std::vector<SignKey> keys;
    for (const auto& [key, sign] : signs_iter_for_level(level)) keys.push_back(key);
    return keys;
}

std::vector<SignKey> Model::sign_keys_for_pathpoint(const PathPointId& point) const {
    // The keys are copied out, so a caller can remove signs while going through the result.
    const auto keys = signs.keys_at_point(point);
    return {keys.begin(), keys.end()};
}

std::vector<SignFaceRef> Model::sign_face_refs_for_sign(const SignKey& key) const {
    std::vector<SignFaceRef> refs;
    if (const Sign* sign = signs.get(key)) append_face_refs(refs, key, *sign);
    return refs;
}

std::vector<SignFaceRef> Model::signface_refs_for_pathpoint(const PathPointId& point) const {
    std::vector<SignFaceRef> refs;
    for (const SignKey& key : signs.keys_at_point(point)) append_face_refs(refs, key, *signs.get(key));
    return refs;
}

std::vector<std::pair<SignFaceRef, const SignFace*>> Model::sign_faces_iter() const {
    std::vector<std::pair<SignFaceRef, const SignFace*>> faces;
    for (const auto& [key, sign] : signs) {
        for (const SignFace& face : sign.faces) faces.emplace_back(SignFaceRef{key, face.face_idx}, &face);
    }
    return faces;
}

std::vector<std::pair<SignFaceRef, const SignFace*>> Model::sign_faces_iter_for_level(const LevelKey& level) const {
    std::vector<std::pair<SignFaceRef, const SignFace*>> faces;
    for (const auto& [key, sign] : signs_iter_for_level(level)) {
        for (const SignFace& face : sign->faces) faces.emplace_back(SignFaceRef{key, face.face_idx}, &face);
    }
    return faces;
}

// Falls back on the id's level where `sign_level_key` gives nothing, so a sign whose decision
// point is lost can still be numbered. A sign whose id names one level but whose point lies on
// another goes by the point.
LevelKey Model::sign_enumeration_level_key(const Sign& sign) const {
    auto point = pathpoint_by_id(sign.decision_point);
    return point ? (*point)->level_key : sign.id.lk;
}

std::size_t Model::sign_reenumerate_count(const sign::SignIdReenumerationScope& scope) const {
    std::size_t count = 0;
    for (const auto& [key, sign] : signs) {
        // The same test as in the renumbering, so the count is the number of signs a successful
        // run with this scope would renumber.
        if (scope.includes(sign.id.stk, sign_enumeration_level_key(sign))) ++count;
    }
    return count;
}

namespace {

// One selected sign of a renumbering.
struct SignInfo {
    SignKey key;
    SignTypeKey stk;
    LevelKey lk;
    lib_geometry::Pos2 pos;
    // Taken over from the sign's present id, not looked up from its type.
    sign::SignCategory category;
};

}  // namespace

// Uses the settings passed in, not the model's own. The settings, and the type and level of every
// selected sign, are checked before the first id is written, and notices wait until all groups are
// done.
Result<std::size_t> Model::sign_reenumerate_ids_with_settings(
    const sign::SignIdReenumerationScope& scope, const sign_enumeration::SignEnumerationSettings& settings) {
    if (auto s = sign_enumeration::SignEnumerationSettings::validate(settings); !s) {
        return std::unexpected(std::move(s).error());
    }
    // Groups by (sign type, level), in key order so a run is the same every time.
    std::map<std::pair<SignTypeKey, LevelKey>, std::vector<SignInfo>> groups;
    for (const auto& [key, sign] : signs) {
        const LevelKey level = sign_enumeration_level_key(sign);
        if (!scope.includes(sign.id.stk, level)) continue;
        if (sign_types.get(sign.id.stk) == nullptr) return fail("SignType not found for sign {}", key);
        if (levels.find(level) == nullptr) return fail("Level not found for sign {}", key);
        groups[{sign.id.stk, level}].push_back(SignInfo{key, sign.id.stk, level, sign.pos2, sign.id.category});
    }
    // With no sign selected, neither kind of notice is sent.
    if (groups.empty()) return std::size_t{0};

    std::vector<SignKey> renumbered;
    for (auto& [group, infos] : groups) {
        settings.sort(infos, length_unit,
                      [](const SignInfo& info) { return sign_enumeration::EnumerationPlace{info.pos, info.key}; });
        // Numbers start at 1 in each group: groups of 3 and 2 signs get 1, 2, 3 and 1, 2, and the
        // result is 5. Signs that keep their number are counted and announced too.
        std::uint32_t num = 0;
        for (const SignInfo& info : infos) {
            // `info.lk` is the group's level, so a sign whose id named another level gets this one
            // in both its id and its code.
            const SignId id{info.stk, info.category, info.lk, ++num};
            // The group's type and level exist (checked above), so the code can be made.
            auto code = sign_id_code(id);
            if (!code) return std::unexpected(std::move(code).error());
            (void)signs.set_id(info.key, id, std::move(*code));
            renumbered.push_back(info.key);
        }
    }
    // Sent after the loops so that a listener reading any sign sees the finished numbering; the
    // summary follows the single notices.
    for (const SignKey& key : renumbered) messenger.announce(messenger::SignUpdated{key});
    messenger.announce(messenger::SignIdsReenumerated{renumbered.size()});
    return renumbered.size();
}

std::optional<std::string> Model::destination_node_label(const DestinationNodeRef& ref) const {
    return destination_dictionary.node_label(ref);
}

// A point that can't be found is passed on as an absent target, which leaves the outcome to the
// free function.
std::optional<std::string> Model::signmsg_target_content(const PathPointId& point) const {
    std::optional<sign_msg::TargetPoint> target;
    if (auto found = pathpoint_by_id(point)) target = sign_msg::TargetPoint{(*found)->name, (*found)->destination_id};
    return sign_msg::signmsg_target_content(target, [this](const DestinationNodeRef& ref) {
        return destination_node_label(ref);
    });
}

std::optional<std::string> Model::sign_message_content(const sign_msg::SignMsgType& message) const {
    return sign_msg::sign_message_content(
        message, [this](const DestinationNodeRef& ref) { return destination_node_label(ref); },
        [this](PathPointId point) { return signmsg_target_content(point); });
}

std::string Model::sign_message_display_text(const sign_msg::SignMsgType& message) const {
    // Only absent content gets the placeholder; content that is present but empty is returned as
    // it is.
    if (auto content = sign_message_content(message)) return std::move(*content);
    return model_ui_context().text(sign_msg::kUnknownTargetPointText);
}

}  // namespace lib_model::model
