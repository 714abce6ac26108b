#pragma once
// A small dictionary on lib-model's small model for the tests of the dictionary's edit
// commands and of the dictionary editor: destinations, groups, rows, bound target points and manual messages made with
// short names ("d1", "g1", "p1", "m1") whose ids sort in name order, and a short text
// for each batch item ("remove d1", "unbind p1 d1", ...) so tables of expected item
// lists stay readable.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "lib_model/commands/dest_dict.hpp"
#include "lib_model/commands/dictionary_edits/dictionary_batch.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/testing/model_fixture.hpp"

namespace dest_dict_fixture {

using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::PathPointId;
using lib_model::SignKey;
using lib_model::SignMsgKey;
using lib_model::commands::dictionary_edits::CompositeItem;
using lib_model::commands::dictionary_edits::ModelCmd;
using lib_model::dest_dict::model::Destination;
using lib_model::dest_dict::model::DestinationGroup;
using lib_model::dest_dict::model::DestinationGroupMembership;
using lib_model::dest_dict::model::DestinationHierarchyRow;
using lib_model::dest_dict::model::DestinationNodeRef;
using lib_model::dest_dict::model::MessageAtom;
using lib_model::dest_dict::model::MessageAtomMode;

// An id whose text sorts by `kind` (1 destinations, 2 groups, 3 points, 4 messages),
// then by `n`.
inline lib_utils::Uuid ordered_uuid(std::uint64_t kind, std::uint64_t n) {
    return lib_utils::Uuid::from_u64_pair((kind << 48) | 0x4000, 0x8000'0000'0000'0000ull | n);
}

struct Dictionary : model_fixture::SmallModel {
    std::map<lib_utils::Uuid, std::string> names;
    SignKey sign_key = SignKey(ordered_uuid(5, 1));

    auto& dictionary() { return model.destination_dictionary; }

    // Destination "dN" (N from the name), main message `label` in text mode.
    DestinationId destination(const std::string& name, const std::string& label = {}) {
        Destination d;
        d.id = DestinationId(ordered_uuid(1, number(name)));
        d.msg.text = label;
        d.level_key = ground;
        d.level_code = "L0";
        names[d.id.uuid()] = name;
        return dictionary().insert_destination(std::move(d));
    }
    DestinationGroupId group(const std::string& name, const std::string& label = {}) {
        DestinationGroup g;
        g.id = DestinationGroupId(ordered_uuid(2, number(name)));
        g.msg.text = label;
        names[g.id.uuid()] = name;
        return dictionary().insert_group(std::move(g));
    }
    void member(DestinationGroupId g, DestinationId d) { dictionary().memberships.push_back({g, d}); }
    void hierarchy(DestinationGroupId from, DestinationNodeRef to) { dictionary().hierarchy_overrides.push_back({from, to}); }

    // Target point "pN" at x = N metres on the ground level, bound when `bound` is given.
    PathPointId target(const std::string& name, std::optional<DestinationId> bound = std::nullopt) {
        auto id = model.add_pathpoint_at_level_pos2_id(ground, PathPointId(ordered_uuid(3, number(name))),
                                                        {static_cast<float>(number(name)), 0.0f});
        auto* point = *model.pathpoint_mut(*model.pathpoint_index_by_id(*id));
        point->kind = lib_model::path::PathPointKind::TargetPoint;
        point->destination_id = bound;
        names[id->uuid()] = name;
        return *id;
    }
    // Manual message "mN" on face `face` of the fixture's sign, naming `source`.
    SignMsgKey manual(const std::string& name, DestinationNodeRef source, std::uint8_t face = 0) {
        lib_model::sign_msg::SignMsgManual m;
        m.sfk = {sign_key, face};
        m.source = source;
        const SignMsgKey key(ordered_uuid(4, number(name)));
        (void)model.sign_messages.insert(key, lib_model::sign_msg::SignMsgType{m});
        names[key.uuid()] = name;
        return key;
    }

    std::string name_of(const lib_utils::Uuid& id) const {
        const auto it = names.find(id);
        return it == names.end() ? fmt::format("{}", id) : it->second;
    }
    template <class Key>
    std::string name(const Key& key) const {
        return name_of(key.uuid());
    }
    std::string name(const std::optional<DestinationId>& id) const { return id ? name(*id) : "-"; }
    std::string name(const DestinationNodeRef& node) const {
        if (const auto* d = node.get_if<DestinationNodeRef::Destination>()) return name(d->id);
        return name(node.get_if<DestinationNodeRef::Group>()->id);
    }

    // "create d1", "update d1", "remove g1", "add g1 d1", "drop g1 d1" (a membership
    // removal), "unlink g1 d2" (a hierarchy removal), "bind p1 - d1", "kind p1",
    // "detach m1"; anything else by its debug form.
    std::string describe(const CompositeItem& item) const {
        namespace ddc = lib_model::dest_dict::commands;
        using lib_model::commands::path_point::PathPointCmd;
        using lib_model::commands::sign::SignCmd;
        if (const auto* c = item.get_if<ddc::DestinationCmd>()) {
            if (const auto* x = c->get_if<ddc::DestinationCmd::Create>()) return "create " + name((*x->destination).id);
            if (const auto* x = c->get_if<ddc::DestinationCmd::Update>()) return "update " + name(x->id);
            if (const auto* x = c->get_if<ddc::DestinationCmd::Remove>()) return "remove " + name(x->id);
        }
        if (const auto* c = item.get_if<ddc::DestinationGroupCmd>()) {
            if (const auto* x = c->get_if<ddc::DestinationGroupCmd::Create>()) return "create " + name((*x->group).id);
            if (const auto* x = c->get_if<ddc::DestinationGroupCmd::Update>()) return "update " + name(x->id);
            if (const auto* x = c->get_if<ddc::DestinationGroupCmd::Remove>()) return "remove " + name(x->id);
        }
        if (const auto* c = item.get_if<ddc::DestinationMembershipCmd>()) {
            if (const auto* x = c->get_if<ddc::DestinationMembershipCmd::Add>()) {
                return "add " + name(x->row.group_id) + " " + name(x->row.dest_id);
            }
            const auto& row = c->get_if<ddc::DestinationMembershipCmd::Remove>()->row;
            return "drop " + name(row.group_id) + " " + name(row.dest_id);
        }
        if (const auto* c = item.get_if<ddc::DestinationHierarchyOverrideCmd>()) {
            if (const auto* x = c->get_if<ddc::DestinationHierarchyOverrideCmd::Remove>()) {
                return "unlink " + name(x->row.from_group_id) + " " + name(x->row.to_ref);
            }
        }
        if (const auto* c = item.get_if<PathPointCmd>()) {
            if (const auto* x = c->get_if<PathPointCmd::PathPointSetDestination>()) {
                return "bind " + name(x->point) + " " + name(x->before) + " " + name(x->after);
            }
            if (const auto* x = c->get_if<PathPointCmd::PathPointSetKind>()) return "kind " + name(x->point);
        }
        if (const auto* c = item.get_if<SignCmd>()) {
            if (const auto* x = c->get_if<SignCmd::SignMsgManualRemove>()) return "detach " + name(x->key);
        }
        return lib_model::commands::debug_text(item);
    }
    std::vector<std::string> describe(const std::vector<CompositeItem>& items) const {
        std::vector<std::string> out;
        for (const auto& item : items) out.push_back(describe(item));
        return out;
    }
    // The items of a dictionary batch, described; empty for none.
    std::vector<std::string> describe(const std::optional<ModelCmd>& command) const {
        if (!command) return {};
        const auto* items = lib_model::commands::dictionary_edits::dictionary_batch_items(*command);
        return items == nullptr ? std::vector<std::string>{"not a dictionary batch"} : describe(*items);
    }

private:
    static std::uint64_t number(const std::string& name) { return std::stoull(name.substr(1)); }
};

// The "history-…" label of a dictionary batch.
inline std::string label_of(const ModelCmd& command) {
    const auto* batch = command.get_if<ModelCmd::DestinationDictionaryBatch>();
    if (batch == nullptr || !batch->description.message) return "";
    return std::string(batch->description.message->view());
}

}  // namespace dest_dict_fixture
