/*
 * Turns the route candidates of a decision point into what each face of a sign can show, then into
 * leaves for the planner. For each face a route is judged by the direction of its first hop, and
 * one route per target is kept; on a fingerpost a target then stays on one face only. `SignRoutes`
 * carries hop and target look-ups from face to face, so the faces are resolved one after the
 * other. The last part goes the other way: from an aggregated message back to the leaf that
 * represents it, by a plain scan or through a sorted index.
 */
#include "lib_model/generation/resolve_routes.hpp"

#include <algorithm>
#include <limits>
#include <set>

#include "lib_model/model/model.hpp"
#include "lib_model/model/path_network.hpp"
#include "lib_model/generation/generation_context.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::model::sign_messages {

namespace pn = path_network;
using messaging::RouteAggregatedMessage;
using sign::sign_type::FaceConfiguration;
using sign::sign_type::SignCategory;

// The reference carries the face's own `face_idx`, not its position in the list, and the order of
// the sign's faces is kept.
std::vector<SignFaceRef> sign_face_refs(const SignKey& key, const sign::Sign& sign) {
    std::vector<SignFaceRef> refs;
    refs.reserve(sign.faces.size());
    for (const auto& face : sign.faces) refs.push_back({key, face.face_idx});
    return refs;
}

namespace {

// What the faces of one sign share about the routes of its decision point, worked out
// as the first face needs it (so that errors come in the order one face meets them):
// each route's first-hop point and its position, and whether the routes come in the
// order the faces keep them (by target, then preferred first). Its lists by route are
// spare lists of this thread, reused from sign to sign.
class SignRoutes {
public:
    // Marks a route whose hop has not been looked up. Zero cannot serve, since hop numbers are
    // positions in `hops_` and start at 0.
    static constexpr std::uint32_t kUnknown = std::numeric_limits<std::uint32_t>::max();

    explicit SignRoutes(std::span<const RouteChoiceCandidate> candidates)
        : candidates_(candidates) {
        // Both lists get one slot per route here, which also overwrites whatever an earlier sign
        // left in them.
        route_hop_->assign(candidates.size(), kUnknown);
        route_target_->assign(candidates.size(), nullptr);
        sorted_ = std::is_sorted(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
            if (a.target_point_id != b.target_point_id) return a.target_point_id < b.target_point_id;
            return routing::route_choice_candidate_preference(a, b) < 0;
        });
        // Unsorted routes give only an upper bound. Sorted ones have equal targets side by side,
        // so counting the changes is enough: targets A, A, B, C, C give 3.
        targets_ = candidates.size();
        if (sorted_) {
            targets_ = candidates.empty() ? 0 : 1;
            for (std::size_t r = 1; r < candidates.size(); ++r) {
                if (candidates[r].target_point_id != candidates[r - 1].target_point_id) ++targets_;
            }
        }
    }

    std::span<const RouteChoiceCandidate> candidates() const { return candidates_; }
    bool sorted() const { return sorted_; }
    // The most routes a face can keep: one per target when sorted, else every route.
    std::size_t most_kept() const { return targets_; }
    // Counts the hops met so far, not all hops of the routes: it grows while a face is being
    // resolved, so a caller's list of that size may have to grow as well.
    std::size_t hop_count() const { return hops_.size(); }
    // `hop` must be a number that `hop_of` has returned; there is no range check.
    lib_geometry::Pos2 hop_position(std::uint32_t hop) const { return hops_[hop].position; }

    // The first hop of route `r` (its path has two points at least), numbered. A route
    // holds its path's second point as `first_hop_point_id`, read from there: the
    // path's own storage stays untouched.
    lib_utils::Result<std::uint32_t> hop_of(const Model& model, std::size_t r) {
        // Later faces of the sign find the number here, so the point is looked up in the model
        // once for all routes that share the hop.
        if ((*route_hop_)[r] != kUnknown) return (*route_hop_)[r];
        const PathPointId& id = candidates_[r].first_hop_point_id;
        std::uint32_t hop = 0;
        while (hop < hops_.size() && hops_[hop].id != id) ++hop;
        if (hop == hops_.size()) {
            // On failure nothing is stored and the route stays unknown; the error ends the
            // resolving of the whole sign.
            const auto point = pn::pathpoint_by_id(model.paths, model.pathpoint_id_map, id);
            if (!point) return std::unexpected(point.error());
            hops_.push_back({id, (*point)->pos2});
        }
        (*route_hop_)[r] = hop;
        return hop;
    }

