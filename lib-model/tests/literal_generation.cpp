/*
 * Works out which routes from a decision point become lines on its signs, and records traces and
 * diagnostics about the choices. Routes are searched per first hop, filtered, ranked and matched
 * to sign faces by direction. The survivors become leaves, which a planner merges into destination
 * groups, first by distance and ambiguity, then to fit the capacity of the face. Finger posts get
 * a second limit over the whole sign. Stored overrides come last, because they redistribute the
 * number of lines the automatic plan settled on.
 */
#include "literal_generation.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <fmt/core.h>

#include "lib_model/dest_dict/hierarchy.hpp"
#include "lib_model/graph/search.hpp"
#include "lib_model/model/path_network.hpp"
#include "lib_utils/overloaded.hpp"

namespace literal_generation {

namespace pn = lib_model::model::path_network;
using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::PathSegmentId;
using lib_model::SignFaceRef;
using lib_model::dest_dict::model::AmbiguityOverride;
using lib_model::dest_dict::model::DestinationDictionary;
using lib_model::dest_dict::model::DestinationNodeRef;
using lib_model::graph::EdgeIndex;
using lib_model::messaging::AggregationReason;
using lib_model::messaging::AmbiguitySource;
using lib_model::messaging::CapacityCutoff;
using lib_model::messaging::ResolvedRouteCandidate;
using lib_model::messaging::RouteAggregatedMessage;
using lib_model::messaging::RouteAggregationMergeCandidateTrace;
using lib_model::messaging::RouteAggregationTrace;
using lib_model::messaging::RouteAggregationTraceDetail;
using lib_model::messaging::RouteDisclosurePolicy;
using lib_model::messaging::RouteLeafCandidate;
using lib_model::messaging::TraceStage;
using lib_model::path::PathPoint;
using lib_model::path::PathPointKind;
using lib_model::path::PathSegment;
using lib_model::routing::RouteChoiceFiltered;
using lib_model::routing::RouteChoiceFilterReason;
using lib_model::routing::RouteChoiceRejected;
using lib_model::routing::RouteChoiceRejectReason;
using lib_model::routing::RoutePath;
using lib_model::sign::Sign;
using lib_model::sign::sign_type::Direction;
using lib_model::sign::sign_type::FaceConfiguration;
using lib_model::sign::sign_type::SignCategory;
using lib_model::sign_msg::SignMsgDirAuto;
using lib_model::sign_msg::SignMsgIdAuto;
using lib_model::sign_msg::SignMsgManual;
using lib_model::sign_msg::SignMsgNavAuto;
using lib_model::sign_msg::SignMsgType;
using Detail = RouteAggregationTraceDetail;
using GroupMap = std::map<DestinationGroupId, std::vector<PathPointId>>;
using Indices = std::vector<std::uint64_t>;

namespace {

// ---------------------------------------------------------------------------------------
// Small helpers.

// IEEE total order: -1, 0, 1.
int total(float a, float b) {
    // Raw float bits order like integers for positive values but in reverse for negative ones, so
    // the latter get their lower 31 bits flipped. -0.0f has the bits 0x80000000, which become -1,
    // while +0.0f stays 0, so -0.0f sorts first. Unlike operator<, this also gives NaN a fixed
    // place, which keeps the sort comparators below consistent.
    auto key = [](float f) {
        auto bits = std::bit_cast<std::int32_t>(f);
        if (bits < 0) bits ^= 0x7FFFFFFF;
        return bits;
    };
    return key(a) < key(b) ? -1 : key(a) > key(b) ? 1 : 0;
}

// Needs nothing but operator< from the type, so ids and whole vectors can share it. Comparators
// chain it as "if (int c = ...) return c", where 0 means a tie and the next key decides.
template <class T>
int three(const T& a, const T& b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

// Absent first, then destinations, then groups, by id.
int ref_order(const std::optional<DestinationNodeRef>& a, const std::optional<DestinationNodeRef>& b) {
    // The kind is settled before an id is read, so id_of is reached only when both refs are
    // present and of the same kind.
    const auto rank = [](const std::optional<DestinationNodeRef>& r) {
        if (!r) return 0;
        return r->is<DestinationNodeRef::Destination>() ? 1 : 2;
    };
    if (rank(a) != rank(b)) return rank(a) < rank(b) ? -1 : 1;
    if (!a) return 0;
    const auto id_of = [](const DestinationNodeRef& r) {
        if (const auto* d = r.get_if<DestinationNodeRef::Destination>()) return d->id.uuid();
        return r.get_if<DestinationNodeRef::Group>()->id.uuid();
    };
    return three(id_of(*a), id_of(*b));
}

// Folds a value into a running maximum while skipping NaN. std::max returns its first argument
// when the comparison is false, so a NaN in the running value would otherwise stick for the rest
// of the fold.
float nan_max(float running, float value) {
    if (std::isnan(value)) return running;
    if (std::isnan(running)) return value;
    return std::max(running, value);
}

// Callers start from infinity, so a set whose distances are NaN throughout yields infinity rather
// than NaN.
float nan_min(float running, float value) {
    if (std::isnan(value)) return running;
    if (std::isnan(running)) return value;
    return std::min(running, value);
}

// Sorting by key fixes the order in which signs are planned and returned, whatever order
// model.signs iterates in.
std::vector<SignKey> signs_at(const Model& model, const PathPointId& point) {
    std::vector<SignKey> keys;
    for (const auto& [key, sign] : model.signs) {
        if (sign.decision_point == point) keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::vector<SignFaceRef> face_refs(const Model& model, const SignKey& key) {
    std::vector<SignFaceRef> refs;
    if (const auto* sign = model.signs.get(key)) {
        for (const auto& face : sign->faces) refs.push_back({key, face.face_idx});
    }
    return refs;
}

// ---------------------------------------------------------------------------------------
// Route choices.

std::optional<float> signing_limit(const Model& model, const DestinationId& d) {
    // Gathers limits in metres from the destination's active groups and from the destination
    // itself, takes the strictest and converts it to model units. With 500 m on a group, 300 m on
    // the destination and 0.5 m per unit, the result is 300 / 0.5 = 600 units. Non-finite values
    // are left out, and nullopt means there is no limit.
    const auto& dict = model.destination_dictionary;
    std::vector<float> values;
    for (const auto& gid : dict.group_ids_for_destination(d)) {
        const auto* g = dict.find_group(gid);
        if (g && g->is_active && g->signing_distance_m && std::isfinite(*g->signing_distance_m)) {
            values.push_back(*g->signing_distance_m);
        }
    }
    if (const auto* dest = dict.find_destination(d)) {
        if (dest->signing_distance_m && std::isfinite(*dest->signing_distance_m)) values.push_back(*dest->signing_distance_m);
    }
    if (values.empty()) return std::nullopt;
    float smallest = values.front();
    for (float v : values) {
        if (total(v, smallest) < 0) smallest = v;
    }
    return smallest / lib_model::units::meters_per_unit(model.length_unit);
}

// Negative means a is the better route. A heavier first hop wins outright, so weight 5 at distance
// 900 beats weight 3 at distance 100; the ids and the path merely make ties repeatable. The reject
// reasons in route_choice_diagnostics_for_dp_id test weight and distance in this same order, so
// the two must change together.
int preference(const RouteChoiceCandidate& a, const RouteChoiceCandidate& b) {
    if (int c = -total(a.first_hop_weight, b.first_hop_weight)) return c;
    if (int c = total(a.distance, b.distance)) return c;
    if (int c = three(a.first_hop_segment_id, b.first_hop_segment_id)) return c;
    const auto pa = a.path.to_vector();
    const auto pb = b.path.to_vector();
    if (int c = three(pa, pb)) return c;
    return three(a.first_hop_point_id, b.first_hop_point_id);
}

// Puts the routes of one target next to each other, best first. Both the keep-best filter and the
// diagnostics take the first route of a target as the winner.
int by_target_then_preference(const RouteChoiceCandidate& a, const RouteChoiceCandidate& b) {
    if (int c = three(a.target_point_id, b.target_point_id)) return c;
    return preference(a, b);
}

}  // namespace

// Searches outwards once per incident segment, so a target reachable through three first hops can
// yield three candidates, one shortest path for each. Routes beyond the signing limit go to
// filtered with their reason instead of vanishing. A node that is not a decision point gives an
// empty result, not an error.
lib_utils::Result<RouteChoiceAvailability> route_choice_availability_for_dp(const Model& model, NodeIndex index) {
    const auto dp = pn::pathpoint(model.paths, index);
    if (!dp) return std::unexpected(dp.error());
    RouteChoiceAvailability result;
    if ((*dp)->kind != PathPointKind::DecisionPoint) return result;
    const auto level = (*dp)->level_key;
    // The decision point is hidden from the search. Otherwise a path could leave by one segment,
    // return through the point and leave by another, and its first hop would no longer describe
    // the route. Nodes on other levels are hidden too, which keeps routes on the level of the
    // decision point.
    const auto view = lib_model::graph::filtered(
        model.paths, [&](NodeIndex n, const PathPoint& p) { return n != index && p.level_key == level; },
        lib_model::graph::AdmitAll{});
    for (const auto& inc : model.paths.incident(index)) {
        const auto segment = pn::pathsegment(model.paths, inc.edge);
        if (!segment) return std::unexpected(segment.error());
        const auto first_hop = pn::pathpoint(model.paths, inc.other);
        if (!first_hop) return std::unexpected(first_hop.error());
        if (inc.other == index) continue;
        const auto visited = lib_model::graph::depth_first_order(view, inc.other);
        for (const NodeIndex n : visited) {
            const PathPoint& target = *model.paths.node_weight(n);
            if (target.kind != PathPointKind::TargetPoint) continue;
            // With a heuristic of 0 the A* search behaves like Dijkstra, so it finds the shortest
            // length as long as segment lengths are not negative. It starts at the first hop, not
            // at the decision point.
            const auto found = lib_model::graph::astar<float>(
                view, inc.other, [&](NodeIndex x) { return x == n; },
                [](EdgeIndex, const PathSegment& s) { return s.length; }, [](NodeIndex) { return 0.0f; });
            if (!found) continue;
            RouteChoiceCandidate c;
            // The search cost leaves out the segment between the decision point and the first hop.
            // A cost of 120 behind a first segment of length 30 gives a distance of 150.
            c.distance = found->cost + (*segment)->length;
            // The decision point is put in front by hand because the view hides it from the
            // search. That places the first hop at index 1, which resolved_for_face and leaves_of
            // read as path[1].
            std::vector<PathPointId> ids{(*dp)->id};
            for (const NodeIndex p : found->nodes) {
                const auto point = pn::pathpoint(model.paths, p);
                if (!point) return std::unexpected(point.error());
                ids.push_back((*point)->id);
            }
            c.path = RoutePath(ids);
            c.decision_point_id = (*dp)->id;
            c.target_point_id = target.id;
            c.first_hop_segment_id = (*segment)->id;
            c.first_hop_point_id = (*first_hop)->id;
            c.first_hop_weight = (*segment)->weight;
            std::optional<float> limit;
            if (target.destination_id) limit = signing_limit(model, *target.destination_id);
            // Both sides are in model units. The comparison is strict, so a route exactly at the
            // limit stays a candidate.
            if (limit && c.distance > *limit) {
                result.filtered.push_back({c, {RouteChoiceFilterReason::SigningDistance{*limit, c.distance}}});
            } else {
                result.candidates.push_back(c);
            }
        }
    }
    return result;
}

// Adds a fixed order and the optional keep-best rule to the raw search result. Since the sort puts
// the best route of a target first, keeping the first one met per target is enough. The later ones
// move to filtered along with the winner's weight and distance, which shows what they lost
// against.
lib_utils::Result<RouteChoiceAvailability> available_route_choice_availability_for_dp(const Model& model,
                                                                                    NodeIndex index) {
    auto a = route_choice_availability_for_dp(model, index);
    if (!a) return a;
    std::stable_sort(a->candidates.begin(), a->candidates.end(),
                     [](const auto& x, const auto& y) { return by_target_then_preference(x, y) < 0; });
    const auto dp = pn::pathpoint(model.paths, index);
    if (!dp) return std::unexpected(dp.error());
    if ((*dp)->only_keep_best_route_per_target) {
        std::vector<RouteChoiceCandidate> kept;
        for (const auto& c : a->candidates) {
            const RouteChoiceCandidate* first = nullptr;
            // kept holds at most one entry per target, so the loop finds that entry or nothing.
            // The pointer is used up before kept can grow and move its elements.
            for (const auto& k : kept) {
                if (k.target_point_id == c.target_point_id) first = &k;
            }
            if (first == nullptr) {
                kept.push_back(c);
            } else {
                a->filtered.push_back(
                    {c, {RouteChoiceFilterReason::KeepBestRoutePerTarget{first->first_hop_weight, first->distance}}});
            }
        }
        a->candidates = kept;
    }
    return a;
}

// Reports per target which route won and why others lost. Targets are taken from the candidates,
// so a target whose routes were filtered out entirely gets no entry. With the keep-best rule on,
// the losers appear under filtered and rejected stays empty.
lib_utils::Result<std::vector<RouteChoiceDiagnostics>> route_choice_diagnostics_for_dp_id(const Model& model,
                                                                                        const PathPointId& id) {
    const auto index = pn::pathpoint_index_by_id(model.pathpoint_id_map, id);
    if (!index) return std::unexpected(index.error());
    auto a = available_route_choice_availability_for_dp(model, *index);
    if (!a) return std::unexpected(a.error());
    std::stable_sort(a->filtered.begin(), a->filtered.end(), [](const auto& x, const auto& y) {
        return by_target_then_preference(x.candidate, y.candidate) < 0;
    });
    std::vector<RouteChoiceDiagnostics> result;
    std::set<PathPointId> targets;
    for (const auto& c : a->candidates) targets.insert(c.target_point_id);
    for (const auto& target : targets) {
        RouteChoiceDiagnostics d;
        d.decision_point_id = id;
        d.target_point_id = target;
        bool first = true;
        for (const auto& c : a->candidates) {
            if (c.target_point_id != target) continue;
            if (first) {
                d.accepted = c;
                first = false;
                continue;
            }
            // The reasons follow the keys of preference(): a lighter first hop, then equal weight
            // with a longer distance, then a tie-break. If the accepted route has weight 4 and
            // distance 80 and the other weight 4 and distance 95, the reason is
            // EqualWeightDistance with 4, 80 and 95.
            RouteChoiceRejectReason reason;
            if (total(d.accepted.first_hop_weight, c.first_hop_weight) > 0) {
                reason.kind = RouteChoiceRejectReason::FirstHopWeight{d.accepted.first_hop_weight, c.first_hop_weight};
            } else if (total(d.accepted.distance, c.distance) < 0) {
                reason.kind = RouteChoiceRejectReason::EqualWeightDistance{d.accepted.first_hop_weight,
                                                                           d.accepted.distance, c.distance};
            } else {
                reason.kind = RouteChoiceRejectReason::DeterministicTieBreak{d.accepted.first_hop_segment_id,
                                                                             c.first_hop_segment_id};
            }
            d.rejected.push_back({c, reason});
        }
        for (const auto& f : a->filtered) {
            if (f.candidate.target_point_id == target) d.filtered.push_back(f);
        }
        result.push_back(d);
    }
    return result;
}

namespace {

// ---------------------------------------------------------------------------------------
// Route candidates per face.

float priority_weight(const Model& model, const DestinationId& d) {
    // Takes the larger of the destination's own weight and those of its active groups. A
    // destination of weight 3 with an active group of 5 and an inactive one of 9 gives 5. A
    // destination missing from the dictionary starts at 1.
    const auto& dict = model.destination_dictionary;
    const auto* dest = dict.find_destination(d);
    float w = dest ? static_cast<float>(dest->weight) : 1.0f;
    for (const auto& gid : dict.group_ids_for_destination(d)) {
        const auto* g = dict.find_group(gid);
        if (g && g->is_active && static_cast<float>(g->weight) > w) w = static_cast<float>(g->weight);
    }
    return w;
}

int resolved_preference(const ResolvedRouteCandidate& a, const ResolvedRouteCandidate& b) {
    // Repacks both routes so that preference() stays the one place where routes are ranked. The
    // braces fill fields by position, and several ids share a type, so a changed field order in
    // RouteChoiceCandidate could mix them up without a compile error.
    RouteChoiceCandidate x{a.path, a.decision_point_id, a.target_point_id, a.first_hop_segment_id,
                           a.first_hop_point_id, a.first_hop_weight, a.distance};
    RouteChoiceCandidate y{b.path, b.decision_point_id, b.target_point_id, b.first_hop_segment_id,
                           b.first_hop_point_id, b.first_hop_weight, b.distance};
    return preference(x, y);
}

// Selects the routes one face may show and reduces them to the best one per target. Direction
// signs judge a route by where its first hop lies, while other categories accept routes in all
// directions. A missing sign type, a face index outside the type or a failed lookup aborts with an
// error; a route that merely does not fit is skipped.
lib_utils::Result<std::vector<ResolvedRouteCandidate>> resolved_for_face(const Model& model,
                                                                         std::span<const RouteChoiceCandidate> routes,
                                                                         const SignFaceRef& face, const Sign& sign,
                                                                         lib_geometry::Pos2 dp_pos) {
    const auto* type = model.sign_types.get(sign.id.stk);
    if (!type) return lib_utils::fail("Unable to get signtype for SignFace key {}", lib_model::debug_text(face));
    if (face.face_idx >= type->faces.size()) return lib_utils::fail("SignType face index {} not found", face.face_idx);
    const auto& type_face = type->faces[face.face_idx];
    const float rotation = Sign::face_rotation(sign.rot, type_face.rot_relative);
    std::vector<ResolvedRouteCandidate> out;
    for (const auto& route : routes) {
        // A route needs a decision point and a first hop, otherwise path[1] would be out of range.
        if (route.path.size() < 2) continue;
        const auto hop = pn::pathpoint_by_id(model.paths, model.pathpoint_id_map, route.path[1]);
        if (!hop) return std::unexpected(hop.error());
        // Worked out for signs of all categories, because the direction is stored with the route
        // even where it does not decide acceptance. A failure here therefore fails other signs as
        // well as direction signs.
        const auto direction = Sign::direction_for_ps(rotation, dp_pos, (*hop)->pos2);
        if (!direction) return std::unexpected(direction.error());
        bool accepted = true;
        if (sign.id.category == SignCategory::Direction) {
            // On a finger post the sector index has to equal the face index, so a first hop
            // without a sector is accepted by no face. The sector is looked up with the rotation
            // of the sign, not of the face.
            if (type->face_configuration == FaceConfiguration::FingerPost) {
                const auto sector = type->fingerpost_sector_index_for_path_segment(sign.rot, dp_pos, (*hop)->pos2);
                accepted = sector && *sector == face.face_idx;
            } else {
                accepted = type_face.acceptable_directions.contains(*direction);
            }
        }
        if (!accepted) continue;
        const auto target = pn::pathpoint_by_id(model.paths, model.pathpoint_id_map, route.target_point_id);
        if (!target) return std::unexpected(target.error());
        if (!(*target)->destination_id) continue;
        const DestinationId d = *(*target)->destination_id;
        out.push_back({route.path, route.decision_point_id, route.target_point_id, route.first_hop_segment_id,
                       route.first_hop_point_id, route.first_hop_weight, route.distance, priority_weight(model, d), d,
                       *direction});
    }
    // Brings routes with the same target together, best first, so the loop below can drop
    // duplicates by looking at the last kept entry alone. Later stages count on one route per
    // target and face.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a.target_point_id != b.target_point_id) return a.target_point_id < b.target_point_id;
        return resolved_preference(a, b) < 0;
    });
    std::vector<ResolvedRouteCandidate> kept;
    for (const auto& r : out) {
        if (!kept.empty() && kept.back().target_point_id == r.target_point_id) continue;
        kept.push_back(r);
    }
    return kept;
}

using FaceList = std::vector<std::pair<SignFaceRef, std::vector<ResolvedRouteCandidate>>>;

// Resolves the faces one by one, then makes targets unique across a finger post: a target accepted
// by several faces stays on the face with the best route. On other signs a target may appear on
// more than one face. A face left without routes keeps its entry, so there is later one plan per
// face.
lib_utils::Result<FaceList> resolved_for_sign(const Model& model, const SignKey& key,
                                              std::span<const RouteChoiceCandidate> routes, const Sign& sign,
                                              lib_geometry::Pos2 dp_pos) {
    FaceList faces;
    for (const auto& face : face_refs(model, key)) {
        auto r = resolved_for_face(model, routes, face, sign, dp_pos);
        if (!r) return std::unexpected(r.error());
        faces.emplace_back(face, *r);
    }
    const auto* type = model.sign_types.get(sign.id.stk);
    if (type && type->face_configuration == FaceConfiguration::FingerPost) {
        // A route together with its origin. face_pos and pos locate it in faces, while face_idx
        // breaks ties between equal routes.
        struct E {
            std::size_t face_pos;
            std::uint8_t face_idx;
            std::size_t pos;
            ResolvedRouteCandidate c;
        };
        std::vector<E> all;
        for (std::size_t f = 0; f < faces.size(); ++f) {
            for (std::size_t i = 0; i < faces[f].second.size(); ++i) {
                all.push_back({f, faces[f].first.face_idx, i, faces[f].second[i]});
            }
        }
        std::stable_sort(all.begin(), all.end(), [](const E& a, const E& b) {
            if (a.c.target_point_id != b.c.target_point_id) return a.c.target_point_id < b.c.target_point_id;
            if (int c = resolved_preference(a.c, b.c)) return c < 0;
            if (a.face_idx != b.face_idx) return a.face_idx < b.face_idx;
            return a.face_pos < b.face_pos;
        });
        // The best route of a target comes first in the sorted list, so the first insertion into
        // seen wins and its place is noted in keep. Rebuilding the faces from keep preserves the
        // order within each face.
        std::set<std::pair<std::size_t, std::size_t>> keep;
        std::set<PathPointId> seen;
        for (const auto& e : all) {
            if (seen.insert(e.c.target_point_id).second) keep.insert({e.face_pos, e.pos});
        }
        for (std::size_t f = 0; f < faces.size(); ++f) {
            std::vector<ResolvedRouteCandidate> rest;
            for (std::size_t i = 0; i < faces[f].second.size(); ++i) {
                if (keep.contains({f, i})) rest.push_back(faces[f].second[i]);
            }
            faces[f].second = rest;
        }
    }
    return faces;
}

// Decides which leaf speaks for a merged line; negative means a is preferred. The higher priority
// weight counts first, then the shorter distance, and the other keys break ties. A leaf without a
// destination sorts before one that has it.
int cmp_representative(const RouteLeafCandidate& a, const RouteLeafCandidate& b) {
    if (int c = -total(a.priority_weight, b.priority_weight)) return c;
    if (int c = total(a.distance, b.distance)) return c;
    if (int c = three(a.first_hop_point_id, b.first_hop_point_id)) return c;
    if (int c = three(a.target_point_id, b.target_point_id)) return c;
    if (a.destination_id.has_value() != b.destination_id.has_value()) return a.destination_id ? 1 : -1;
    if (a.destination_id) {
        if (int c = three(*a.destination_id, *b.destination_id)) return c;
    }
    return three(a.path.to_vector(), b.path.to_vector());
}

// Finds the leaf a finished message stands for, so that inherited() can look for a stored message
// about the same target. Leaves on the message's own first hop are preferred, because a group
// merged over several hops carries just one of them. Returns null when the message covers none of
// the leaves. The pointer refers into leaves and must not outlive it.
const RouteLeafCandidate* representative_leaf(const std::vector<RouteLeafCandidate>& leaves,
                                              const RouteAggregatedMessage& m) {
    std::vector<const RouteLeafCandidate*> covered;
    for (const auto& leaf : leaves) {
        const auto& ids = m.covered_target_point_ids;
        if (std::find(ids.begin(), ids.end(), leaf.target_point_id) != ids.end()) covered.push_back(&leaf);
    }
    const auto least = [](const std::vector<const RouteLeafCandidate*>& list) -> const RouteLeafCandidate* {
        const RouteLeafCandidate* best = nullptr;
        for (const auto* l : list) {
            if (!best || cmp_representative(*l, *best) < 0) best = l;
        }
        return best;
    };
    std::vector<const RouteLeafCandidate*> on_hop;
    for (const auto* l : covered) {
        if (l->first_hop_point_id == m.first_hop_point_id) on_hop.push_back(l);
    }
    if (!on_hop.empty()) return least(on_hop);
    return least(covered);
}

// ---------------------------------------------------------------------------------------
// The destination planner.

struct Context {
    std::string sort_key;
    std::optional<float> signing_distance;
    std::optional<float> expand_distance;
    std::unordered_set<DestinationId> members;
    DestinationGroupId group_id;
    std::uint64_t count = 0;
    std::uint64_t depth = 0;
    float weight = 0;
    bool active = true;
    std::optional<AmbiguityOverride> override_value;
};

// A prospective line on a face. leaves holds indices into the sorted leaf vector of aggregate(),
// so an item means nothing without that vector. Together the items split the leaves without
// overlap: they start as one item per leaf, and a merge replaces exactly those items whose leaves
// it takes over.
struct Item {
    Indices leaves;
    PathPointId first_hop;
    float distance = 0;
    float weight = 0;
    std::optional<DestinationNodeRef> display;
    AggregationReason reason = AggregationReason::Destination;
    std::optional<Direction> direction;
};

struct Planner {
    RouteDisclosurePolicy policy;
    std::vector<Context> contexts;
};

// Computes how many levels of groups lie below g along the longest chain. A group holding only
// destinations has depth 0, and a group containing that one has depth 1. visiting breaks cycles by
// counting a group already on the current path as 0; without it the recursion would not end.
std::uint64_t depth_of(const DestinationGroupId& g, const std::map<DestinationGroupId, std::vector<DestinationNodeRef>>& children,
                       std::map<DestinationGroupId, std::uint64_t>& memo, std::set<DestinationGroupId>& visiting) {
    if (auto it = memo.find(g); it != memo.end()) return it->second;
    if (visiting.contains(g)) return 0;
    visiting.insert(g);
    std::uint64_t depth = 0;
    bool has_group = false;
    std::uint64_t best = 0;
    if (auto it = children.find(g); it != children.end()) {
        for (const auto& child : it->second) {
            if (const auto* group = child.get_if<DestinationNodeRef::Group>()) {
                has_group = true;
                best = std::max(best, depth_of(group->id, children, memo, visiting));
            }
        }
    }
    if (has_group) depth = best + 1;
    visiting.erase(g);
    memo[g] = depth;
    return depth;
}

// Builds the list of groups for aggregate(), in the order in which they are tried. The child
// lists, made of the default hierarchy plus the override rows, are used here just to compute
// depth; the members come from dict.destination_ids_for_group.
Planner new_planner(const DestinationDictionary& dict, RouteDisclosurePolicy policy, float units_per_metre) {
    auto children = lib_model::dest_dict::hierarchy::derive_default_hierarchy(dict);
    for (const auto& [id, g] : dict.groups) {
        if (!children.contains(id)) children[id] = {};
    }
    for (const auto& row : dict.hierarchy_overrides) {
        // A row whose group or target is missing from the dictionary is ignored, so it cannot
        // create an entry in children.
        if (!dict.groups.contains(row.from_group_id)) continue;
        bool exists = false;
        if (const auto* d = row.to_ref.get_if<DestinationNodeRef::Destination>()) exists = dict.destinations.contains(d->id);
        if (const auto* g = row.to_ref.get_if<DestinationNodeRef::Group>()) exists = dict.groups.contains(g->id);
        if (!exists) continue;
        auto& list = children[row.from_group_id];
        if (std::find(list.begin(), list.end(), row.to_ref) == list.end()) list.push_back(row.to_ref);
    }
    for (auto& [id, list] : children) {
        // Sorting puts equal refs next to each other, which std::unique needs in order to remove
        // repeats.
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return ref_order(a, b) < 0; });
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    std::map<DestinationGroupId, std::uint64_t> memo;
    std::set<DestinationGroupId> visiting;
    for (const auto& [id, g] : dict.groups) depth_of(id, children, memo, visiting);
    Planner planner{policy, {}};
    for (const auto& [id, g] : dict.groups) {
        Context c;
        c.sort_key = g.msg.sort_key();
        // The dictionary holds metres, while leaf distances are in model units. At 2 units per
        // metre a signing distance of 300 m becomes 600.
        if (g.signing_distance_m) c.signing_distance = *g.signing_distance_m * units_per_metre;
        if (g.expand_distance_m) c.expand_distance = *g.expand_distance_m * units_per_metre;
        for (const auto& d : dict.destination_ids_for_group(id)) c.members.insert(d);
        c.group_id = id;
        c.count = dict.destination_ids_for_group(id).size();
        c.depth = memo.contains(id) ? memo[id] : 0;
        c.weight = static_cast<float>(g.weight);
        c.active = g.is_active;
        c.override_value = g.expand_on_ambiguity_override;
        planner.contexts.push_back(c);
    }
    // Greater depth comes first, so an outer group is tried before the groups nested in it. Once
    // the outer group has collapsed, an inner one that covers part of it no longer matches whole
    // items and is passed over. At equal depth the group with fewer members goes first.
    std::stable_sort(planner.contexts.begin(), planner.contexts.end(), [](const Context& a, const Context& b) {
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.count != b.count) return a.count < b.count;
        if (a.sort_key != b.sort_key) return a.sort_key < b.sort_key;
        return a.group_id < b.group_id;
    });
    return planner;
}

// The indices come out in ascending order, which lets aggregate() compare them directly with the
// result of covered_union. Leaves without a destination belong to no group.
Indices leaf_indices_for_group(const std::vector<RouteLeafCandidate>& leaves, const Context& c) {
    Indices out;
    for (std::uint64_t i = 0; i < leaves.size(); ++i) {
        if (leaves[i].destination_id && c.members.contains(*leaves[i].destination_id)) out.push_back(i);
    }
    return out;
}

// Returns the positions of the items lying wholly inside the group, or nothing as soon as one item
// straddles its border. With items {0,1} and {2}, the group {0,1,2} gives positions 0 and 1, while
// {1,2} gives an empty list because the first item also holds leaf 0. Replacing that item would
// lose leaf 0.
Indices covering_positions(const std::vector<Item>& items, const Indices& group) {
    std::set<std::uint64_t> s(group.begin(), group.end());
    Indices out;
    for (std::uint64_t p = 0; p < items.size(); ++p) {
        std::size_t inside = 0;
        for (auto i : items[p].leaves) inside += s.count(i);
        if (inside == 0) continue;
        if (inside < items[p].leaves.size()) return {};
        out.push_back(p);
    }
    return out;
}

// Passing through a set yields ascending indices without repeats, the same form that
// leaf_indices_for_group returns.
Indices covered_union(const std::vector<Item>& items, const Indices& positions) {
    std::set<std::uint64_t> s;
    for (auto p : positions) s.insert(items[p].leaves.begin(), items[p].leaves.end());
    return {s.begin(), s.end()};
}

struct Representative {
    std::optional<Direction> direction;
    PathPointId first_hop;
    float distance = 0;
};

// Chooses what a merged line shows. If the leaves share a first hop, it takes their shortest
// distance and the first direction present. If they do not, the result is nullopt unless allow is
// set, and then hop, direction and distance come from the one leaf that cmp_representative
// prefers. That distance need not be the shortest: a leaf of weight 5 at 400 wins over one of
// weight 2 at 100.
std::optional<Representative> representative(const Indices& indices, const std::vector<RouteLeafCandidate>& leaves,
                                             bool allow) {
    if (indices.empty()) return std::nullopt;
    const auto hop = leaves[indices[0]].first_hop_point_id;
    bool same = true;
    for (auto i : indices) same = same && leaves[i].first_hop_point_id == hop;
    if (same) {
        Representative r;
        r.first_hop = hop;
        r.distance = std::numeric_limits<float>::infinity();
        for (auto i : indices) r.distance = nan_min(r.distance, leaves[i].distance);
        for (auto i : indices) {
            if (leaves[i].direction) {
                r.direction = leaves[i].direction;
                break;
            }
        }
        return r;
    }
    if (!allow) return std::nullopt;
    std::uint64_t pick = indices[0];
    for (std::size_t k = 1; k < indices.size(); ++k) {
        if (cmp_representative(leaves[pick], leaves[indices[k]]) > 0) pick = indices[k];
    }
    return Representative{leaves[pick].direction, leaves[pick].first_hop_point_id, leaves[pick].distance};
}

// Forms the merged item of a group, or nullopt if there are no leaves or the first hops differ
// without allow. start is the weight of the group; the item takes the highest of start and the
// leaf weights, so a merge does not lower the rank of an important destination.
std::optional<Item> build_item(const DestinationNodeRef& ref, Indices indices, AggregationReason reason,
                               const std::vector<RouteLeafCandidate>& leaves, float start, bool allow) {
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    const auto r = representative(indices, leaves, allow);
    if (!r) return std::nullopt;
    Item item;
    item.weight = start;
    for (auto i : indices) item.weight = nan_max(item.weight, leaves[i].priority_weight);
    item.leaves = indices;
    item.first_hop = r->first_hop;
    item.distance = r->distance;
    item.direction = r->direction;
    item.display = ref;
    item.reason = reason;
    return item;
}

// Erases from the highest position down, since a removal shifts what comes after it: for positions
// 1 and 3, removing 1 first would turn 3 into 2. The positions must not repeat. The new item
// simply goes to the end, as the sorts at the close of aggregate() set the order on the face.
void replace_positions(std::vector<Item>& items, Indices positions, Item item) {
    std::sort(positions.begin(), positions.end());
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) items.erase(items.begin() + *it);
    items.push_back(item);
}

