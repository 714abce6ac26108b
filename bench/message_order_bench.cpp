// Message ordering in a large building: 3,500 signs of two faces carrying 35,000
// messages (three direction, one navigation and one identification or manual message
// per face), a dictionary at hospital scale (6,000 destinations, 800 groups, 12,000
// membership rows, as bench/hospital_model.hpp),
// 10,000 target points with accented names and numbers, and manual orders on 10 % of
// the faces.
//
// Figures:
// - OrderOneFace: `ordered_sign_messages` of one face of 25 messages (18
//   direction messages over four weights so that texts decide, three navigation, one
//   identification and three manual messages with destination sources, three of them
//   hidden, a manual order of eight identities), inside the 35,000-message map, all
//   messages listed (`visible_only` false), as a view asks every frame (goal: at most
//   20 µs; `peak_heap_KB` is the heap one call takes at most). `LiteralOrderOneFace`
//   is the peer: the same result computed as the rules read, literally: a collator
//   built per call, the map walked for the face's messages, texts normalised and
//   compared through the collator inside the sort.
// - MigrationCaptureAndInstallation: a sign-type change of every sign (capture and
//   preparation), then, after regenerating all 35,000 messages under new keys, the
//   automatic orders of every face and the installation that migrates the 700 manual
//   orders; `peak_heap_MB` is the largest heap growth over the whole step, counted by
//   the replaced global allocator. `...ManualSignsOnly` prepares only the signs with a
//   manual order, the common shape.

#include <algorithm>
#include <bit>
#include <map>
#include <queue>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "counting_allocator.hpp"
#include "lib_i18n/collation.hpp"
#include "lib_i18n/text_utils.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/model/path_network.hpp"
#include "lib_model/generation/effective_weight.hpp"
#include "lib_model/ordering/migration.hpp"
#include "lib_model/ordering/ordered_sign_messages.hpp"
#include "lib_model/sign_msg/queries.hpp"

using namespace lib_model;
using lib_model::model::Model;
using lib_model::sign::sign_type::enums::Direction;
using message_sorting::MessageOrderIdentity;
using message_sorting::RoutedMessageOrderProvenance;
using sign_msg::SignMsgMap;
using sign_msg::SignMsgType;
namespace dd = lib_model::dest_dict::model;