    // The facts of route `r`'s target.
    lib_utils::Result<const GenerationContext::TargetFacts*> target_of(GenerationContext& context, std::size_t r) {
        // The pointer can be kept because the context holds its facts at a fixed address while it
        // lives. A failed look-up leaves the slot null.
        if ((*route_target_)[r] != nullptr) return (*route_target_)[r];
        auto facts = context.target_facts(candidates_[r].target_point_id);
        if (facts) (*route_target_)[r] = *facts;
        return facts;
    }

private:
    struct Hop {
        PathPointId id;
        lib_geometry::Pos2 position;
    };
    struct RouteHopsUse;
    struct RouteTargetsUse;
    std::span<const RouteChoiceCandidate> candidates_;
    messaging::SpareList<std::uint32_t, RouteHopsUse> route_hop_;
    // Searched from the front, in the order the hops were first met; the position is the hop's
    // number and does not change.
    std::vector<Hop> hops_;
    messaging::SpareList<const GenerationContext::TargetFacts*, RouteTargetsUse> route_target_;
    bool sorted_ = false;
    std::size_t targets_ = 0;
};

// Lists the routes `face` can show, ascending by target with one route each. Type, category and
// rotation come from `sign`, so a sign that differs from the one in the model can be resolved. The
// first error ends the face without a partial list.
lib_utils::Result<std::vector<ResolvedRouteCandidate>> resolve_face(GenerationContext& context, SignRoutes& routes,
                                                                    const SignFaceRef& face, const sign::Sign& sign,
                                                                    lib_geometry::Pos2 decision_point_position) {
    const Model& model = context.model();
    const auto* type = model.sign_types.get(sign.id.stk);
    if (type == nullptr) return lib_utils::fail("Unable to get signtype for SignFace key {}", debug_text(face));
    if (face.face_idx >= type->faces.size()) return lib_utils::fail("SignType face index {} not found", face.face_idx);
    const float face_rotation = sign::Sign::face_rotation(sign.rot, type->faces[face.face_idx].rot_relative);
    const auto& acceptable = type->faces[face.face_idx].acceptable_directions;
    const bool direction_sign = sign.id.category == SignCategory::Direction;
    const bool fingerpost = type->face_configuration == FaceConfiguration::FingerPost;

    // What the face makes of each first hop.
    struct Hop {
        bool known = false;
        bool accepted = false;
        Direction direction = Direction::Forward;
    };
    // Sized for the hops earlier faces have met. The verdicts start unknown for each face, because
    // direction and acceptance depend on the face's rotation and index.
    std::vector<Hop> hops(routes.hop_count());
    std::vector<ResolvedRouteCandidate> result;
    // Room for every route the face may keep, made once rather than grown step by step.
    result.reserve(routes.most_kept());
    // Routes in the kept order: the first accepted route of a target with a destination
    // is the one the face keeps; the others of that target are passed over.
    const bool sorted = routes.sorted();
    const PathPointId* taken_target = nullptr;
    const auto candidates = routes.candidates();
    for (std::size_t r = 0; r < candidates.size(); ++r) {
        const RouteChoiceCandidate& route = candidates[r];
        // A path of fewer than two points has no first hop, which `hop_of` relies on.
        if (route.path.size() < 2) continue;
        const auto hop_number = routes.hop_of(model, r);
        if (!hop_number) return std::unexpected(hop_number.error());
        // Growing comes before the reference below is taken, since a resize may move the elements.
        if (*hop_number >= hops.size()) hops.resize(*hop_number + 1);
        Hop& hop = hops[*hop_number];
        if (!hop.known) {
            const lib_geometry::Pos2 position = routes.hop_position(*hop_number);
            const auto direction = sign::Sign::direction_for_ps(face_rotation, decision_point_position, position);
            if (!direction) return std::unexpected(direction.error());
            // Signs outside the direction category accept every hop, whatever its direction.
            bool accepted = true;
            if (direction_sign && fingerpost) {
                // A fingerpost face takes a hop only when the hop's sector index is the face's
                // own. A hop without a sector gives no index, which equals no face, so it is
                // refused.
                accepted = type->fingerpost_sector_index_for_path_segment(sign.rot, decision_point_position,
                                                                          position) ==
                           std::optional<std::uint64_t>(face.face_idx);
            } else if (direction_sign) {
                accepted = acceptable.contains(*direction);
            }
            hop = {true, accepted, *direction};
        }
        // Refused routes leave before their target is looked up, so a missing target point is an
        // error only when an accepted route leads there.
        if (!hop.accepted) continue;
        // With routes A1, A2, A3 to one target and the hop of A1 refused, A2 is kept and A3
        // skipped here. `taken_target` is set only after a route is kept, so a refused one does
        // not block the next.
        if (sorted && taken_target != nullptr && *taken_target == route.target_point_id) continue;
        const auto target = routes.target_of(context, r);
        if (!target) return std::unexpected(target.error());
        if (!(*target)->destination) continue;
        result.push_back(ResolvedRouteCandidate::from_route(route, (*target)->priority_weight, (*target)->destination,
                                                            hop.direction));
        taken_target = &route.target_point_id;
    }
    if (sorted) return result;
    const auto before = [](const auto& a, const auto& b) {
        if (a.target_point_id != b.target_point_id) return a.target_point_id < b.target_point_id;
        return messaging::route_choice_candidate_preference(a, b) < 0;
    };
    // Unsorted routes reach the same result afterwards: sorting puts the preferred route of each
    // target first, and `unique` keeps the first of each run. The stable sort leaves tied routes
    // in their given order.
    std::stable_sort(result.begin(), result.end(), before);
    result.erase(std::unique(result.begin(), result.end(),
                             [](const auto& a, const auto& b) { return a.target_point_id == b.target_point_id; }),
                 result.end());
    return result;
}