// Summarises a set of leaves for the plan's log of decisions. Ids are made unique and sorted,
// while covered_leaf_count is the plain number of indices. distance is the shortest leaf distance,
// which can differ from the one shown on a line merged over several first hops.
RouteAggregationTrace make_trace(const Indices& indices, std::optional<DestinationNodeRef> ref, TraceStage stage,
                                 AggregationReason reason, float start, Detail::Kind detail,
                                 const std::vector<RouteLeafCandidate>& leaves) {
    RouteAggregationTrace t;
    t.detail.kind = detail;
    std::set<DestinationId> dests;
    std::set<PathPointId> targets;
    t.priority_weight = start;
    t.distance = std::numeric_limits<float>::infinity();
    for (auto i : indices) {
        if (leaves[i].destination_id) dests.insert(*leaves[i].destination_id);
        targets.insert(leaves[i].target_point_id);
        t.priority_weight = nan_max(t.priority_weight, leaves[i].priority_weight);
        t.distance = nan_min(t.distance, leaves[i].distance);
    }
    t.covered_destination_ids = {dests.begin(), dests.end()};
    t.covered_target_point_ids = {targets.begin(), targets.end()};
    t.covered_leaf_count = indices.size();
    t.stage = stage;
    t.display_ref = ref;
    t.reason = reason;
    return t;
}