namespace {

// Each ordinary face gets five messages, so 3,500 signs × 2 faces × 5 gives 35,000. The two extra
// faces built later add 25 messages each, so the model ends up holding 35,050.
constexpr std::size_t kSigns = 3'500;
constexpr std::size_t kFaces = 2;
constexpr std::size_t kTargets = 10'000;
constexpr std::size_t kDestinations = 6'000;
constexpr std::size_t kGroups = 800;

const char* const kWords[] = {"Ward", "Café", "Clinic", "Lift", "Stair", "Radiology", "Pharmacy", "Ärztehaus",
                              "Entrance", "Théâtre", "Outpatients", "Lobby"};

// One instance is shared by the benchmarks here. `signs` and `manual_signs` list ordinary signs
// only; the signs of `busy_face` and `text_face` are in the model but in neither list, so the
// migration benchmarks do not prepare them.
struct Building {
    Model model;
    std::vector<PathPointId> targets;
    std::vector<SignKey> signs;
    std::vector<SignKey> manual_signs;  // signs with a manual order on a face
    SignFaceRef busy_face;              // the face of 25 messages
    SignFaceRef text_face;              // 25 messages that only their texts tell apart
};

// Takes the low byte of one generator draw for each byte of the key, so a fixed seed yields the
// same message keys on every run. Sign keys come from `new_v4` instead and do not depend on the
// seed.
SignMsgKey fresh_key(std::mt19937_64& rng) {
    lib_utils::Uuid::Bytes bytes;
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    return SignMsgKey(lib_utils::Uuid::from_bytes(bytes));
}

// Yields texts such as "Café 17 Lobby". There are 12 × 40 × 12 = 5,760 different ones, fewer than
// the 10,000 target points, so some points are bound to share a name and the sort must settle
// equal texts by other means.
std::string name(std::mt19937_64& rng) {
    return std::string(kWords[rng() % std::size(kWords)]) + " " + std::to_string(rng() % 40) + " " +
           kWords[rng() % std::size(kWords)];
}

// The messages of one face of an ordinary sign: three direction messages, one
// navigation message and one identification or manual message.
void add_face_messages(Building& b, std::mt19937_64& rng, SignMsgMap& map, SignFaceRef face) {
    // Draws with replacement, so two messages of a face may point at the same target. `b.targets`
    // must already be filled, since an empty list would make the modulo divide by zero.
    auto target = [&] { return b.targets[rng() % b.targets.size()]; };
    for (int i = 0; i < 3; ++i) {
        sign_msg::SignMsgDirAuto m;
        m.sfk = face;
        m.target_point = target();
        m.distance = static_cast<float>(rng() % 500);
        m.direction = static_cast<Direction>(rng() % 4);
        m.selected = true;
        // The message's own target comes first, followed by zero to two further draws, which may
        // repeat it. The second argument of `create` is a weight from 0 to 4.
        std::vector<PathPointId> covered{m.target_point};
        for (std::size_t extra = rng() % 3; extra > 0; --extra) covered.push_back(target());
        m.order_provenance = RoutedMessageOrderProvenance::create(covered, static_cast<float>(rng() % 5));
        (void)map.insert(fresh_key(rng), {m});
    }
    sign_msg::SignMsgNavAuto n;
    n.sfk = face;
    n.target_point = target();
    n.distance = static_cast<float>(rng() % 500);
    n.selected = true;
    n.order_provenance = RoutedMessageOrderProvenance::create({n.target_point}, static_cast<float>(rng() % 5));
    (void)map.insert(fresh_key(rng), {n});
    if (rng() % 2 == 0) {
        sign_msg::SignMsgIdAuto i;
        i.sfk = face;
        i.target_point = target();
        i.selected = true;
        (void)map.insert(fresh_key(rng), {i});
    } else {
        sign_msg::SignMsgManual m;
        m.sfk = face;
        // Every manual message on an ordinary face uses the dictionary's first destination, and
        // such a face has at most one manual message. The dictionary must not be empty here,
        // because `begin()` is dereferenced.
        m.source = dd::DestinationNodeRef::destination(
            b.model.destination_dictionary.destinations.begin()->first);
        m.selected = true;
        (void)map.insert(fresh_key(rng), {m});
    }
}

// A face of 25 messages on a sign of its own: 18 direction, three navigation, one
// identification and three manual messages (three hidden), with a manual order of eight.
// `texts_decide`: every routed message has the same weight and every direction message
// the same direction, so the texts order almost every pair.
SignFaceRef add_busy_face(Building& b, std::mt19937_64& rng, const std::vector<DestinationId>& destinations,
                          bool texts_decide) {
    const SignKey busy = SignKey::new_v4();
    sign::Sign sign;
    sign.faces.push_back(sign::SignFace::create(0));
    (void)b.model.signs.insert(busy, sign);
    const SignFaceRef face{busy, 0};
    std::vector<MessageOrderIdentity> manual_order;
    for (int i = 0; i < 25; ++i) {
        SignMsgType message;
        const PathPointId t = b.targets[rng() % kTargets];
        if (i < 18) {
            sign_msg::SignMsgDirAuto m;
            m.sfk = face;
            m.target_point = t;
            // When texts do not decide, direction and weight both follow `i % 4`, so messages of
            // equal weight also share a direction. The 18 messages then fall into groups of 5, 5,
            // 4 and 4.
            m.direction = texts_decide ? Direction::Left : static_cast<Direction>(i % 4);
            m.distance = static_cast<float>(rng() % 300);
            // False for i = 8 and i = 17. With the manual message at i = 24, these are the face's
            // three hidden messages, which leaves 22 shown.
            m.selected = i % 9 != 8;
            m.order_provenance = RoutedMessageOrderProvenance::create({t, b.targets[rng() % kTargets]},
                                                                      texts_decide ? 2.0f : static_cast<float>(i % 4));
            message.kind = m;
        } else if (i < 21) {
            sign_msg::SignMsgNavAuto m;
            m.sfk = face;
            m.target_point = t;
            m.selected = true;
            m.order_provenance = RoutedMessageOrderProvenance::create({t}, 2.0f);
            message.kind = m;
        } else if (i < 22) {
            sign_msg::SignMsgIdAuto m;
            m.sfk = face;
            m.target_point = t;
            m.selected = true;
            message.kind = m;
        } else {
            sign_msg::SignMsgManual m;
            m.sfk = face;
            m.source = dd::DestinationNodeRef::destination(destinations[rng() % kDestinations]);
            m.selected = i != 24;
            message.kind = m;
        }
        const SignMsgKey key = fresh_key(rng);
        // Picks i = 0, 3, 6, 9, 12, 15, 18 and 21: six direction messages, one navigation and one
        // identification message. The identity is computed from the message together with its key,
        // so the key is drawn first and then reused for the insertion.
        if (i % 3 == 0 && message.marked() && manual_order.size() < 8) {
            manual_order.push_back(*message.message_order_identity(key));
        }
        (void)b.model.sign_messages.insert(key, message);
    }
    // The stored order runs from the message at i = 21 down to the one at i = 0.
    std::reverse(manual_order.begin(), manual_order.end());
    b.model.signs.get_mut(busy)->face_mut(0)->manual_message_order = manual_order;
    return face;
}

Building build_building() {
    Building b;
    // One generator feeds the whole build, so adding or removing a draw anywhere changes the data
    // that follows it and makes figures hard to compare with earlier runs.
    std::mt19937_64 rng(7);
    auto& dictionary = b.model.destination_dictionary_mut();
    std::vector<DestinationGroupId> groups;
    for (std::size_t g = 0; g < kGroups; ++g) {
        dd::DestinationGroup group;
        group.msg.text = name(rng);
        group.weight = static_cast<std::uint32_t>(rng() % 100);
        group.is_active = rng() % 3 != 0;
        groups.push_back(dictionary.insert_group(group));
    }
    std::vector<DestinationId> destinations;
    for (std::size_t d = 0; d < kDestinations; ++d) {
        dd::Destination destination;
        destination.msg.text = name(rng);
        destination.weight = static_cast<std::uint32_t>(rng() % 100);
        destinations.push_back(dictionary.insert_destination(destination));
        // Each destination asks for two memberships, 12,000 calls in all. The two draws are
        // independent and can name the same group.
        dictionary.add_membership({groups[rng() % kGroups], destinations.back()});
        dictionary.add_membership({groups[rng() % kGroups], destinations.back()});
    }
    // `net` works on the model's own containers: a point added through it is read back from
    // `b.model.paths` a few lines below.
    model::path_network::PathNetwork net{b.model.paths, b.model.pathpoint_id_map, b.model.pathsegment_id_map};
    for (std::size_t t = 0; t < kTargets; ++t) {
        path::PathPoint point;
        point.kind = path::PathPointKind::TargetPoint;
        point.name = name(rng);
        // About seven points in ten are linked to a destination; the others have only their own
        // name.
        if (rng() % 10 < 7) point.destination_id = destinations[rng() % kDestinations];
        auto index = model::path_network::add_pathpoint(net, point);
        // `add_pathpoint` hands back a graph index, while messages refer to points by id, so the
        // id is looked up in the graph. This loop has to finish before messages are made, as they
        // draw from `targets`.
        b.targets.push_back(b.model.paths.node_weight(*index)->id);
    }
    SignMsgMap map;
    for (std::size_t s = 0; s < kSigns; ++s) {
        const SignKey key = SignKey::new_v4();
        sign::Sign sign;
        for (std::size_t f = 0; f < kFaces; ++f) sign.faces.push_back(sign::SignFace::create(static_cast<std::uint8_t>(f)));
        (void)b.model.signs.insert(key, sign);
        b.signs.push_back(key);
        for (std::size_t f = 0; f < kFaces; ++f) add_face_messages(b, rng, map, {key, static_cast<std::uint8_t>(f)});
    }
    // Must come before the loop below, which orders faces from the model's messages, and before
    // the busy faces are added: they insert straight into this map, and a later assignment would
    // drop their messages.
    b.model.sign_messages = std::move(map);
    // Manual orders on every tenth face: its shown identities in reverse automatic order.
    for (std::size_t s = 0; s < kSigns; s += 5) {
        // The step of 5 alternates the face: sign 0 uses face 0, sign 5 face 1, sign 10 face 0.
        // That gives 700 signs with one ordered face each, out of 7,000 faces.
        const SignFaceRef face{b.signs[s], static_cast<std::uint8_t>(s % kFaces)};
        auto ordered = ordered_sign_messages(b.model, face, true);
        std::vector<MessageOrderIdentity> order;
        // Reversing gives the merge real work: an automatic order A, B, C is stored as C, B, A, so
        // each neighbouring pair contradicts the automatic one. Messages without an identity
        // cannot be named in a manual order and are left out.
        for (auto it = ordered->messages.rbegin(); it != ordered->messages.rend(); ++it) {
            if (it->identity) order.push_back(*it->identity);
        }
        b.model.signs.get_mut(face.sign)->face_mut(face.face_idx)->manual_message_order = std::move(order);
        b.manual_signs.push_back(face.sign);
    }

    b.busy_face = add_busy_face(b, rng, destinations, false);
    b.text_face = add_busy_face(b, rng, destinations, true);
    return b;
}

Building& building() {
    // Built on the first call and kept until the process ends. The benchmarks call this before
    // their timed loops, so the build is not part of any figure. The reference is mutable because
    // `migrate` changes the orders and puts them back.
    static Building b = build_building();
    return b;
}

// --- The literal peer ---------------------------------------------------------------------

struct LiteralProjection {
    SignMsgKey key;
    sign_msg::SignMsgKind kind;
    // Empty when the message offers no identity. Such a message sorts behind those that have one
    // when `rank` decides, and if it is shown it switches off the manual order of the whole face.
    std::optional<MessageOrderIdentity> identity;
    std::string sort_text;
    std::optional<float> distance;
    std::optional<Direction> direction;
    float weight = 0.0f;
    bool selected = false;
};

// Orders floats by their bit patterns, so every value has a place, NaN included, and the sort gets
// a consistent comparison. For negative values the bits below the sign are flipped, because a
// larger magnitude must rank lower: -2.0f becomes 0xBFFFFFFF and -1.0f 0xC07FFFFF, and as signed
// integers the first is smaller. -0.0f maps to -1 and so sorts just before +0.0f.
int total_order(float a, float b) {
    auto key = [](float f) {
        const auto bits = std::bit_cast<std::int32_t>(f);
        return bits < 0 ? bits ^ 0x7fffffff : bits;
    };
    return key(a) < key(b) ? -1 : (key(b) < key(a) ? 1 : 0);
}

std::vector<SignMsgKey> literal_order(const Model& model, SignFaceRef face, bool visible_only) {
    using lib_i18n::collation::Collator;
    // Numeric collation puts "Ward 9" before "Ward 10". Secondary strength separates "Café" from
    // "Cafe" but ignores case, so texts differing only in case are equal to the collator and fall
    // through to the byte comparison in `text`.
    auto collator = Collator::create(model.project_locale.bcp47_tag(),
                                     {.numeric = true, .strength = Collator::Strength::Secondary,
                                      .alternate_shifted = false, .case_level = false});
    const auto& messages = model.sign_messages;
    auto label = [&](const dd::DestinationNodeRef& ref) { return model.destination_dictionary.node_label(ref); };
    auto target_content = [&](PathPointId point) {
        // Stays empty when the point is not in the network; `signmsg_target_content` is still
        // called and decides what that means.
        std::optional<sign_msg::TargetPoint> target;
        if (auto found = model::path_network::pathpoint_by_id(model.paths, model.pathpoint_id_map, point)) {
            target = sign_msg::TargetPoint{(*found)->name, (*found)->destination_id};
        }
        return sign_msg::signmsg_target_content(target, label);
    };
    std::vector<LiteralProjection> projections;
    for (const auto& [key, message] : messages) {
        // Visits all 35,050 messages to find the 25 of one face, a large share of the work the
        // literal peer does on purpose.
        if (!(message.sfk() == face)) continue;
        // The initialisers are positional and must follow the field order of `LiteralProjection`.
        // The empty braces are filled in below where the message kind supplies a value.
        LiteralProjection p{key, sign_msg::sign_msg_kind(message), {}, {}, {}, {}, 0.0f, message.marked()};
        if (auto identity = message.message_order_identity(key)) p.identity = *identity;
        // Normalising to NFC makes a precomposed "é" and an "e" with a combining accent the same
        // bytes, so the byte comparison does not separate them. A message without content still
        // gets a text and therefore a definite place.
        p.sort_text = lib_i18n::text_utils::to_nfc(
            sign_msg::sign_message_content(message, label, target_content).value_or("Unknown target point"));
        // Direction messages supply distance and direction, navigation messages only a distance,
        // manual messages only a direction, which may be empty. Identification messages supply
        // neither and reach the missing-value branches of `compare`.
        if (const auto* d = message.get_if<sign_msg::SignMsgDirAuto>()) {
            p.distance = d->distance;
            p.direction = d->direction;
        } else if (const auto* n = message.get_if<sign_msg::SignMsgNavAuto>()) {
            p.distance = n->distance;
        } else if (const auto* m = message.get_if<sign_msg::SignMsgManual>()) {
            p.direction = m->direction;
        }
        p.weight = model::sign_messages::sign_message_effective_weight(model.destination_dictionary, model.paths,
                                                                      model.pathpoint_id_map, message);
        projections.push_back(std::move(p));
    }
    // A direction's rank is its position in the model's presentation list. One that is not listed
    // falls back to its enum value, which may equal the position of a listed one; the rule then
    // counts as a tie and the next rule decides.
    auto rank_of = [&](Direction d) {
        const auto& entries = model.direction_presentation_spec.entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].direction == d) return i;
        }
        return static_cast<std::size_t>(d);
    };
    auto text = [&](const LiteralProjection& a, const LiteralProjection& b) {
        const auto c = collator->compare(a.sort_text, b.sort_text);
        if (c != 0) return c < 0 ? -1 : 1;
        const int bytes = a.sort_text.compare(b.sort_text);
        return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
    };
    // The last tie-breaker: messages with an identity first, then kind, identity and key. Keys are
    // unique within the map, so two different messages never compare equal.
    auto rank = [&](const LiteralProjection& a, const LiteralProjection& b) {
        if (a.identity.has_value() != b.identity.has_value()) return a.identity ? -1 : 1;
        if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
        if (a.identity && b.identity && !(*a.identity == *b.identity)) return *a.identity < *b.identity ? -1 : 1;
        return a.key < b.key ? -1 : (b.key < a.key ? 1 : 0);
    };
    // Applies the model's rules in their order and stops at the first that separates the pair; if
    // none does, `rank` settles it.
    auto compare = [&](const LiteralProjection& a, const LiteralProjection& b) {
        for (const auto& rule : model.message_sort_spec.rules) {
            const int sign = rule.direction == message_sorting::SortDirection::Desc ? -1 : 1;
            int c = 0;
            switch (rule.field) {
            case message_sorting::MessageSortField::Weight: c = sign * total_order(a.weight, b.weight); break;
            case message_sorting::MessageSortField::Message: c = sign * text(a, b); break;
            case message_sorting::MessageSortField::Distance:
                // When neither message has the value, text and then `rank` decide at once: later
                // rules are not consulted and a descending rule does not reverse the result. When
                // only one has it, that one comes first in both sort directions.
                if (!a.distance && !b.distance) return text(a, b) != 0 ? text(a, b) : rank(a, b);
                if (a.distance.has_value() != b.distance.has_value()) return a.distance ? -1 : 1;
                c = sign * total_order(*a.distance, *b.distance);
                break;
            case message_sorting::MessageSortField::Direction:
                if (!a.direction && !b.direction) return text(a, b) != 0 ? text(a, b) : rank(a, b);
                if (a.direction.has_value() != b.direction.has_value()) return a.direction ? -1 : 1;
                c = rank_of(*a.direction) < rank_of(*b.direction) ? -sign
                                                                   : (rank_of(*b.direction) < rank_of(*a.direction) ? sign : 0);
                break;
            }
            if (c != 0) return c;
        }
        return rank(a, b);
    };
    std::stable_sort(projections.begin(), projections.end(),
                     [&](const auto& a, const auto& b) { return compare(a, b) < 0; });
    std::vector<SignMsgKey> automatic;
    for (const auto& p : projections) {
        if (p.selected) automatic.push_back(p.key);
    }
    // Identity check by walking the map; then the chain and the merge.
    std::map<MessageOrderIdentity, std::vector<SignMsgKey>> by_identity;
    bool unavailable = false;
    for (const auto& [key, message] : messages) {
        if (!(message.sfk() == face) || !message.marked()) continue;
        if (auto identity = message.message_order_identity(key)) {
            by_identity[*identity].push_back(key);
        } else {
            // A single shown message without an identity, or two shown messages sharing one, makes
            // the face keep its automatic order. Hidden messages were skipped above and cannot
            // cause this.
            unavailable = true;
        }
    }
    bool collision = false;
    for (const auto& [identity, keys] : by_identity) collision = collision || keys.size() > 1;
    std::vector<SignMsgKey> result = automatic;
    const auto& manual = model.signs.get(face.sign)->face(face.face_idx)->manual_message_order;
    if (!unavailable && !collision && manual) {
        std::vector<SignMsgKey> chain;
        for (const auto& identity : *manual) {
            const auto it = by_identity.find(identity);
            // Identities in the manual order that match no shown message are passed over, and a
            // repeated one counts only the first time. No key therefore occurs twice in the chain,
            // which keeps the merge below free of cycles.
            if (it != by_identity.end() && std::find(chain.begin(), chain.end(), it->second[0]) == chain.end()) {
                chain.push_back(it->second[0]);
            }
        }
        // A chain of one message constrains nothing, so the automatic order already stands.
        if (chain.size() >= 2) {
            std::vector<std::size_t> waiting(automatic.size(), 0);
            std::vector<std::vector<std::size_t>> successors(automatic.size());
            // The search always finds its key: chain keys come from shown messages of this face,
            // and `automatic` holds all of those.
            auto index = [&](SignMsgKey k) {
                return static_cast<std::size_t>(std::find(automatic.begin(), automatic.end(), k) - automatic.begin());
            };
            for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
                successors[index(chain[i])].push_back(index(chain[i + 1]));
                ++waiting[index(chain[i + 1])];
            }
            // A topological sort that, among the messages free to go, takes the one earliest in
            // the automatic order. With automatic A, B, C, D and manual C, A, the heap starts with
            // B, C, D. B and C come out, C releases A, and A's smaller position puts it before D:
            // the result is B, C, A, D.
            std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> heap;
            for (std::size_t i = 0; i < automatic.size(); ++i) {
                if (waiting[i] == 0) heap.push(i);
            }
            result.clear();
            while (!heap.empty()) {
                const std::size_t next = heap.top();
                heap.pop();
                result.push_back(automatic[next]);
                for (std::size_t s : successors[next]) {
                    if (--waiting[s] == 0) heap.push(s);
                }
            }
        }
    }
    // Hidden messages follow all shown ones in sorted order; the manual order does not move them.
    if (!visible_only) {
        for (const auto& p : projections) {
            if (!p.selected) result.push_back(p.key);
        }
    }
    return result;
}

