#pragma once
// A literal reference of the derived group hierarchy, written step by step from its
// definition with no care for speed: every group tested as a candidate child of every
// other, every candidate tested against every third group, member sets as ordered
// sets, sort keys built inside the comparisons. The fast derivation must give exactly
// its answers; the benchmark runs it as the peer.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib_model/dest_dict/dictionary.hpp"

namespace literal_hierarchy {

using namespace lib_model;
using namespace lib_model::dest_dict::model;

inline DerivedHierarchy derive(const DestinationDictionary& d) {
    std::map<DestinationGroupId, std::set<DestinationId>> sets;
    for (const auto& [id, group] : d.groups) {
        const std::vector<DestinationId> members = d.destination_ids_for_group(id);
        sets[id] = std::set<DestinationId>(members.begin(), members.end());
    }
    const auto within = [](const std::set<DestinationId>& inner, const std::set<DestinationId>& outer) {
        return std::includes(outer.begin(), outer.end(), inner.begin(), inner.end());
    };
    DerivedHierarchy result;
    for (const auto& [p, sp] : sets) {
        if (sp.empty()) {
            result[p] = {};
            continue;
        }
        std::vector<DestinationGroupId> direct;
        for (const auto& [g, sg] : sets) {
            const bool candidate = g != p && !sg.empty() && sg.size() < sp.size() && within(sg, sp);
            if (!candidate) continue;
            bool between = false;
            for (const auto& [h, sh] : sets) {
                if (h == p || h == g || sh.empty()) continue;
                if (sg.size() < sh.size() && sh.size() < sp.size() && within(sg, sh) && within(sh, sp)) between = true;
            }
            if (!between) direct.push_back(g);
        }
        std::sort(direct.begin(), direct.end(), [&](DestinationGroupId a, DestinationGroupId b) {
            if (sets[a].size() != sets[b].size()) return sets[a].size() > sets[b].size();
            const std::string ka = d.groups.at(a).sort_key();
            const std::string kb = d.groups.at(b).sort_key();
            if (ka != kb) return ka < kb;
            return a < b;
        });
        std::set<DestinationId> covered;
        for (const DestinationGroupId& g : direct) covered.insert(sets[g].begin(), sets[g].end());
        std::vector<DestinationId> held;
        for (const DestinationId& id : sp) {
            if (!covered.contains(id)) held.push_back(id);
        }
        std::sort(held.begin(), held.end(), [&](DestinationId a, DestinationId b) {
            const Destination* ra = d.find_destination(a);
            const Destination* rb = d.find_destination(b);
            if ((ra == nullptr) != (rb == nullptr)) return ra == nullptr;
            if (ra != nullptr && ra->sort_key() != rb->sort_key()) return ra->sort_key() < rb->sort_key();
            return a < b;
        });
        std::vector<DestinationNodeRef>& list = result[p];
        for (const DestinationGroupId& g : direct) list.push_back(DestinationNodeRef::group(g));
        for (const DestinationId& id : held) list.push_back(DestinationNodeRef::destination(id));
    }
    return result;
}

}  // namespace literal_hierarchy
