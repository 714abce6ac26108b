/*
 * Reads, writes and prints a reference to a destination or a group. Reading takes two steps,
 * because the id's type depends on the kind and the stored id may come before it: the members
 * first go into a `RawNodeRef`, then the id is turned into the type that the kind names. Writing
 * and printing branch on the alternative the variant holds.
 */
#include "lib_model/dest_dict/node_ref.hpp"

#include <array>
#include <optional>
#include <string_view>

#include <fmt/core.h>

#include "lib_utils/json.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::dest_dict::model {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {

enum class NodeKind : std::uint8_t { Destination, Group };
// Must stay in the order of `NodeKind`; `to_json` also picks its names from here by position.
constexpr std::array<std::string_view, 2> kNodeKindNames{"Destination", "Group"};

json::ReadStatus from_json(const json::Value& v, NodeKind& out) { return json::read_unit_variant(v, kNodeKindNames, out); }

// The stored id: taken at once when it is a plain hyphenated UUID (read the same way for
// either kind), otherwise kept to be read with the reader its kind asks for.
struct StoredId {
    // After a successful read either `uuid` is set, or `value` refers to the JSON still to be
    // read. That pointer is used only while the document is being read.
    std::optional<lib_utils::Uuid> uuid;
    const json::Value* value = nullptr;
};

json::ReadStatus from_json(const json::Value& v, StoredId& out) {
    out.uuid = json::hyphenated_uuid_in_text(v);
    out.value = nullptr;
    if (out.uuid) return {};
    return json::from_json(v, out.value);
}

// The stored members before the id is read with the reader its kind asks for.
struct RawNodeRef {
    NodeKind kind = NodeKind::Destination;
    StoredId id;
};

constexpr stored::Record kRawNodeRef{"DestinationNodeRef", [](auto& f, auto& r) {
    f("kind", r.kind);
    f("id", r.id);
}};

}  // namespace

json::ReadStatus from_json(const json::Value& v, DestinationNodeRef& out) {
    RawNodeRef raw;
    // On failure here or in the id readers below, `out` keeps its previous value.
    if (auto s = json::read_record(v, kRawNodeRef, raw); !s) return s;
    if (raw.id.uuid) {
        out = raw.kind == NodeKind::Destination ? DestinationNodeRef::destination(DestinationId(*raw.id.uuid))
                                                : DestinationNodeRef::group(DestinationGroupId(*raw.id.uuid));
        return {};
    }
    // The id was not a plain hyphenated UUID, so the typed reader decides whether it is accepted
    // and which error is reported.
    if (raw.kind == NodeKind::Destination) {
        auto id = json::read<DestinationId>(*raw.id.value);
        if (!id) return std::unexpected(std::move(id).error());
        out = DestinationNodeRef::destination(*id);
    } else {
        auto id = json::read<DestinationGroupId>(*raw.id.value);
        if (!id) return std::unexpected(std::move(id).error());
        out = DestinationNodeRef::group(*id);
    }
    return {};
}

void to_json(json::Writer& w, const DestinationNodeRef& ref) {
    w.begin_object();
    if (const auto* destination = ref.get_if<DestinationNodeRef::Destination>()) {
        w.member("kind", kNodeKindNames[0]);
        w.member("id", destination->id);
    } else if (const auto* group = ref.get_if<DestinationNodeRef::Group>()) {
        w.member("kind", kNodeKindNames[1]);
        w.member("id", group->id);
    }
    w.end_object();
}

std::string debug_text(const DestinationNodeRef& ref) {
    return std::visit(lib_utils::overloaded{
                          [](const DestinationNodeRef::Destination& d) { return fmt::format("Destination({:?})", d.id); },
                          [](const DestinationNodeRef::Group& g) { return fmt::format("Group({:?})", g.id); },
                      },
                      ref.kind);
}

}  // namespace lib_model::dest_dict::model