// --- Benchmarks ---------------------------------------------------------------------------

void order_one_face(benchmark::State& state, SignFaceRef face) {
    const Building& b = building();
    // The same keys as the literal reading of the rules, or the figures mean nothing.
    auto checked = ordered_sign_messages(b.model, face, false);
    std::vector<SignMsgKey> keys;
    for (const auto& m : checked->messages) keys.push_back(m.sign_msg_key);
    // Runs before the timed loop. The size check also catches the case where both orders agree but
    // the face does not hold its 25 messages.
    if (keys != literal_order(b.model, face, false) || keys.size() != 25) {
        state.SkipWithError("the two orders differ");
        return;
    }
    state.counters["manual_order_applied"] = checked->manual_order_applied ? 1.0 : 0.0;
    {
        // Heap use is measured on a separate call, so reading the counter adds nothing to the
        // timed loop. The peak is read while the result is still alive and so includes it.
        const bench_memory::PeakScope memory;
        auto ordered = ordered_sign_messages(b.model, face, false);
        benchmark::DoNotOptimize(ordered);
        state.counters["peak_heap_KB"] = static_cast<double>(memory.peak_bytes()) / 1e3;
    }
    for (auto _ : state) {
        auto ordered = ordered_sign_messages(b.model, face, false);
        benchmark::DoNotOptimize(ordered);
    }
}

