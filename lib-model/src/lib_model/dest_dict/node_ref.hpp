#pragma once
// `DestinationNodeRef`: a reference to one node of the destination dictionary, a
// destination or a destination group, by id.
//
// A copyable value with equality, hashing and an order (every destination reference
// before every group reference, then by id). Stored form wherever a node reference is
// stored: {"kind": "Destination" | "Group", "id": id text}. Reading takes the members
// in either order (other members skipped; "id" is read once "kind" is known), the kind
// also as {"Group": null}, and the array [kind, id]; "missing field `kind`" comes
// before "missing field `id`"; another kind name: "unknown variant `x`, expected
// `Destination` or `Group`".
// Debug form (`debug_text`): "Group(DestinationGroupId(…))".

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <variant>

#include "lib_model/keys.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::dest_dict::model {

struct DestinationNodeRef {
    struct Destination {
        DestinationId id;
        auto operator<=>(const Destination&) const = default;
        bool operator==(const Destination&) const = default;
    };
    struct Group {
        DestinationGroupId id;
        auto operator<=>(const Group&) const = default;
        bool operator==(const Group&) const = default;
    };
    using Kind = std::variant<Destination, Group>;
    Kind kind;

    static DestinationNodeRef destination(DestinationId id) { return {Destination{id}}; }
    static DestinationNodeRef group(DestinationGroupId id) { return {Group{id}}; }

    OVX_VARIANT_HOLDER(kind)

    auto operator<=>(const DestinationNodeRef&) const = default;
    bool operator==(const DestinationNodeRef&) const = default;
};

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, DestinationNodeRef& out);
void to_json(lib_utils::json::Writer& w, const DestinationNodeRef& ref);
std::string debug_text(const DestinationNodeRef& ref);

}  // namespace lib_model::dest_dict::model

template <>
struct std::hash<lib_model::dest_dict::model::DestinationNodeRef> {
    std::size_t operator()(const lib_model::dest_dict::model::DestinationNodeRef& ref) const noexcept {
        using Ref = lib_model::dest_dict::model::DestinationNodeRef;
        if (const auto* destination = ref.get_if<Ref::Destination>()) {
            return std::hash<lib_model::DestinationId>{}(destination->id);
        }
        const auto* group = ref.get_if<Ref::Group>();
        return group == nullptr ? 0 : ~std::hash<lib_model::DestinationGroupId>{}(group->id);
    }
};