// Turns leaf indices back into ids, so a message can be read without the leaf vector.
// auto_selected starts as false for shown and overflow lines alike; apply_overrides sets it later.
RouteAggregatedMessage to_message(const Item& item, const std::vector<RouteLeafCandidate>& leaves) {
    RouteAggregatedMessage m;
    std::set<DestinationId> dests;
    std::set<PathPointId> targets;
    for (auto i : item.leaves) {
        if (leaves[i].destination_id) dests.insert(*leaves[i].destination_id);
        targets.insert(leaves[i].target_point_id);
    }
    m.covered_destination_ids = {dests.begin(), dests.end()};
    m.covered_target_point_ids = {targets.begin(), targets.end()};
    m.first_hop_point_id = item.first_hop;
    m.distance = item.distance;
    m.priority_weight = item.weight;
    m.auto_selected = false;
    m.linked_override_active = false;
    m.destination_display_ref = item.display;
    m.reason = item.reason;
    m.direction = item.direction;
    return m;
}

// A possible capacity merge: the item it would create, the positions it would replace and the
// scores cmp_scores ranks it by. trace repeats the scores for the log, where losing candidates are
// listed too.
struct Candidate {
    Indices positions;
    Item item;
    RouteAggregationMergeCandidateTrace trace;
    std::uint64_t reduction, depth, coverage;
    float weight, distance;
    std::optional<DestinationNodeRef> display;
};