// Each target stays on the face of its preferred route only.
void dedupe_resolved_route_candidates_for_fingerpost_sign(std::vector<FaceCandidates>& faces) {
    struct Entry {
        std::size_t face_position;
        std::uint8_t face_idx;
        std::size_t position;
        // Points into the faces' lists, so those must stay unchanged until the routes to keep have
        // been chosen.
        const ResolvedRouteCandidate* candidate;
    };
    std::vector<Entry> entries;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        for (std::size_t i = 0; i < faces[f].second.size(); ++i) {
            entries.push_back({f, faces[f].first.face_idx, i, &faces[f].second[i]});
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.candidate->target_point_id != b.candidate->target_point_id) {
            return a.candidate->target_point_id < b.candidate->target_point_id;
        }
        if (const auto c = messaging::route_choice_candidate_preference(*a.candidate, *b.candidate); c != 0) {
            return c < 0;
        }
        // When two faces hold equally preferred routes to a target, the lower face index wins; the
        // position in `faces` settles equal indices.
        if (a.face_idx != b.face_idx) return a.face_idx < b.face_idx;
        return a.face_position < b.face_position;
    });
    // Holds pairs of face position and position in that face's list. If target T is on faces 0 and
    // 1 and the route on face 1 is preferred, only the pair of face 1 goes in.
    std::set<std::pair<std::size_t, std::size_t>> kept;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && entries[i].candidate->target_point_id == entries[i - 1].candidate->target_point_id) continue;
        kept.emplace(entries[i].face_position, entries[i].position);
    }
    // Moving starts only now that `entries` is no longer read. Walking each list in order keeps it
    // ascending by target; a face may end up empty but keeps its place in `faces`.
    for (std::size_t f = 0; f < faces.size(); ++f) {
        auto& list = faces[f].second;
        std::vector<ResolvedRouteCandidate> remaining;
        remaining.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (kept.contains({f, i})) remaining.push_back(std::move(list[i]));
        }
        list = std::move(remaining);
    }
}

}  // namespace

// Gives one entry per face of the held sign, in its order, including faces without routes. An
// error on one face discards the results of all.
lib_utils::Result<std::vector<FaceCandidates>> resolved_route_candidates_for_sign_from_available_candidates(
    GenerationContext& context, const SignKey& key, std::span<const RouteChoiceCandidate> candidates,
    const sign::Sign& sign, lib_geometry::Pos2 decision_point_position) {
    std::vector<FaceCandidates> faces;
    // The faces of the sign the model holds under `key` (none when it holds none).
    const auto* held = context.model().signs.get(key);
    if (held == nullptr) return faces;
    // One object for all faces, so hops and targets found for the first are reused by the others.
    // It only views `candidates`, which must outlive it.
    SignRoutes routes(candidates);
    for (const SignFaceRef& face : sign_face_refs(key, *held)) {
        auto resolved = resolve_face(context, routes, face, sign, decision_point_position);
        if (!resolved) return std::unexpected(resolved.error());
        faces.emplace_back(face, std::move(*resolved));
    }
    const auto* type = context.model().sign_types.get(sign.id.stk);
    // Has to wait until every face is resolved, because the preferred route to a target may be on
    // a later face.
    if (type != nullptr && type->face_configuration == FaceConfiguration::FingerPost) {
        dedupe_resolved_route_candidates_for_fingerpost_sign(faces);
    }
    return faces;
}

// Moves each path out of `resolved`, so the caller must not read those paths afterwards; the other
// fields are copied. Use `route_leaf_candidates_from_resolved` when the candidates are still
// needed.
std::vector<RouteLeafCandidate> route_leaf_candidates_taken_from_resolved(std::span<ResolvedRouteCandidate> resolved) {
    // A spare list of this thread: the planner gives it back when its face is prepared.
    std::vector<RouteLeafCandidate> leaves =
        messaging::SpareLists<RouteLeafCandidate, messaging::destination::FaceLeavesUse>::take();
    leaves.reserve(resolved.size());
    for (ResolvedRouteCandidate& r : resolved) {
        // `first_hop_point_id` is the path's second point.
        leaves.push_back({std::move(r.path), r.target_point_id, r.first_hop_point_id, r.distance, r.priority_weight,
                          r.destination_id, r.direction});
    }
    return leaves;
}

