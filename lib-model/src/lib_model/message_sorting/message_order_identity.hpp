#pragma once
// Message order identities: what a manual message order names a message by, so that
// the order survives the regeneration that replaces the keys of automatic messages.
//
// `MessageOrderIdentity` is one of
//   DirAuto { covered_target_point_ids }  an automatic direction message
//   NavAuto { covered_target_point_ids }  an automatic navigation message
//   IdAuto  { target_point_id }           an automatic identification message
//   Manual  { sign_msg_key }              a manual message
// A covered list is always in normal form (ascending UUID order, no id twice):
// `dir_auto`/`nav_auto` and the reader establish it, and the value gives read access
// only. Equality and hashing are over the variant and its ids; the order is by
// variant (DirAuto < NavAuto < IdAuto < Manual), then the lists element by element (a
// prefix first) or the one id, ids compared by their bytes.
//
// `RoutedMessageOrderProvenance` (the covered target points and priority weight an
// automatic routed message was generated with) and `MessageOrderIdentityEntry` (a
// message's identity and key) are plain records; build the provenance with `create`,
// which brings the list to normal form.
//
// Stored forms:
//   identity:   {"DirAuto": {"covered_target_point_ids": [id, ...]}}, {"IdAuto":
//               {"target_point_id": id}}, {"Manual": {"sign_msg_key": key}}. Read
//               through the mirror `RawMessageOrderIdentity`: exactly one member naming
//               a variant (case-sensitive), the inner object's other members skipped,
//               the inner value also as the one-element array [field]; a routed list
//               is brought to normal form.
//   provenance: {"covered_target_point_ids": [...], "priority_weight": number}, read
//               through `RawRoutedMessageOrderProvenance` (both members required,
//               also [list, number]; any number converts to a 32-bit float).
// Ids are read in every form their key types accept (legacy forms included).
// Debug forms (`debug_text`): "DirAuto { covered_target_point_ids: [PathPointId(…)] }",
// "RoutedMessageOrderProvenance { covered_target_point_ids: [...], priority_weight: 1.0 }".

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib_model/keys.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::message_sorting {

class MessageOrderIdentity {
public:
    struct DirAuto {
        std::vector<PathPointId> covered_target_point_ids;
        auto operator<=>(const DirAuto&) const = default;
        bool operator==(const DirAuto&) const = default;
    };
    struct NavAuto {
        std::vector<PathPointId> covered_target_point_ids;
        auto operator<=>(const NavAuto&) const = default;
        bool operator==(const NavAuto&) const = default;
    };
    struct IdAuto {
        PathPointId target_point_id;
        auto operator<=>(const IdAuto&) const = default;
        bool operator==(const IdAuto&) const = default;
    };
    struct Manual {
        SignMsgKey sign_msg_key;
        auto operator<=>(const Manual&) const = default;
        bool operator==(const Manual&) const = default;
    };
    using Kind = std::variant<DirAuto, NavAuto, IdAuto, Manual>;

    // A `DirAuto` identity with an empty list.
    MessageOrderIdentity() = default;

    // The routed identities, their lists brought to normal form. Never fail.
    static MessageOrderIdentity dir_auto(std::vector<PathPointId> covered_target_point_ids);
    static MessageOrderIdentity nav_auto(std::vector<PathPointId> covered_target_point_ids);
    static MessageOrderIdentity id_auto(PathPointId target_point_id) {
        return MessageOrderIdentity(Kind(IdAuto{target_point_id}));
    }
    static MessageOrderIdentity manual(SignMsgKey sign_msg_key) {
        return MessageOrderIdentity(Kind(Manual{sign_msg_key}));
    }

    const Kind& kind() const { return kind_; }
    OVX_VARIANT_HOLDER(kind_)

    auto operator<=>(const MessageOrderIdentity&) const = default;
    bool operator==(const MessageOrderIdentity&) const = default;

private:
    explicit MessageOrderIdentity(Kind kind) : kind_(std::move(kind)) {}

    Kind kind_;
};

// Sorts `ids` ascending and drops repeats (lists of fewer than two ids stay as they are).
void normalize_covered_target_point_ids(std::vector<PathPointId>& ids);

struct RoutedMessageOrderProvenance {
    std::vector<PathPointId> covered_target_point_ids;  // normal form
    float priority_weight = 0.0f;

    // Takes the list, brings it to normal form, keeps the weight unchanged.
    static RoutedMessageOrderProvenance create(std::vector<PathPointId> covered_target_point_ids,
                                               float priority_weight);

    // The provenance with every covered id replaced by `mapper(id)` (an optional
    // PathPointId) and brought to normal form, the weight kept; none when the mapper
    // gives none for any id.
    template <class Mapper>
    std::optional<RoutedMessageOrderProvenance> try_remap_target_point_ids(Mapper&& mapper) const {
        std::vector<PathPointId> mapped;
        mapped.reserve(covered_target_point_ids.size());
        for (const PathPointId& id : covered_target_point_ids) {
            std::optional<PathPointId> copy = mapper(id);
            if (!copy) return std::nullopt;
            mapped.push_back(*copy);
        }
        return create(std::move(mapped), priority_weight);
    }

    bool operator==(const RoutedMessageOrderProvenance&) const = default;
};

struct MessageOrderIdentityEntry {
    MessageOrderIdentity identity;
    SignMsgKey sign_msg_key;

    bool operator==(const MessageOrderIdentityEntry&) const = default;
};

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, MessageOrderIdentity& out);
void to_json(lib_utils::json::Writer& w, const MessageOrderIdentity& identity);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, RoutedMessageOrderProvenance& out);
void to_json(lib_utils::json::Writer& w, const RoutedMessageOrderProvenance& provenance);

std::string debug_text(const MessageOrderIdentity& identity);
std::string debug_text(const RoutedMessageOrderProvenance& provenance);
std::string debug_text(const MessageOrderIdentityEntry& entry);

}  // namespace lib_model::message_sorting

template <>
struct std::hash<lib_model::message_sorting::MessageOrderIdentity> {
    std::size_t operator()(const lib_model::message_sorting::MessageOrderIdentity& identity) const noexcept;
};