// Negative means a is the better merge. Freeing lines matters most, so joining four items
// (reduction 3) beats joining two (reduction 1) whatever their weights. The display ref comes last
// and differs between groups, so it settles the remaining ties.
int cmp_scores(const Candidate& a, const Candidate& b) {
    if (a.reduction != b.reduction) return a.reduction > b.reduction ? -1 : 1;
    if (int c = -total(a.weight, b.weight)) return c;
    if (a.coverage != b.coverage) return a.coverage > b.coverage ? -1 : 1;
    if (int c = total(a.distance, b.distance)) return c;
    if (a.depth != b.depth) return a.depth > b.depth ? -1 : 1;
    return ref_order(a.display, b.display);
}

// Plans one face in three stages: collapse groups where distance and ambiguity permit, merge
// further while the lines exceed the capacity, then move what still does not fit to overflow.
// required lists a group's targets over the faces of the sign, siblings the groups whose routes
// leave by different first hops across signs. The leaves are taken by value because they are
// sorted here and handed back in plan.leaves.
RouteAggregationPlan aggregate(const Planner& planner, const SignFaceRef& face, const PathPointId& dp,
                               std::vector<RouteLeafCandidate> leaves, const GroupMap& required,
                               const GroupMap& siblings) {
    RouteAggregationPlan plan;
    // Has to happen before an index is taken, as items, groups and traces refer to leaves by their
    // position in this order.
    std::stable_sort(leaves.begin(), leaves.end(), [](const auto& a, const auto& b) {
        if (int c = -total(a.priority_weight, b.priority_weight)) return c < 0;
        if (int c = total(a.distance, b.distance)) return c < 0;
        if (a.destination_id != b.destination_id) {
            if (!a.destination_id) return true;
            if (!b.destination_id) return false;
            return *a.destination_id < *b.destination_id;
        }
        return a.target_point_id < b.target_point_id;
    });
    std::vector<Item> items;
    for (std::uint64_t i = 0; i < leaves.size(); ++i) {
        Item it;
        it.leaves = {i};
        it.first_hop = leaves[i].first_hop_point_id;
        it.distance = leaves[i].distance;
        it.weight = leaves[i].priority_weight;
        if (leaves[i].destination_id) it.display = DestinationNodeRef::destination(*leaves[i].destination_id);
        it.direction = leaves[i].direction;
        items.push_back(it);
    }

    for (const Context& ctx : planner.contexts) {
        // A group with fewer than two members, or fewer than two leaves on this face, has nothing
        // to merge.
        if (ctx.count < 2) continue;
        const Indices L = leaf_indices_for_group(leaves, ctx);
        if (L.size() < 2) continue;
        const Indices P = covering_positions(items, L);
        ++plan.groups_considered;
        // Empty when an item merged earlier reaches outside this group. A group with exactly the
        // same leaves as an existing item still passes and can take that item's place.
        if (P.empty()) continue;
        if (covered_union(items, P) != L) continue;
        const auto N = DestinationNodeRef::group(ctx.group_id);
        const auto trace = [&](AggregationReason reason, Detail::Kind detail) {
            plan.traces.push_back(make_trace(L, N, TraceStage::Disclosure, reason, ctx.weight, detail, leaves));
        };
        // In this stage the group name is used only if the face reaches the targets of the group
        // known for the whole sign. If the sign serves T1, T2 and T3 but this face just T1 and T2,
        // the group stays split and the trace records T3 as missing, with 2 of 3 covered.
        if (auto it = required.find(ctx.group_id); it != required.end()) {
            std::set<PathPointId> local;
            for (auto i : L) local.insert(leaves[i].target_point_id);
            std::set<PathPointId> need(it->second.begin(), it->second.end());
            if (local != need) {
                std::vector<PathPointId> other;
                for (const auto& id : need) {
                    if (!local.contains(id)) other.push_back(id);
                }
                trace(AggregationReason::Destination, Detail::PartialCoverage{other, local.size(), need.size()});
                continue;
            }
        }
        // An entry means that routes to the group leave by at least two first hops across the
        // direction signs. The group then stays split even if this face sees a single hop.
        if (auto it = siblings.find(ctx.group_id); it != siblings.end()) {
            trace(AggregationReason::Destination, Detail::FirstHopConflict{it->second});
            continue;
        }
        std::set<PathPointId> hops;
        float shortest = std::numeric_limits<float>::infinity();
        for (auto i : L) {
            hops.insert(leaves[i].first_hop_point_id);
            shortest = nan_min(shortest, leaves[i].distance);
        }
        const std::uint64_t branches = hops.size();
        // The policy of the sign is the default, and an override on the group replaces it in
        // either direction. source keeps which of them decided, for the trace.
        bool expand = planner.policy.expand_on_ambiguity;
        AmbiguitySource source = AmbiguitySource::Policy;
        if (ctx.override_value == AmbiguityOverride::Expand) {
            expand = true;
            source = AmbiguitySource::OverrideExpand;
        }
        if (ctx.override_value == AmbiguityOverride::Collapse) {
            expand = false;
            source = AmbiguitySource::OverrideCollapse;
        }
        if (branches >= 2) {
            if (expand) {
                ++plan.ambiguity_expansions;
                // Marks lines that stay separate because of the ambiguity. Items with another
                // reason, such as an earlier collapse by distance, keep it.
                for (auto p : P) {
                    if (items[p].reason == AggregationReason::Destination) items[p].reason = AggregationReason::Ambiguity;
                }
                trace(AggregationReason::Ambiguity, Detail::AmbiguityExpanded{branches, shortest, source});
                continue;
            }
            // Records that several first hops were accepted under one name. The group can still
            // fail the checks below, so this trace alone does not prove a collapse.
            trace(AggregationReason::Destination, Detail::AmbiguitySuppressed{branches, shortest, source});
        }
        // An inactive group does not collapse, but it has been through the ambiguity step by now
        // and may have left traces or marked items there.
        if (!ctx.active) continue;
        const auto R = representative(L, leaves, true);
        if (!R) continue;
        const float d = R->distance;
        // A collapse needs expand_distance <= d <= signing_distance, where an absent bound does
        // not apply. With bounds of 200 and 1000, a group at 150 keeps its destinations listed one
        // by one, at 200 it collapses, and at 1001 it is too far for the group name.
        if (ctx.signing_distance && d > *ctx.signing_distance) continue;
        if (ctx.expand_distance && *ctx.expand_distance > d) continue;
        // With differing first hops expand is already false here, since the other case left the
        // loop above, so allow is true and the item can be built. With a single hop allow makes no
        // difference.
        const auto item = build_item(N, L, AggregationReason::Distance, leaves, ctx.weight, !expand && branches >= 2);
        if (!item) continue;
        plan.traces.push_back(make_trace(item->leaves, item->display, TraceStage::Disclosure, AggregationReason::Distance,
                                         item->weight, Detail::Collapsed{ctx.expand_distance, branches, d}, leaves));
        replace_positions(items, P, *item);
        ++plan.groups_collapsed;
    }

    // An absent capacity means no limit. That differs from a capacity of 0, where the lines
    // overflow.
    const auto cap = planner.policy.capacity;
    if (cap && items.size() > *cap) {
        // Candidates are rebuilt in each round because a merge changes the items and their
        // positions. The loop ends because an applied merge joins at least two items and so
        // shortens the list, and a round without candidates breaks out.
        while (items.size() > *cap) {
            std::vector<Candidate> cands;
            // This stage does not look at required, expand_distance or the ambiguity override, so
            // it can merge groups the first stage left split. Inactive groups, sibling conflicts
            // and the signing distance still block a merge.
            for (const Context& ctx : planner.contexts) {
                if (ctx.count < 2 || !ctx.active) continue;
                const Indices L = leaf_indices_for_group(leaves, ctx);
                if (L.size() < 2) continue;
                const Indices P = covering_positions(items, L);
                // Replacing one item by one item would free no line, and the loop could then
                // repeat without end.
                if (P.size() < 2) continue;
                if (covered_union(items, P) != L) continue;
                if (siblings.contains(ctx.group_id)) continue;
                // Where mixed merges are forbidden, representative() returns nullopt for a group
                // with differing first hops, and the group drops out as a candidate.
                const bool allow = !planner.policy.mixed_first_hop_merges_forbidden;
                const auto R = representative(L, leaves, allow);
                if (!R) continue;
                if (ctx.signing_distance && R->distance > *ctx.signing_distance) continue;
                const auto item = build_item(DestinationNodeRef::group(ctx.group_id), L, AggregationReason::Capacity,
                                             leaves, ctx.weight, allow);
                if (!item) continue;
                float weight = ctx.weight;
                // The score uses the shortest leaf distance, whereas the item itself may carry
                // that of its representative leaf.
                float shortest = std::numeric_limits<float>::infinity();
                for (auto i : item->leaves) {
                    weight = nan_max(weight, leaves[i].priority_weight);
                    shortest = nan_min(shortest, leaves[i].distance);
                }
                Candidate c;
                c.positions = P;
                c.item = *item;
                c.reduction = P.size() - 1;
                c.depth = ctx.depth;
                c.coverage = item->leaves.size();
                c.weight = weight;
                c.distance = shortest;
                c.display = item->display;
                c.trace = {c.coverage, weight, shortest, L.size(), c.coverage, ctx.depth, c.reduction,
                           DestinationNodeRef::group(ctx.group_id), false};
                cands.push_back(c);
            }
            std::stable_sort(cands.begin(), cands.end(), [](const auto& a, const auto& b) { return cmp_scores(a, b) < 0; });
            // Counts the current round, including a last one that finds no candidate. Two merges
            // followed by an empty round give capacity_rounds 3 and merges_applied 2.
            plan.capacity_rounds = plan.merges_applied + 1;
            plan.merge_candidates += cands.size();
            if (cands.empty()) break;
            std::vector<RouteAggregationMergeCandidateTrace> traces;
            for (const auto& c : cands) {
                auto t = c.trace;
                // A group gives at most one candidate per round, so the display ref identifies the
                // chosen one.
                t.selected = t.display_ref == cands.front().display;
                traces.push_back(t);
            }
            const auto& chosen = cands.front();
            // Read before replace_positions shrinks the list. If 3 of 6 lines are merged, the
            // trace shows 6 before and 6 - 3 + 1 = 4 after.
            const std::uint64_t before = items.size();
            plan.traces.push_back(make_trace(chosen.item.leaves, chosen.item.display, TraceStage::Capacity,
                                             AggregationReason::Capacity, chosen.item.weight,
                                             Detail::CapacityMerge{traces, *cap, before, before - chosen.positions.size() + 1},
                                             leaves));
            replace_positions(items, chosen.positions, chosen.item);
            plan.merges_applied = plan.capacity_rounds;
        }
    }

    std::vector<Item> kept = items;
    std::vector<Item> over;
    // Merging was not enough, so the lines are ranked by importance and the tail is cut off. With
    // 5 lines and a capacity of 3, the two lowest ranked ones go to over.
    if (cap && items.size() > *cap) {
        std::stable_sort(kept.begin(), kept.end(), [](const Item& a, const Item& b) {
            if (int c = -total(a.weight, b.weight)) return c < 0;
            if (a.leaves.size() != b.leaves.size()) return a.leaves.size() > b.leaves.size();
            if (int c = total(a.distance, b.distance)) return c < 0;
            if (int c = ref_order(a.display, b.display)) return c < 0;
            return a.first_hop < b.first_hop;
        });
        over.assign(kept.begin() + static_cast<std::ptrdiff_t>(*cap), kept.end());
        kept.resize(*cap);
        plan.face_overflow_count = over.size();
        std::optional<CapacityCutoff> cutoff;
        // The cutoff describes the lowest ranked line that still fits. With a capacity of 0
        // nothing was kept and kept.back() would be undefined, hence the optional.
        if (*cap > 0) cutoff = CapacityCutoff{kept.back().leaves.size(), kept.back().weight, kept.back().distance};
        for (const auto& item : over) {
            plan.traces.push_back(make_trace(item.leaves, item.display, TraceStage::Capacity, item.reason, item.weight,
                                             Detail::CapacityOverflow{cutoff, *cap, *cap, over.size(), false}, leaves));
        }
    }
    // The order on the face differs from the ranking used for the cut: lines with the same first
    // hop stand together, nearest first. It is applied last, since the ranking sort would undo it.
    const auto output = [](const Item& a, const Item& b) {
        if (a.first_hop != b.first_hop) return a.first_hop < b.first_hop;
        if (int c = total(a.distance, b.distance)) return c < 0;
        if (int c = -total(a.weight, b.weight)) return c < 0;
        return ref_order(a.display, b.display) < 0;
    };
    std::stable_sort(kept.begin(), kept.end(), output);
    std::stable_sort(over.begin(), over.end(), output);
    for (const auto& item : kept) plan.messages.push_back(to_message(item, leaves));
    std::set<std::uint64_t> overflowed;
    for (const auto& item : over) {
        plan.overflow_messages.push_back(to_message(item, leaves));
        overflowed.insert(item.leaves.begin(), item.leaves.end());
    }
    for (auto i : overflowed) plan.overflow_target_point_ids.push_back(leaves[i].target_point_id);
    plan.leaves = leaves;
    plan.decision_point_id = dp;
    plan.leaf_count = leaves.size();
    plan.selected_count = plan.messages.size();
    plan.overflow_count = plan.overflow_messages.size();
    plan.sign_face = face;
    return plan;
}