// Copies everything and leaves `resolved` as it was, with the leaves in the same order.
std::vector<RouteLeafCandidate> route_leaf_candidates_from_resolved(std::span<const ResolvedRouteCandidate> resolved) {
    std::vector<RouteLeafCandidate> leaves;
    leaves.reserve(resolved.size());
    for (const ResolvedRouteCandidate& r : resolved) {
        // `first_hop_point_id` is the path's second point.
        leaves.push_back({r.path, r.target_point_id, r.first_hop_point_id, r.distance, r.priority_weight,
                          r.destination_id, r.direction});
    }
    return leaves;
}

namespace {

// The better representative of two leaf positions: the earlier on a tie.
bool represents_better(std::span<const RouteLeafCandidate> leaves, std::size_t a, std::size_t b) {
    // The position settles ties, so the outcome does not depend on the order of visiting: of equal
    // leaves 2 and 5, leaf 2 wins whichever comes first.
    const auto c = RouteLeafCandidate::cmp_for_representative(leaves[a], leaves[b]);
    return c < 0 || (c == 0 && a < b);
}

}  // namespace

// Scans all leaves and returns a pointer into `leaves`, or null when none has a covered target.
// Only a strictly better leaf replaces the current one, so the earliest wins a tie.
const RouteLeafCandidate* representative_leaf_candidate_for_aggregated(std::span<const RouteLeafCandidate> leaves,
                                                                       const RouteAggregatedMessage& message) {
    const auto& covered = message.covered_target_point_ids;
    const RouteLeafCandidate* best_on_hop = nullptr;
    const RouteLeafCandidate* best = nullptr;
    for (const RouteLeafCandidate& leaf : leaves) {
        if (std::find(covered.begin(), covered.end(), leaf.target_point_id) == covered.end()) continue;
        if (best == nullptr || RouteLeafCandidate::cmp_for_representative(leaf, *best) < 0) best = &leaf;
        if (leaf.first_hop_point_id == message.first_hop_point_id &&
            (best_on_hop == nullptr || RouteLeafCandidate::cmp_for_representative(leaf, *best_on_hop) < 0)) {
            best_on_hop = &leaf;
        }
    }
    // A leaf on the message's own first hop wins even when a leaf on another hop compares better;
    // the overall best is used only if no covered leaf starts on that hop.
    return best_on_hop != nullptr ? best_on_hop : best;
}

// Builds an index for answering many messages over the same leaves. It stores positions and a
// view, so the leaves must stay in place and unchanged while it is used.
RepresentativeLeaves::RepresentativeLeaves(std::span<const RouteLeafCandidate> leaves) : leaves_(leaves) {
    by_target_->reserve(leaves.size());
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const lib_utils::Uuid& id = leaves[i].target_point_id.uuid();
        by_target_->push_back({id.high(), id.low(), i});
    }
    // Puts the leaves of one target side by side, where `find` can reach them by binary search.
    std::sort(by_target_->begin(), by_target_->end(), [](const ByTarget& a, const ByTarget& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        return a.leaf < b.leaf;
    });
}

// Follows the same rules as `representative_leaf_candidate_for_aggregated`, but meets the leaves
// in the order of the message's targets. That is why ties are compared by position here.
const RouteLeafCandidate* RepresentativeLeaves::find(const RouteAggregatedMessage& message) const {
    std::optional<std::size_t> best_on_hop;
    std::optional<std::size_t> best;
    for (const PathPointId& target : message.covered_target_point_ids) {
        const std::uint64_t high = target.uuid().high();
        const std::uint64_t low = target.uuid().low();
        const auto from = std::lower_bound(by_target_->begin(), by_target_->end(), std::pair(high, low),
                                           [](const ByTarget& entry, const std::pair<std::uint64_t, std::uint64_t>& id) {
                                               return entry.high != id.first ? entry.high < id.first
                                                                             : entry.low < id.second;
                                           });
        // Walks the run of entries with this target: with (A, 0), (A, 3), (B, 1), target A visits
        // leaves 0 and 3. A target without leaves ends the loop at once, and one listed twice
        // changes nothing.
        for (auto it = from; it != by_target_->end() && it->high == high && it->low == low; ++it) {
            const std::size_t i = it->leaf;
            if (!best || represents_better(leaves_, i, *best)) best = i;
            if (leaves_[i].first_hop_point_id == message.first_hop_point_id &&
                (!best_on_hop || represents_better(leaves_, i, *best_on_hop))) {
                best_on_hop = i;
            }
        }
    }
    if (best_on_hop) return &leaves_[*best_on_hop];
    if (best) return &leaves_[*best];
    return nullptr;
}

}  // namespace lib_model::model::sign_messages