void OrderOneFace(benchmark::State& state) { order_one_face(state, building().busy_face); }
BENCHMARK(OrderOneFace)->Unit(benchmark::kMicrosecond);

void OrderOneFaceTextsDecide(benchmark::State& state) { order_one_face(state, building().text_face); }
BENCHMARK(OrderOneFaceTextsDecide)->Unit(benchmark::kMicrosecond);

void LiteralOrderOneFace(benchmark::State& state) {
    const Building& b = building();
    for (auto _ : state) {
        auto keys = literal_order(b.model, b.busy_face, false);
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(LiteralOrderOneFace)->Unit(benchmark::kMicrosecond);

void LiteralOrderOneFaceTextsDecide(benchmark::State& state) {
    const Building& b = building();
    for (auto _ : state) {
        auto keys = literal_order(b.model, b.text_face, false);
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(LiteralOrderOneFaceTextsDecide)->Unit(benchmark::kMicrosecond);

// The map after regenerating every face: the same automatic messages under new keys,
// the manual messages under their own.
SignMsgMap regenerated(const SignMsgMap& old, std::mt19937_64& rng) {
    SignMsgMap fresh;
    // Draws a new key only for automatic messages. The copy leaves `old` untouched, so each round
    // can regenerate from the same model.
    for (const auto& [key, message] : old) (void)fresh.insert(message.is_automatic() ? fresh_key(rng) : key, message);
    return fresh;
}

void migrate(benchmark::State& state, bool every_sign) {
    Building& b = building();
    // Lives across the rounds, so every round regenerates under different keys while the sequence
    // stays the same from run to run.
    std::mt19937_64 rng(11);
    const std::vector<SignKey>& changed = every_sign ? b.signs : b.manual_signs;
    std::int64_t peak = 0;
    std::size_t migrated_faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<message_sorting::SignMessageOrderSnapshot> saved;
        // Snapshots are taken before preparation touches the signs, since they are what the end of
        // the round restores. This and the regenerated map are set up with the timer paused.
        for (const SignKey& key : changed) saved.push_back(*b.model.message_order_snapshot_for_sign(key));
        SignMsgMap map = regenerated(b.model.sign_messages, rng);
        state.ResumeTiming();

        // Opened only after the snapshots and the new map exist, so their allocations do not count
        // towards the step's peak.
        const bench_memory::PeakScope memory;
        std::size_t excluded = 0;
        for (const SignKey& key : changed) {
            excluded += prepare_sign_message_order_migration(b.model, key)->excluded_manual_order;
        }
        // The automatic orders are computed for all 3,500 ordinary signs even when only the 700
        // manual ones were prepared. They come from the regenerated map and are what the
        // installation takes as input, so this call has to precede it.
        auto orders = automatic_message_orders_for_installation(b.model, map, b.signs);
        auto summary = process_message_order_migration_installation_from_map(b.model, map, *orders);
        // Keeps the largest peak of all rounds. It is read before the restore below, whose
        // allocations therefore stay out of the figure.
        peak = std::max(peak, memory.peak_bytes());
        if (!summary) {
            state.SkipWithError(summary.error().message.c_str());
            return;
        }
        // The predicate accepts every sign, so nothing is filtered out. The value is overwritten
        // each round, and the counter shows that of the last one.
        migrated_faces = summary->migrated_counts_where([](const SignKey&) { return true; }).second;
        benchmark::DoNotOptimize(excluded);

        state.PauseTiming();
        // Back to the starting state for the next round.
        for (const auto& snapshot : saved) (void)b.model.restore_message_order_snapshot_for_sign(snapshot);
        state.ResumeTiming();
    }
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["messages"] = static_cast<double>(b.model.sign_messages.size());
    state.counters["migrated_faces"] = static_cast<double>(migrated_faces);
}

void MigrationCaptureAndInstallation(benchmark::State& state) { migrate(state, true); }
BENCHMARK(MigrationCaptureAndInstallation)->Unit(benchmark::kMillisecond);

// Regeneration and automatic orders cover the same signs as in the benchmark above; what differs
// is that 700 signs instead of 3,500 are prepared. Comparing the two figures shows what preparing
// signs without a manual order costs.
void MigrationCaptureAndInstallationManualSignsOnly(benchmark::State& state) { migrate(state, false); }
BENCHMARK(MigrationCaptureAndInstallationManualSignsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