// ---------------------------------------------------------------------------------------
// Plans per sign.

std::size_t manual_selected_on_face(const Model& model, const SignFaceRef& face) {
    // Manual lines that are selected take up room on the face, so policy_for subtracts this number
    // from the capacity.
    std::size_t n = 0;
    for (const auto& [key, m] : model.sign_messages) {
        if (const auto* manual = m.get_if<SignMsgManual>(); manual && manual->sfk == face && manual->selected) ++n;
    }
    return n;
}

std::size_t manual_selected_on_sign(const Model& model, const SignKey& sign) {
    // Counts the faces of the sign together, for the sign-wide limit in enforce_fingerpost.
    std::size_t n = 0;
    for (const auto& [key, m] : model.sign_messages) {
        if (const auto* manual = m.get_if<SignMsgManual>(); manual && manual->sfk.sign == sign && manual->selected) ++n;
    }
    return n;
}

// Derives the merge rules and the free line count of a face after the given number of enlargement
// steps. Ambiguity keeps groups apart except on navigation signs, and direction signs refuse
// merges over different first hops.
RouteDisclosurePolicy policy_for(const Model& model, const SignFaceRef& face, const Sign& sign, std::uint64_t steps) {
    RouteDisclosurePolicy p;
    p.default_group_disclosure_distance =
        model.default_group_disclosure_distance_m / lib_model::units::meters_per_unit(model.length_unit);
    p.expand_on_ambiguity = sign.id.category != SignCategory::Navigation;
    p.mixed_first_hop_merges_forbidden = sign.id.category == SignCategory::Direction;
    const auto* type = model.sign_types.get(sign.id.stk);
    if (!type) return p;
    const std::uint64_t m = manual_selected_on_face(model, face);
    // Plain unsigned subtraction would wrap round to a huge capacity when manual lines outnumber
    // the room, so the result stops at 0.
    const auto sub = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : std::uint64_t{0}; };
    if (type->face_configuration == FaceConfiguration::FingerPost) {
        p.capacity = sub(type->fingerpost_config ? type->fingerpost_config->max_msg_per_dir : 0, m);
    } else if (face.face_idx < type->faces.size() && type->faces[face.face_idx].message_capacity) {
        const auto& c = *type->faces[face.face_idx].message_capacity;
        // The cast comes before the multiplication, so a large step count cannot wrap in 64 bits.
        // With initial 4, step 2 and max 7, the steps 0, 1 and 2 give 4, 6 and min(7, 8) = 7
        // lines; one selected manual line lowers each of these by 1.
        unsigned __int128 grown = static_cast<unsigned __int128>(steps) * c.step + c.initial;
        const std::uint64_t g = grown > std::numeric_limits<std::uint64_t>::max()
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : static_cast<std::uint64_t>(grown);
        p.capacity = sub(std::min(c.max, g), m);
    }
    return p;
}

// path[1] is the first hop. It exists because resolved_for_face skips paths with fewer than two
// points.
std::vector<RouteLeafCandidate> leaves_of(const std::vector<ResolvedRouteCandidate>& resolved) {
    std::vector<RouteLeafCandidate> out;
    for (const auto& r : resolved) {
        out.push_back({r.path, r.target_point_id, r.path[1], r.distance, r.priority_weight, r.destination_id,
                       r.direction});
    }
    return out;
}

RouteAggregationPlan plan_for_policy(const Model& model, const SignFaceRef& face, const PathPointId& dp,
                                     const std::vector<ResolvedRouteCandidate>& resolved,
                                     const RouteDisclosurePolicy& policy, const GroupMap& required,
                                     const GroupMap& siblings) {
    // Units per metre is the inverse of metres per unit, so 0.25 m per unit gives 4. The planner
    // carries the policy, which is why each attempt in final_plan builds its own.
    const float upm = 1.0f / lib_model::units::meters_per_unit(model.length_unit);
    const Planner planner = new_planner(model.destination_dictionary, policy, upm);
    return aggregate(planner, face, dp, leaves_of(resolved), required, siblings);
}

// Plans the face at its initial capacity and, if lines overflow, retries with one more step at a
// time until they fit or the face stops growing. Finger posts, faces without a capacity and faces
// with a step of 0 cannot grow, so their first plan stands.
RouteAggregationPlan final_plan(const Model& model, const SignFaceRef& face, const Sign& sign,
                                const std::vector<ResolvedRouteCandidate>& resolved, const GroupMap& required,
                                const GroupMap& siblings) {
    RouteDisclosurePolicy p = policy_for(model, face, sign, 0);
    RouteAggregationPlan plan = plan_for_policy(model, face, sign.decision_point, resolved, p, required, siblings);
    const auto* type = model.sign_types.get(sign.id.stk);
    if (!type || type->face_configuration == FaceConfiguration::FingerPost || face.face_idx >= type->faces.size() ||
        !type->faces[face.face_idx].message_capacity || type->faces[face.face_idx].message_capacity->step == 0 ||
        plan.overflow_messages.empty()) {
        return plan;
    }
    // Each attempt starts again from the leaves, because more room can make an earlier capacity
    // merge unnecessary. With capacities of 4, 6 and 7 and a maximum of 7, the step after 7 adds
    // no room and ends the loop with the plan for 7.
    for (std::uint64_t k = 1;; ++k) {
        const RouteDisclosurePolicy next = policy_for(model, face, sign, k);
        if (!p.capacity) break;
        if (next.capacity && !(*next.capacity > *p.capacity)) break;
        plan =
            plan_for_policy(model, face, sign.decision_point, resolved, next, GroupMap(required), GroupMap(siblings));
        p = next;
        if (plan.overflow_messages.empty()) break;
    }
    return plan;
}

// Collects per group the targets that at least one face of the sign can show. aggregate() measures
// a single face against this set to detect partial coverage.
GroupMap required_targets(const Model& model, const FaceList& faces) {
    std::map<DestinationGroupId, std::set<PathPointId>> sets;
    for (const auto& [face, list] : faces) {
        for (const auto& c : list) {
            if (!c.destination_id) continue;
            for (const auto& g : model.destination_dictionary.group_ids_for_destination(*c.destination_id)) {
                sets[g].insert(c.target_point_id);
            }
        }
    }
    GroupMap out;
    for (const auto& [g, s] : sets) out[g] = {s.begin(), s.end()};
    return out;
}

// Looks at the given signs together, so a group can conflict even when each sign alone sees one
// first hop. If one sign reaches it through P1 and another through P2, it is listed with {P1, P2}.
// Groups with one hop are left out, so presence in the map is itself the conflict flag.
GroupMap conflicting_hops(const Model& model, const std::vector<std::pair<SignKey, FaceList>>& signs) {
    std::map<DestinationGroupId, std::set<PathPointId>> sets;
    for (const auto& [key, faces] : signs) {
        for (const auto& [face, list] : faces) {
            for (const auto& c : list) {
                if (!c.destination_id) continue;
                for (const auto& g : model.destination_dictionary.group_ids_for_destination(*c.destination_id)) {
                    sets[g].insert(c.first_hop_point_id);
                }
            }
        }
    }
    GroupMap out;
    for (const auto& [g, s] : sets) {
        if (s.size() >= 2) out[g] = {s.begin(), s.end()};
    }
    return out;
}

// Ranks finished messages as aggregate() ranks items before its cut, most important first.
// Messages hold ids in place of leaf indices, so coverage is measured in targets.
int capacity_order(const RouteAggregatedMessage& a, const RouteAggregatedMessage& b) {
    if (int c = -total(a.priority_weight, b.priority_weight)) return c;
    if (a.covered_target_point_ids.size() != b.covered_target_point_ids.size()) {
        return a.covered_target_point_ids.size() > b.covered_target_point_ids.size() ? -1 : 1;
    }
    if (int c = total(a.distance, b.distance)) return c;
    if (int c = ref_order(a.destination_display_ref, b.destination_display_ref)) return c;
    if (int c = three(a.first_hop_point_id, b.first_hop_point_id)) return c;
    return three(a.covered_target_point_ids, b.covered_target_point_ids);
}

int fingerpost_order(std::uint8_t fa, const RouteAggregatedMessage& a, std::uint8_t fb, const RouteAggregatedMessage& b) {
    if (int c = capacity_order(a, b)) return c;
    return three(fa, fb);
}

// Applies the limit of the finger post as a whole after each face has been cut to its own. The
// shown lines of the faces are ranked together, and those past the limit move to overflow on their
// own face. With max_msg_per_sign 6, 2 selected manual lines and 7 planned ones, cap is 4 and 3
// lines move.
void enforce_fingerpost(const Model& model, const SignKey& key, const Sign& sign, std::vector<RouteAggregationPlan>& plans) {
    const auto* type = model.sign_types.get(sign.id.stk);
    if (!type || type->face_configuration != FaceConfiguration::FingerPost || !type->fingerpost_config) return;
    std::uint64_t total_count = 0;
    for (const auto& p : plans) total_count += p.messages.size();
    const std::uint64_t m = manual_selected_on_sign(model, key);
    const std::uint64_t max = type->fingerpost_config->max_msg_per_sign;
    const std::uint64_t cap = max > m ? max - m : 0;
    if (total_count <= cap) return;
    struct E {
        std::size_t plan, pos;
        std::uint8_t face;
        RouteAggregatedMessage msg;
    };
    std::vector<E> list;
    for (std::size_t p = 0; p < plans.size(); ++p) {
        for (std::size_t i = 0; i < plans[p].messages.size(); ++i) {
            list.push_back({p, i, plans[p].sign_face.face_idx, plans[p].messages[i]});
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const E& a, const E& b) {
        if (int c = fingerpost_order(a.face, a.msg, b.face, b.msg)) return c < 0;
        return a.plan < b.plan;
    });
    std::set<std::pair<std::size_t, std::size_t>> kept;
    for (std::size_t i = 0; i < std::min<std::uint64_t>(cap, list.size()); ++i) kept.insert({list[i].plan, list[i].pos});
    // The list is not empty here, as total_count exceeds cap. With a cap of 0 no line is kept and
    // the index falls back to 0, so the best line supplies the cutoff values.
    const auto& last = list[std::max<std::uint64_t>(cap, 1) - 1].msg;
    const CapacityCutoff cutoff{last.covered_target_point_ids.size(), last.priority_weight, last.distance};
    for (std::size_t p = 0; p < plans.size(); ++p) {
        auto& plan = plans[p];
        std::vector<RouteAggregatedMessage> stay, moved;
        for (std::size_t i = 0; i < plan.messages.size(); ++i) {
            if (kept.contains({p, i})) {
                stay.push_back(plan.messages[i]);
                continue;
            }
            auto copy = plan.messages[i];
            copy.reason = AggregationReason::Capacity;
            RouteAggregationTrace t;
            // m + cap equals max unless the manual lines alone exceed it: with max 6 and m 8, cap
            // is 0 and the value is 8. The closing true marks the overflow as sign-wide, which the
            // count further down relies on.
            t.detail.kind = Detail::CapacityOverflow{cutoff, max, m + cap, total_count - cap, true};
            t.stage = TraceStage::Capacity;
            t.reason = AggregationReason::Capacity;
            t.covered_destination_ids = copy.covered_destination_ids;
            t.covered_target_point_ids = copy.covered_target_point_ids;
            t.covered_leaf_count = copy.covered_target_point_ids.size();
            t.priority_weight = copy.priority_weight;
            t.distance = copy.distance;
            t.display_ref = copy.destination_display_ref;
            plan.traces.push_back(t);
            for (const auto& id : copy.covered_target_point_ids) plan.overflow_target_point_ids.push_back(id);
            moved.push_back(copy);
        }
        for (const auto& o : plan.overflow_messages) moved.push_back(o);
        plan.messages = stay;
        plan.overflow_messages = moved;
        // Removes repeats and puts the ids in order; a list of fewer than two ids needs neither.
        if (plan.overflow_target_point_ids.size() >= 2) {
            std::set<PathPointId> s(plan.overflow_target_point_ids.begin(), plan.overflow_target_point_ids.end());
            plan.overflow_target_point_ids = {s.begin(), s.end()};
        }
        plan.selected_count = plan.messages.size();
        plan.overflow_count = plan.overflow_messages.size();
        // Recounted from the traces, because overflow_messages also contains lines lost to the
        // limit of the face.
        plan.sign_wide_overflow_count = 0;
        for (const auto& t : plan.traces) {
            if (const auto* o = t.detail.get_if<Detail::CapacityOverflow>(); o && o->sign_wide) ++plan.sign_wide_overflow_count;
        }
    }
}

// required must be complete before the first face is planned, since it combines the faces of the
// sign. The sign-wide limit comes last because it ranks the finished lines of the faces against
// one another.
lib_utils::Result<std::vector<RouteAggregationPlan>> plans_from_faces(const Model& model, const SignKey& key,
                                                                      const Sign& sign, const FaceList& faces,
                                                                      const GroupMap& siblings) {
    const GroupMap required = required_targets(model, faces);
    std::vector<RouteAggregationPlan> plans;
    for (const auto& [face, list] : faces) plans.push_back(final_plan(model, face, sign, list, required, siblings));
    enforce_fingerpost(model, key, sign, plans);
    return plans;
}

// Used for signs outside the Direction category. The empty sibling map means that routes on other
// signs do not affect them.
lib_utils::Result<std::vector<RouteAggregationPlan>> own_plans(const Model& model, const SignKey& key,
                                                               std::span<const RouteChoiceCandidate> routes,
                                                               const Sign& sign, lib_geometry::Pos2 pos) {
    auto faces = resolved_for_sign(model, key, routes, sign, pos);
    if (!faces) return std::unexpected(faces.error());
    return plans_from_faces(model, key, sign, *faces, {});
}


// Plans the direction signs at a point in two passes, first resolving their routes and then
// planning. Conflicts between signs can be known only once the routes of these signs are at hand.
// An error on one sign fails the whole call.
lib_utils::Result<std::vector<SignPlans>> direction_plans(const Model& model, const PathPointId& dp,
                                                          std::span<const RouteChoiceCandidate> routes,
                                                          lib_geometry::Pos2 pos) {
    std::vector<std::pair<SignKey, FaceList>> list;
    std::map<SignKey, Sign> copies;
    for (const auto& key : signs_at(model, dp)) {
        const Sign sign = *model.signs.get(key);
        if (sign.id.category != SignCategory::Direction) continue;
        auto faces = resolved_for_sign(model, key, routes, sign, pos);
        if (!faces) return std::unexpected(faces.error());
        list.emplace_back(key, *faces);
        copies[key] = sign;
    }
    const auto index = pn::pathpoint_index_by_id(model.pathpoint_id_map, dp);
    if (!index) return std::unexpected(index.error());
    const auto point = pn::pathpoint(model.paths, *index);
    if (!point) return std::unexpected(point.error());
    // With the guard off the map is empty, and the signs are planned without regard to one
    // another.
    const GroupMap siblings = (*point)->first_hop_consistency_aggregation_guard ? conflicting_hops(model, list) : GroupMap{};
    std::vector<SignPlans> out;
    for (const auto& [key, faces] : list) {
        auto plans = plans_from_faces(model, key, copies.at(key), faces, siblings);
        if (!plans) return std::unexpected(plans.error());
        out.push_back({key, copies.at(key), *plans});
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Overrides.

std::optional<bool> inherited(const Model& model, const RouteAggregationPlan& plan, const RouteAggregatedMessage& m) {
    // Looks up the stored manual choice for a planned line: true to show it, false to hide it,
    // nullopt if there is none. Planned lines are made afresh, so the link to a stored message is
    // the face plus the target of the representative leaf, and for SignMsgDirAuto the direction as
    // well.
    const auto* r = representative_leaf(plan.leaves, m);
    if (!r) return std::nullopt;
    const auto d = m.direction ? m.direction : r->direction;
    for (const auto& [key, msg] : model.sign_messages) {
        std::optional<bool> found;
        bool matches = false;
        std::visit(lib_utils::overloaded{
                       [&](const SignMsgDirAuto& x) {
                           matches =
                               x.sfk == plan.sign_face && x.target_point == r->target_point_id && d == x.direction;
                           found = x.manual_selected_override;
                       },
                       [&](const SignMsgNavAuto& x) {
                           matches = x.sfk == plan.sign_face && x.target_point == r->target_point_id && !d;
                           found = x.manual_selected_override;
                       },
                       [&](const SignMsgIdAuto& x) {
                           matches = x.sfk == plan.sign_face && x.target_point == r->target_point_id && !d;
                           found = x.manual_selected_override;
                       },
                       [&](const SignMsgManual&) {},
                   },
                   msg.kind);
        // A match without an override does not end the search, so another matching message may
        // still supply one.
        if (matches && found) return found;
    }
    return std::nullopt;
}

// Sort rank for overrides: forced on first, undecided next, forced off last.
int rank(const std::optional<bool>& o) { return !o ? 1 : (*o ? 0 : 2); }

// Brings overflow ids and counts back in line after messages have moved between the lists. The
// traces and the counters of the capacity stages stay as they were, so they go on describing the
// automatic plan.
void rebuild_counts(RouteAggregationPlan& plan) {
    std::set<PathPointId> s;
    for (const auto& m : plan.overflow_messages) s.insert(m.covered_target_point_ids.begin(), m.covered_target_point_ids.end());
    plan.overflow_target_point_ids = {s.begin(), s.end()};
    plan.selected_count = plan.messages.size();
    plan.overflow_count = plan.overflow_messages.size();
}

// Swaps lines between shown and overflow according to stored overrides, without raising the number
// of lines a face shows. The automatic outcome is noted in auto_selected first, since the lists
// lose it once lines move. A second call on the same plans would take the adjusted selection for
// the automatic one.
void apply_overrides(const Model& model, const Sign& sign, std::vector<RouteAggregationPlan>& plans) {
    for (auto& plan : plans) {
        for (auto& m : plan.messages) {
            m.auto_selected = true;
            m.linked_override_active = false;
            m.manual_selected_override.reset();
        }
        for (auto& m : plan.overflow_messages) {
            m.auto_selected = false;
            m.linked_override_active = false;
            m.manual_selected_override.reset();
        }
    }
    struct C {
        RouteAggregatedMessage m;
        std::optional<bool> o;
        std::size_t plan = 0;
    };
    for (auto& plan : plans) {
        // The room is the number of lines already shown, so capacity need not be computed again.
        // Forcing a line on can push another one out, and forcing one off lets the next in rank
        // move up.
        const std::size_t budget = plan.messages.size();
        std::vector<C> cands;
        for (const auto& m : plan.messages) cands.push_back({m, inherited(model, plan, m)});
        for (const auto& m : plan.overflow_messages) cands.push_back({m, inherited(model, plan, m)});
        // Without an override on the face its lines keep their display order; otherwise they end
        // up in the order of the sort below.
        if (std::none_of(cands.begin(), cands.end(), [](const C& c) { return c.o.has_value(); })) continue;
        std::stable_sort(cands.begin(), cands.end(), [](const C& a, const C& b) {
            if (rank(a.o) != rank(b.o)) return rank(a.o) < rank(b.o);
            return capacity_order(a.m, b.m) < 0;
        });
        std::size_t displaced = 0, linked = 0;
        std::vector<RouteAggregatedMessage> shown, over;
        // With a budget of 2, A and B shown and C forced on from overflow, the order is C, A, B. C
        // and A are shown, displaced becomes 1, and B goes to overflow with linked_override_active
        // set, which marks it as pushed out by an override.
        for (const auto& c : cands) {
            auto m = c.m;
            m.manual_selected_override = c.o;
            m.linked_override_active = false;
            // An optional equals false only when it holds the value false, so undecided lines do
            // not end up here.
            if (c.o == false) {
                over.push_back(m);
            } else if (shown.size() < budget) {
                if (c.o == true && !m.auto_selected) ++displaced;
                shown.push_back(m);
            } else {
                // Forced-on lines sort first, so displaced has its final value before an undecided
                // line is reached. linked keeps the number of flagged lines from exceeding it.
                if (!c.o && m.auto_selected && linked < displaced) {
                    m.linked_override_active = true;
                    ++linked;
                }
                over.push_back(m);
            }
        }
        plan.messages = shown;
        plan.overflow_messages = over;
        rebuild_counts(plan);
    }
    const auto* type = model.sign_types.get(sign.id.stk);
    if (!type || type->face_configuration != FaceConfiguration::FingerPost) return;
    std::vector<std::size_t> budgets;
    std::size_t total_budget = 0;
    // Taken after the per-face pass, so a face that lost lines to forced-off overrides enters with
    // a smaller budget.
    for (const auto& plan : plans) {
        budgets.push_back(plan.messages.size());
        total_budget += plan.messages.size();
    }
    if (total_budget == 0) return;
    std::vector<C> cands;
    for (std::size_t p = 0; p < plans.size(); ++p) {
        for (const auto& m : plans[p].messages) cands.push_back({m, inherited(model, plans[p], m), p});
        for (const auto& m : plans[p].overflow_messages) cands.push_back({m, inherited(model, plans[p], m), p});
    }
    if (std::none_of(cands.begin(), cands.end(), [](const C& c) { return c.o.has_value(); })) return;
    std::stable_sort(cands.begin(), cands.end(), [&](const C& a, const C& b) {
        if (rank(a.o) != rank(b.o)) return rank(a.o) < rank(b.o);
        if (int c = fingerpost_order(plans[a.plan].sign_face.face_idx, a.m, plans[b.plan].sign_face.face_idx, b.m)) {
            return c < 0;
        }
        return a.plan < b.plan;
    });
    std::vector<std::vector<RouteAggregatedMessage>> shown(plans.size()), over(plans.size());
    std::size_t placed = 0, displaced = 0, linked = 0;
    for (const auto& c : cands) {
        auto m = c.m;
        m.manual_selected_override = c.o;
        m.linked_override_active = false;
        // A line can take a place only on its own face, within the budget of that face. displaced
        // and linked count over the whole sign here, and the flags from the per-face pass are set
        // afresh.
        if (c.o != false && placed < total_budget && shown[c.plan].size() < budgets[c.plan]) {
            ++placed;
            if (c.o == true && !m.auto_selected) ++displaced;
            shown[c.plan].push_back(m);
        } else {
            if (!c.o && m.auto_selected && linked < displaced) {
                m.linked_override_active = true;
                ++linked;
            }
            over[c.plan].push_back(m);
        }
    }
    for (std::size_t p = 0; p < plans.size(); ++p) {
        plans[p].messages = shown[p];
        plans[p].overflow_messages = over[p];
        rebuild_counts(plans[p]);
    }
}

}  // namespace

// Gives the automatic plans of one sign without applying stored overrides;
// apply_auto_selection_overrides_for_sign does that as a separate step. If the sign's point is not
// a decision point, the result still holds one plan per face, each of them empty.
lib_utils::Result<std::vector<RouteAggregationPlan>> route_aggregation_plans_for_sign_final(const Model& model,
                                                                                          const SignKey& key) {
    const auto* sign = model.signs.get(key);
    if (!sign) return lib_utils::fail("Unable to get sign for key {:?}", key);
    const auto index = pn::pathpoint_index_by_id(model.pathpoint_id_map, sign->decision_point);
    if (!index) return std::unexpected(index.error());
    const auto point = pn::pathpoint(model.paths, *index);
    if (!point) return std::unexpected(point.error());
    const auto faces = face_refs(model, key);
    if ((*point)->kind != PathPointKind::DecisionPoint) {
        std::vector<RouteAggregationPlan> plans;
        for (const auto& face : faces) plans.push_back(RouteAggregationPlan::empty(sign->decision_point, face));
        return plans;
    }
    const auto a = available_route_choice_availability_for_dp(model, *index);
    if (!a) return std::unexpected(a.error());
    if (sign->id.category == SignCategory::Direction) {
        // A direction sign cannot be planned alone, because the consistency guard depends on the
        // other direction signs at the point. They are planned together and the requested one is
        // picked out.
        auto all = direction_plans(model, sign->decision_point, a->candidates, (*point)->pos2);
        if (!all) return std::unexpected(all.error());
        for (const auto& e : *all) {
            if (e.key == key) return e.plans;
        }
        return lib_utils::fail("Unable to get final aggregation plans for sign {:?}", key);
    }
    return own_plans(model, key, a->candidates, *sign, (*point)->pos2);
}

// Returns the plans of the signs at a point in key order, with stored overrides already applied,
// so they should not go through apply_auto_selection_overrides_for_sign again. The route search
// runs once and its candidates are shared by the signs.
lib_utils::Result<std::vector<SignPlans>> route_aggregation_plans_for_signs_at_decision_point(const Model& model,
                                                                                           NodeIndex index) {
    const auto point = pn::pathpoint(model.paths, index);
    if (!point) return std::unexpected(point.error());
    std::vector<SignPlans> out;
    if ((*point)->kind != PathPointKind::DecisionPoint) return out;
    const auto a = available_route_choice_availability_for_dp(model, index);
    if (!a) return std::unexpected(a.error());
    auto joint = direction_plans(model, (*point)->id, a->candidates, (*point)->pos2);
    if (!joint) return std::unexpected(joint.error());
    for (const auto& key : signs_at(model, (*point)->id)) {
        const auto* sign = model.signs.get(key);
        if (sign->id.category == SignCategory::Direction) {
            for (const auto& e : *joint) {
                if (e.key == key) out.push_back(e);
            }
        } else {
            auto own = own_plans(model, key, a->candidates, *sign, (*point)->pos2);
            if (!own) return std::unexpected(own.error());
            out.push_back({key, *sign, *own});
        }
        // out.back() is the entry just added for this sign. direction_plans returns an entry for
        // each direction sign that signs_at lists, so both branches above have added one.
        apply_overrides(model, out.back().sign, out.back().plans);
    }
    return out;
}

// Entry point to the override step for callers that hold plans from
// route_aggregation_plans_for_sign_final. The plans are changed in place and should still be the
// automatic result for this same sign.
void apply_auto_selection_overrides_for_sign(const Model& model, const Sign& sign,
                                             std::vector<RouteAggregationPlan>& plans) {
    apply_overrides(model, sign, plans);
}

}  // namespace literal_generation
