// The display order of a sign face's messages.
//
// Automatic order: the project's sort rules in turn (weight and distance by the IEEE 754
// total order of 32-bit floats, direction by its rank in the direction presentation,
// message text by the collation of the project locale and then by its NFC bytes), a
// distance or direction absent on both sides handing the pair to text-then-rank at once
// and a present one going first, then the rank tie-break: a message with an identity
// first, then the variant, then the identities' order, then the key. The comparison is
// total, so the result never depends on how the map holds the messages.
//
// Manual order: its identities that match shown messages form a chain of keys; each
// message keeps its automatic place unless its chain predecessor is not yet placed
// (a topological merge that always takes the message earliest in automatic order).
//
// Speed: views ask for a face every frame, so the collator of each registry locale is
// built once per process and kept (a pure function of the locale's tag); texts are
// compared by their collation keys, each made once per text and kept for later calls
// on any thread (the same texts are ordered again and again), so a comparison is a
// byte comparison and not a collator call; the face's
// messages come from the map's face index, the text of each destination, group and
// target point is looked up and brought to NFC once per call, and the destination
// weights of all the face's messages take one pass over the dictionary's membership
// rows; asked for several faces at once (a whole sign), all their messages share that
// one pass, and a `SignFaceOrdering` keeps texts and weights from one batch of faces to
// the next.

#include "lib_model/ordering/ordered_sign_messages.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "lib_i18n/bcp47.hpp"
#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/collation.hpp"
#include "lib_i18n/text_utils.hpp"
#include "lib_model/debug_text.hpp"
#include "lib_model/message_sorting/collation_locales.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/model/path_network.hpp"
#include "lib_model/generation/dictionary_facts.hpp"
#include "lib_model/generation/effective_weight.hpp"
#include "lib_model/planner/id_index.hpp"
#include "lib_model/sign_msg/queries.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::model {

using lib_i18n::collation::Collator;
using lib_utils::fail;
using lib_utils::Result;
using message_sorting::MessageSortField;
using message_sorting::SortDirection;
using ordered_messages::OrderedSignMessage;
using ordered_messages::OrderedSignMessages;
using ordered_messages::ReconciledFaceMessageOrder;
using sign_msg::FaceMessageOrderIdentityValidation;
using sign_msg::SignMsgMap;
using sign_msg::SignMsgType;

namespace {

// --- The collator of a project locale --------------------------------------------------

// Built for a tag: secondary strength (accents count, case does not), spaces and
// punctuation count, no case level, digit runs by value; the tag's own collation type
// and case-first preference stay.
Result<Collator> build_message_collator(std::string_view tag) {
    if (!lib_i18n::locales::parse_bcp47_locale(tag)) return fail("Invalid BCP 47 locale tag {}", tag);
    return Collator::create(tag, Collator::Options{.numeric = true,
                                                   .strength = Collator::Strength::Secondary,
                                                   .alternate_shifted = false,
                                                   .case_level = false});
}

// One slot per registry row, each filled on first use and never changed afterwards.
struct CollatorSlot {
    std::once_flag once;
    std::optional<Result<Collator>> collator;
};

Result<Collator> message_collator(std::string_view tag) {
    static const auto registry = message_sorting::collation_locale_registry();
    static const std::unique_ptr<CollatorSlot[]> slots(new CollatorSlot[registry.size()]);
    std::size_t row = registry.size();
    for (std::size_t i = 0; i < registry.size() && row == registry.size(); ++i) {
        if (registry[i].bcp47_tag.data() == tag.data()) row = i;
    }
    for (std::size_t i = 0; i < registry.size() && row == registry.size(); ++i) {
        if (registry[i].bcp47_tag == tag) row = i;
    }
    // Not a registry tag (a project locale always is one): built for this call only.
    if (row == registry.size()) return build_message_collator(tag);
    CollatorSlot& slot = slots[row];
    std::call_once(slot.once, [&] { slot.collator = build_message_collator(registry[row].bcp47_tag); });
    return *slot.collator;
}

// --- Collation keys of texts ----------------------------------------------------------------

// Heterogeneous look-up of texts by view.
struct MessageTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The collation keys of the message texts ordered so far, for one locale at a time,
// shared by every thread (a key is a pure function of the locale's tag and the text):
// threads that order faces at once, each with its own ordering state, make each text's
// key once between them, and a thread started for one call finds the keys of earlier
// calls. A key is handed out as a copy. The kept keys are emptied when a key of another
// locale is kept, or when they have reached their cap.
class MessageTextCollationKeys {
public:
    // Keys for texts of the locale `tag` (a view that outlives this object).
    explicit MessageTextCollationKeys(std::string_view tag) : tag_(tag) {}

    std::string key(const Collator& collator, std::string_view text) const {
        Store& store = kept_store();
        {
            const std::shared_lock lock(store.mutex);
            if (store.tag == tag_) {
                if (const auto found = store.keys.find(text); found != store.keys.end()) return found->second;
            }
        }
        std::string key = collator.sort_key(text);
        const std::unique_lock lock(store.mutex);
        if (store.tag != tag_ || store.keys.size() >= kMessageTextCollationKeysCap) {
            store.keys.clear();
            store.tag.assign(tag_);
        }
        store.keys.emplace(std::string(text), key);
        return key;
    }

private:
    // About a few MiB at most; a project's message texts are far fewer.
    static constexpr std::size_t kMessageTextCollationKeysCap = 1 << 15;

    struct Store {
        std::shared_mutex mutex;
        std::string tag;
        std::unordered_map<std::string, std::string, MessageTextHash, std::equal_to<>> keys;
    };
    static Store& kept_store() {
        static Store store;
        return store;
    }

    std::string_view tag_;
};

// --- Texts ------------------------------------------------------------------------------

const std::string& unknown_target_point_text() {
    static const std::string text =
        lib_i18n::Catalogues::bundled().ui("en-GB").text(sign_msg::kUnknownTargetPointText);
    return text;
}

// A message's display text with its NFC form.
struct OrderingMessageText {
    std::string text;
    std::string nfc;  // the NFC form of `text` when that differs from it
    // The collation key of `sort_text()`, looked up when a comparison first needs it
    // (a copy: the kept keys may be emptied by another call between batches).
    mutable std::optional<std::string> collation_key;

    explicit OrderingMessageText(std::string shown) : text(std::move(shown)) {
        if (!lib_i18n::text_utils::is_nfc(text)) nfc = lib_i18n::text_utils::to_nfc(text);
    }
    std::string_view sort_text() const { return nfc.empty() ? std::string_view(text) : nfc; }
};

// The destinations and target points one ordering meets, each numbered once, with what
// ordering has asked of each kept under its number: a message's destination or point
// is hashed once for its text, its weight source and its weight together.
inline constexpr std::uint32_t kNoKeptDestination = lib_model::messaging::IdIndex<DestinationId>::kNone;

struct KeptDestination {
    const OrderingMessageText* label = nullptr;
    bool label_known = false;
    std::optional<sign_messages::MessageWeightSource> source;  // as a reference
    bool source_known = false;
    float weight = 0.0f;  // the priority weight
    bool weight_known = false;
};

struct KeptPoint {
    const OrderingMessageText* content = nullptr;
    bool content_known = false;
    std::uint32_t weight_destination = kNoKeptDestination;  // the number of its bound destination
    bool weight_destination_known = false;
};

struct KeptIds {
    lib_model::messaging::IdIndex<DestinationId> destination_ids;
    std::vector<KeptDestination> destinations;  // by number
    lib_model::messaging::IdIndex<PathPointId> point_ids;
    std::vector<KeptPoint> points;  // by number

    std::uint32_t destination(const DestinationId& id) {
        const std::uint32_t number = destination_ids.insert(id);
        if (number == destinations.size()) destinations.emplace_back();
        return number;
    }
    std::uint32_t point(PathPointId id) {
        const std::uint32_t number = point_ids.insert(id);
        if (number == points.size()) points.emplace_back();
        return number;
    }
};

// The display text of messages (`sign_message_content`'s choice: a message's label
// when it resolves, else its target point's content; the unknown-target text when
// neither gives one), each destination, group and target point of one call looked up
// and brought to NFC once, the texts kept for the call.
class ContentResolver {
public:
    ContentResolver(const Model& model, KeptIds& ids)
        : model_(model), ids_(ids), unknown_(&texts_.emplace_back(unknown_target_point_text())) {}
    ContentResolver(const ContentResolver&) = delete;
    ContentResolver& operator=(const ContentResolver&) = delete;

    const OrderingMessageText& content(const SignMsgType& message) {
        const OrderingMessageText* text = std::visit(
            lib_utils::overloaded{
                [&](const sign_msg::SignMsgIdAuto& i) { return target(i.target_point); },
                [&](const sign_msg::SignMsgManual& m) { return label_or_target(m.source, m.target_point); },
                [&](const auto& routed) {
                    return label_or_target(routed.destination_display_ref, routed.target_point);
                },
            },
            message.kind);
        return text != nullptr ? *text : *unknown_;
    }

private:
    // A text looked up for an id, numbered by `ids`; nullptr when there is none.
    template <class Id>
    struct Lookups {
        lib_model::messaging::IdIndex<Id> ids;
        std::vector<const OrderingMessageText*> texts;
    };

    const OrderingMessageText* label_or_target(const std::optional<dest_dict::model::DestinationNodeRef>& ref,
                                       const std::optional<PathPointId>& point) {
        if (ref) {
            if (const OrderingMessageText* text = label(*ref)) return text;
        }
        return point ? target(*point) : nullptr;
    }

    const OrderingMessageText* kept(std::optional<std::string> text) {
        return text ? &texts_.emplace_back(std::move(*text)) : nullptr;
    }

    template <class Id, class Make>
    const OrderingMessageText* looked_up(Lookups<Id>& lookups, const Id& id, Make make) {
        const std::uint32_t number = lookups.ids.insert(id);
        if (number == lookups.texts.size()) lookups.texts.push_back(kept(make()));
        return lookups.texts[number];
    }

    const OrderingMessageText* label(const dest_dict::model::DestinationNodeRef& ref) {
        const auto& dictionary = model_.destination_dictionary;
        if (const auto* destination = ref.get_if<dest_dict::model::DestinationNodeRef::Destination>()) {
            const std::uint32_t number = ids_.destination(destination->id);
            if (!ids_.destinations[number].label_known) {
                const OrderingMessageText* text = kept(dictionary.node_label(ref));
                ids_.destinations[number].label = text;
                ids_.destinations[number].label_known = true;
            }
            return ids_.destinations[number].label;
        }
        if (const auto* group = ref.get_if<dest_dict::model::DestinationNodeRef::Group>()) {
            return looked_up(groups_, group->id, [&] { return dictionary.node_label(ref); });
        }
        return kept(dictionary.node_label(ref));
    }

    const OrderingMessageText* target(PathPointId point) {
        const std::uint32_t number = ids_.point(point);
        if (!ids_.points[number].content_known) {
            std::optional<sign_msg::TargetPoint> target;
            if (auto found = path_network::pathpoint_by_id(model_.paths, model_.pathpoint_id_map, point)) {
                target = sign_msg::TargetPoint{(*found)->name, (*found)->destination_id};
            }
            const OrderingMessageText* text = kept(
                sign_msg::signmsg_target_content(target, [this](const dest_dict::model::DestinationNodeRef& ref) {
                    const OrderingMessageText* label_text = label(ref);
                    return label_text != nullptr ? std::optional<std::string>(label_text->text) : std::nullopt;
                }));
            ids_.points[number].content = text;
            ids_.points[number].content_known = true;
        }
        return ids_.points[number].content;
    }

    const Model& model_;
    KeptIds& ids_;  // destinations' labels and points' contents
    std::deque<OrderingMessageText> texts_;  // every text handed out, at a fixed address
    const OrderingMessageText* unknown_;
    Lookups<DestinationGroupId> groups_;
};

// Where a message's weight comes from: a weight of its own, or the priority weight of a
// kept destination (its number).
struct WeightOrigin {
    float weight = sign_messages::kUnresolvedMessageWeight;
    std::uint32_t destination = kNoKeptDestination;
};

// Where messages' weights come from (`sign_message_weight_source`), each destination,
// group and target point looked up once.
class KeptWeightSources {
public:
    explicit KeptWeightSources(KeptIds& ids) : ids_(ids) {}

    WeightOrigin of(const Model& model, const SignMsgType& message) {
        using dest_dict::model::DestinationNodeRef;
        // The number of the destination the source below names, set by whichever
        // look-up gave it.
        std::uint32_t number = kNoKeptDestination;
        const auto by_reference = [&](const DestinationNodeRef& ref) -> std::optional<sign_messages::MessageWeightSource> {
            const auto& dictionary = model.destination_dictionary;
            if (const auto* destination = ref.get_if<DestinationNodeRef::Destination>()) {
                const std::uint32_t n = ids_.destination(destination->id);
                KeptDestination& kept_destination = ids_.destinations[n];
                if (!kept_destination.source_known) {
                    kept_destination.source = sign_messages::reference_weight_source(dictionary, ref);
                    kept_destination.source_known = true;
                }
                const std::optional<sign_messages::MessageWeightSource> source = kept_destination.source;
                if (source && source->destination) {
                    // A recorded destination is its own source.
                    number = *source->destination == destination->id ? n : ids_.destination(*source->destination);
                }
                return source;
            }
            if (const auto* group = ref.get_if<DestinationNodeRef::Group>()) {
                return kept(groups_, group->id, [&] { return sign_messages::reference_weight_source(dictionary, ref); });
            }
            auto source = sign_messages::reference_weight_source(dictionary, ref);
            if (source && source->destination) number = ids_.destination(*source->destination);
            return source;
        };
        const auto by_target = [&](PathPointId point) -> std::optional<DestinationId> {
            const std::uint32_t n = ids_.point(point);
            if (!ids_.points[n].weight_destination_known) {
                const auto destination =
                    sign_messages::target_weight_destination(model.paths, model.pathpoint_id_map, point);
                const std::uint32_t bound = destination ? ids_.destination(*destination) : kNoKeptDestination;
                ids_.points[n].weight_destination = bound;
                ids_.points[n].weight_destination_known = true;
            }
            const std::uint32_t bound = ids_.points[n].weight_destination;
            if (bound == kNoKeptDestination) return std::nullopt;
            number = bound;
            return ids_.destination_ids.id(bound);
        };
        const sign_messages::MessageWeightSource source =
            sign_messages::sign_message_weight_source_with(message, by_reference, by_target);
        return WeightOrigin{source.weight, source.destination ? number : kNoKeptDestination};
    }

private:
    template <class Id, class Value>
    struct Kept {
        lib_model::messaging::IdIndex<Id> ids;
        std::vector<Value> values;  // by number in `ids`
    };

    template <class Id, class Value, class Make>
    static Value kept(Kept<Id, Value>& lookups, const Id& id, Make make) {
        const std::uint32_t number = lookups.ids.insert(id);
        if (number == lookups.values.size()) lookups.values.push_back(make());
        return lookups.values[number];
    }

    KeptIds& ids_;  // destinations' sources and points' bound destinations
    Kept<DestinationGroupId, std::optional<sign_messages::MessageWeightSource>> groups_;
};

// --- Projections and their comparison ----------------------------------------------------

// A message as the sort sees it: the fields of its ordered entry, its text in NFC and
// its direction's rank.
struct Projection {
    OrderedSignMessage message;
    const OrderingMessageText* text = nullptr;  // `message.content` with its NFC form
    std::optional<std::size_t> direction_rank;
    // Set: `effective_weight` is the priority weight of this kept destination (its
    // number), worked out for all projections together.
    std::uint32_t weight_destination = kNoKeptDestination;

    std::string_view sort_text() const { return text->sort_text(); }
};

// The IEEE 754 total order of 32-bit floats as signed integers: -NaN < -inf < ... < -0
// < +0 < ... < +inf < +NaN.
std::int32_t total_order_key(float value) {
    const auto bits = std::bit_cast<std::int32_t>(value);
    return bits < 0 ? bits ^ 0x7fffffff : bits;
}

template <class T>
int three_way(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

class ProjectionOrder {
public:
    ProjectionOrder(const Collator& collator, const MessageTextCollationKeys& keys,
                    std::span<const message_sorting::MessageSortRule> rules)
        : collator_(collator), keys_(keys), rules_(rules) {}

    int compare(const Projection& a, const Projection& b) const {
        for (const auto& rule : rules_) {
            const bool desc = rule.direction == SortDirection::Desc;
            bool decided = false;
            int c = 0;
            switch (rule.field) {
            case MessageSortField::Weight:
                c = three_way(total_order_key(a.message.effective_weight),
                              total_order_key(b.message.effective_weight));
                if (desc) c = -c;
                break;
            case MessageSortField::Distance:
                c = compare_optional(distance_key(a), distance_key(b), rule.direction, a, b, decided);
                break;
            case MessageSortField::Direction:
                c = compare_optional(a.direction_rank, b.direction_rank, rule.direction, a, b, decided);
                break;
            case MessageSortField::Message:
                c = compare_text(a, b);
                if (desc) c = -c;
                break;
            }
            if (decided || c != 0) return c;
        }
        return compare_rank(a, b);
    }

private:
    static std::optional<std::int32_t> distance_key(const Projection& p) {
        if (!p.message.distance) return std::nullopt;
        return total_order_key(*p.message.distance);
    }

    std::string_view collation_key(const Projection& p) const {
        if (!p.text->collation_key) p.text->collation_key.emplace(keys_.key(collator_, p.sort_text()));
        return *p.text->collation_key;
    }

    // The collation (by the texts' keys), then the NFC bytes (a prefix first).
    int compare_text(const Projection& a, const Projection& b) const {
        if (const int c = collation_key(a).compare(collation_key(b)); c != 0) return c < 0 ? -1 : 1;
        const int c = a.sort_text().compare(b.sort_text());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }

    // With an identity first, then the variant, then the identities, then the key.
    static int compare_rank(const Projection& a, const Projection& b) {
        const auto& x = a.message;
        const auto& y = b.message;
        if (x.identity.has_value() != y.identity.has_value()) return x.identity ? -1 : 1;
        if (int c = three_way(static_cast<int>(x.kind), static_cast<int>(y.kind)); c != 0) return c;
        if (x.identity && y.identity) {
            if (int c = three_way(*x.identity, *y.identity); c != 0) return c;
        }
        return three_way(x.sign_msg_key, y.sign_msg_key);
    }

    int compare_text_then_rank(const Projection& a, const Projection& b) const {
        if (int c = compare_text(a, b); c != 0) return c;
        return compare_rank(a, b);
    }

    // Present values before absent ones; both absent: the text-then-rank comparison
    // decides (`decided` set); both present: by value, reversed for `Desc`.
    template <class T>
    int compare_optional(const std::optional<T>& x, const std::optional<T>& y, SortDirection direction,
                         const Projection& a, const Projection& b, bool& decided) const {
        if (!x && !y) {
            decided = true;
            return compare_text_then_rank(a, b);
        }
        if (x.has_value() != y.has_value()) {
            decided = true;
            return x ? -1 : 1;
        }
        const int c = three_way(*x, *y);
        return direction == SortDirection::Desc ? -c : c;
    }

    const Collator& collator_;
    const MessageTextCollationKeys& keys_;
    std::span<const message_sorting::MessageSortRule> rules_;
};

// The rank of each direction: its first entry in the presentation, else its own place
// in the enumeration.
using DirectionRanks = std::array<std::size_t, sign::sign_type::enums::kDirections.size()>;

DirectionRanks direction_ranks(const message_sorting::DirectionPresentationSpec& presentation) {
    DirectionRanks ranks{};
    std::array<bool, DirectionRanks{}.size()> seen{};
    for (std::size_t i = 0; i < ranks.size(); ++i) ranks[i] = i;
    for (std::size_t i = 0; i < presentation.entries.size(); ++i) {
        const auto d = static_cast<std::size_t>(presentation.entries[i].direction);
        if (d < ranks.size() && !seen[d]) {
            seen[d] = true;
            ranks[d] = i;
        }
    }
    return ranks;
}

void project(const Model& model, ContentResolver& contents, KeptWeightSources& sources, const DirectionRanks& ranks,
             SignMsgKey key, const SignMsgType& message, Projection& p) {
    OrderedSignMessage& m = p.message;
    m.sign_msg_key = key;
    m.kind = sign_msg::sign_msg_kind(message);
    if (auto identity = message.message_order_identity(key)) {
        m.identity = std::move(*identity);
    } else {
        m.identity_issue = identity.error();
    }
    p.text = &contents.content(message);  // `m.content` is filled when the entry is handed out
    std::visit(lib_utils::overloaded{
                   [&](const sign_msg::SignMsgDirAuto& d) {
                       m.distance = d.distance;
                       m.direction = d.direction;
                   },
                   [&](const sign_msg::SignMsgNavAuto& n) { m.distance = n.distance; },
                   [&](const sign_msg::SignMsgIdAuto&) {},
                   [&](const sign_msg::SignMsgManual& manual) { m.direction = manual.direction; },
               },
               message.kind);
    m.selected = message.marked();
    const WeightOrigin origin = sources.of(model, message);
    m.effective_weight = origin.weight;
    p.weight_destination = origin.destination;
    if (m.direction) p.direction_rank = ranks[static_cast<std::size_t>(*m.direction)];
}

// The shown projections as the identity check sees them (in key order).
void shown_identities(std::span<const Projection> projections, std::vector<sign_msg::MessageIdentityRef>& shown) {
    shown.clear();
    for (const Projection& p : projections) {
        if (!p.message.selected) continue;
        shown.push_back({p.message.sign_msg_key, p.message.kind, p.message.identity ? &*p.message.identity : nullptr,
                         p.message.identity_issue.value_or(sign_msg::MessageOrderIdentityIssue::MissingOrderProvenance)});
    }
}

// --- Reconciliation -----------------------------------------------------------------------

// Merges the face's manual order into the automatic order of its shown messages, given
// the identity check's diagnostics and the shown messages ordered by identity.
ReconciledFaceMessageOrder reconcile(const sign::SignFace& face, std::span<const SignMsgKey> automatic_order,
                                     std::vector<sign_msg::MessageOrderIdentityDiagnostic> diagnostics,
                                     std::span<const sign_msg::MessageIdentityRef* const> by_identity) {
    ReconciledFaceMessageOrder result;
    result.order.assign(automatic_order.begin(), automatic_order.end());
    if (!diagnostics.empty()) {
        result.diagnostics = std::move(diagnostics);
        return result;
    }
    if (!face.manual_message_order || face.manual_message_order->size() < 2) return result;

    // Each shown message's place in the automatic order (every shown message has an
    // identity, none shared).
    const std::size_t n = automatic_order.size();
    std::vector<std::pair<SignMsgKey, std::size_t>> rank_of;
    rank_of.reserve(n);
    for (std::size_t i = 0; i < n; ++i) rank_of.emplace_back(automatic_order[i], i);
    std::sort(rank_of.begin(), rank_of.end());
    auto rank = [&](const SignMsgKey& key) {
        return std::lower_bound(rank_of.begin(), rank_of.end(), std::pair{key, std::size_t{0}})->second;
    };

    // The chain: the shown messages the manual order names, each once, in its order.
    std::vector<std::size_t> chain;
    std::vector<bool> taken(n, false);
    for (const auto& identity : *face.manual_message_order) {
        const auto found =
            std::lower_bound(by_identity.begin(), by_identity.end(), identity,
                             [](const sign_msg::MessageIdentityRef* m, const auto& id) { return *m->identity < id; });
        if (found == by_identity.end() || !(*(*found)->identity == identity)) continue;
        const std::size_t at = rank((*found)->key);
        if (taken[at]) continue;
        taken[at] = true;
        chain.push_back(at);
    }
    if (chain.size() < 2) return result;

    // Every message has at most one chain successor and one chain predecessor.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> successor(n, kNone);
    std::vector<bool> waiting(n, false);
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        successor[chain[i]] = chain[i + 1];
        waiting[chain[i + 1]] = true;
    }
    std::vector<std::size_t> heap;
    for (std::size_t i = 0; i < n; ++i) {
        if (!waiting[i]) heap.push_back(i);
    }
    const auto later = std::greater<>();
    std::make_heap(heap.begin(), heap.end(), later);
    result.order.clear();
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const std::size_t next = heap.back();
        heap.pop_back();
        result.order.push_back(automatic_order[next]);
        if (successor[next] != kNone) {
            heap.push_back(successor[next]);
            std::push_heap(heap.begin(), heap.end(), later);
        }
    }
    result.manual_order_applied = true;
    return result;
}

// --- One call over one or more faces -------------------------------------------------------

// A face found for ordering, with its messages projected (in key order): a range of
// the batch's projections.
struct ProjectedFace {
    const sign::SignFace* face = nullptr;
    std::size_t first = 0;  // in the batch's projections
    std::size_t count = 0;
};

// The face's messages from the map's face index, projected in key order onto the end of
// `projections`.
Result<ProjectedFace> project_face(const Model& model, const SignMsgMap& messages, ContentResolver& contents,
                                   KeptWeightSources& sources, const DirectionRanks& ranks, const SignFaceRef& face,
                                   std::vector<Projection>& projections) {
    const sign::Sign* sign = model.signs.get(face.sign);
    const sign::SignFace* sign_face = sign != nullptr ? sign->face(face.face_idx) : nullptr;
    if (sign_face == nullptr) return fail("Sign face not found");
    const auto entries = messages.entries_for_face(face);
    ProjectedFace projected{sign_face, projections.size(), entries.size()};
    for (const SignMsgMap::Entry& entry : entries) {
        project(model, contents, sources, ranks, entry.key, *entry.message, projections.emplace_back());
    }
    return projected;
}

// The weights of `projections` (of every face of a batch): the priority weights of their
// destinations not weighed before, kept with the destinations. From the dictionary facts
// the model keeps when they are current (after any generation run: a look-up each),
// otherwise with one pass over the dictionary's membership rows (nothing is made for
// the ordering alone).
void weigh_projections(const Model& model, KeptIds& ids, std::span<Projection> projections) {
    const std::shared_ptr<const sign_messages::DictionaryFacts> facts = model.dictionary_facts->kept_facts(
        model.destination_dictionary, model.destination_dictionary_revision(),
        sign_messages::facts_units_per_metre(model.length_unit));
    std::vector<DestinationId> unweighed;
    std::vector<std::uint32_t> unweighed_numbers;
    for (const Projection& p : projections) {
        if (p.weight_destination == kNoKeptDestination) continue;
        KeptDestination& destination = ids.destinations[p.weight_destination];
        if (destination.weight_known) continue;
        destination.weight_known = true;  // filled in here or below
        if (facts) {
            destination.weight = facts->effective_priority_weight(ids.destination_ids.id(p.weight_destination));
            continue;
        }
        unweighed.push_back(ids.destination_ids.id(p.weight_destination));
        unweighed_numbers.push_back(p.weight_destination);
    }
    if (!unweighed.empty()) {
        const std::vector<float> weights =
            sign_messages::effective_destination_priority_weights(model.destination_dictionary, unweighed);
        for (std::size_t i = 0; i < weights.size(); ++i) ids.destinations[unweighed_numbers[i]].weight = weights[i];
    }
    for (Projection& p : projections) {
        if (p.weight_destination != kNoKeptDestination) {
            p.message.effective_weight = ids.destinations[p.weight_destination].weight;
        }
    }
}

// The working lists of one face's ordering, kept for the next face and the next call.
struct FaceOrderingScratch {
    std::vector<sign_msg::MessageIdentityRef> shown;
    std::vector<const sign_msg::MessageIdentityRef*> by_identity;
    std::vector<Projection*> sorted;
    std::vector<SignMsgKey> automatic_order;
    std::vector<Projection*> display;
};

// A stable sort by `order`: insertion for the few messages of a usual face (no buffer to
// allocate), the library's stable sort beyond; both give the one stable order.
void stable_sort_projections(std::vector<Projection*>& sorted, const ProjectionOrder& order) {
    constexpr std::size_t kInsertionSortedProjections = 16;
    const auto before = [&](const Projection* a, const Projection* b) { return order.compare(*a, *b) < 0; };
    if (sorted.size() > kInsertionSortedProjections) {
        std::stable_sort(sorted.begin(), sorted.end(), before);
        return;
    }
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        Projection* const moving = sorted[i];
        std::size_t at = i;
        for (; at > 0 && before(moving, sorted[at - 1]); --at) sorted[at] = sorted[at - 1];
        sorted[at] = moving;
    }
}

// What the display order of a face was decided with besides its automatic order.
struct FaceOrderOutcome {
    std::vector<sign_msg::MessageOrderIdentityDiagnostic> diagnostics;
    bool manual_order_applied = false;
};

// The display order of one projected and weighed face: its projections in that order in
// `scratch.display` (the hidden ones last unless `visible_only`).
FaceOrderOutcome display_order(const Model& model, const Collator& collator, const MessageTextCollationKeys& keys,
                               const sign::SignFace& face, std::span<Projection> projections, bool visible_only,
                               FaceOrderingScratch& scratch) {
    // The identity check needs the key order the projections are still in.
    shown_identities(projections, scratch.shown);
    std::vector<const sign_msg::MessageIdentityRef*>& by_identity = scratch.by_identity;
    auto diagnostics = sign_msg::message_order_identity_diagnostics(scratch.shown, by_identity);

    std::vector<Projection*>& sorted = scratch.sorted;
    sorted.clear();
    for (Projection& p : projections) sorted.push_back(&p);
    const ProjectionOrder order(collator, keys, model.message_sort_spec.rules);
    stable_sort_projections(sorted, order);

    // A manual order applies only with no diagnostics and two or more identities (what
    // `reconcile` asks first): without one the automatic order is not even copied.
    ReconciledFaceMessageOrder reconciled;
    if (diagnostics.empty() && face.manual_message_order && face.manual_message_order->size() >= 2) {
        std::vector<SignMsgKey>& automatic_order = scratch.automatic_order;
        automatic_order.clear();
        for (const Projection* p : sorted) {
            if (p->message.selected) automatic_order.push_back(p->message.sign_msg_key);
        }
        // The automatic order holds each shown message once by construction.
        reconciled = reconcile(face, automatic_order, std::move(diagnostics), by_identity);
    } else {
        reconciled.diagnostics = std::move(diagnostics);
    }

    std::vector<Projection*>& display = scratch.display;
    display.clear();
    if (reconciled.manual_order_applied) {
        // The projections in key order (as they were made) give each key's projection.
        for (const SignMsgKey& key : reconciled.order) {
            const auto at = std::lower_bound(projections.begin(), projections.end(), key,
                                             [](const Projection& p, const SignMsgKey& k) {
                                                 return p.message.sign_msg_key < k;
                                             });
            display.push_back(&*at);
        }
    } else {
        for (Projection* p : sorted) {
            if (p->message.selected) display.push_back(p);
        }
    }
    if (!visible_only) {
        for (Projection* p : sorted) {
            if (!p->message.selected) display.push_back(p);
        }
    }
    return FaceOrderOutcome{std::move(reconciled.diagnostics), reconciled.manual_order_applied};
}

// The face's entries in display order, each projection's message handed over.
OrderedSignMessages ordered_entries(FaceOrderOutcome outcome, std::span<Projection* const> display) {
    OrderedSignMessages result;
    result.messages.reserve(display.size());
    for (Projection* p : display) {
        p->message.content = p->text->text;
        result.messages.push_back(std::move(p->message));
        result.messages.back().position = result.messages.size();
    }
    result.diagnostics = std::move(outcome.diagnostics);
    result.manual_order_applied = outcome.manual_order_applied;
    return result;
}

// What ordering keeps from one call to the next over one model and message map.
struct FaceOrderingState {
    const Model& model;
    const SignMsgMap& messages;
    std::string_view tag;
    Result<Collator> collator;
    DirectionRanks ranks;
    KeptIds ids;
    ContentResolver contents;
    KeptWeightSources sources;
    // The working lists of a call, kept for the next: the projections of all its faces,
    // each face's range of them, one face's ordering and the shown messages handed out.
    std::vector<Projection> projections;
    std::vector<Result<ProjectedFace>> projected;
    FaceOrderingScratch scratch;
    std::vector<ordered_messages::ShownSignMessage> shown;

    FaceOrderingState(const Model& ordered_model, const SignMsgMap& sign_messages)
        : model(ordered_model),
          messages(sign_messages),
          tag(ordered_model.project_locale.bcp47_tag()),
          collator(message_collator(tag)),
          ranks(direction_ranks(ordered_model.direction_presentation_spec)),
          contents(ordered_model, ids),
          sources(ids) {}
};

// Orders the faces of one call, in their order: `ordered(i, outcome, display)` for a
// face found (its projections in display order), `failed(i, error)` for the others.
template <class Ordered, class Failed>
void order_faces_of_one_call(FaceOrderingState& state, std::span<const SignFaceRef> faces, bool visible_only,
                             Ordered&& ordered, Failed&& failed) {
    if (!state.collator) {
        for (std::size_t i = 0; i < faces.size(); ++i) failed(i, state.collator.error());
        return;
    }
    std::vector<Projection>& projections = state.projections;
    projections.clear();
    std::vector<Result<ProjectedFace>>& projected = state.projected;
    projected.clear();
    for (const SignFaceRef& face : faces) {
        projected.push_back(
            project_face(state.model, state.messages, state.contents, state.sources, state.ranks, face, projections));
    }
    weigh_projections(state.model, state.ids, projections);
    const MessageTextCollationKeys keys(state.tag);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (!projected[i]) {
            failed(i, projected[i].error());
            continue;
        }
        const ProjectedFace& face = *projected[i];
        FaceOrderOutcome outcome =
            display_order(state.model, *state.collator, keys, *face.face,
                          std::span(projections).subspan(face.first, face.count), visible_only, state.scratch);
        ordered(i, std::move(outcome), std::span<Projection* const>(state.scratch.display));
    }
}

std::vector<Result<OrderedSignMessages>> ordered_faces_of_one_call(FaceOrderingState& state,
                                                                   std::span<const SignFaceRef> faces,
                                                                   bool visible_only) {
    std::vector<Result<OrderedSignMessages>> results;
    results.reserve(faces.size());
    order_faces_of_one_call(
        state, faces, visible_only,
        [&](std::size_t, FaceOrderOutcome outcome, std::span<Projection* const> display) {
            results.emplace_back(ordered_entries(std::move(outcome), display));
        },
        [&](std::size_t, const lib_utils::Error& error) { results.emplace_back(std::unexpected(error)); });
    return results;
}

}  // namespace

Result<OrderedSignMessages> ordered_sign_messages(const Model& model, const SignFaceRef& face, bool visible_only) {
    return ordered_sign_messages_from_map(model, model.sign_messages, face, visible_only);
}

Result<OrderedSignMessages> ordered_sign_messages_from_map(const Model& model, const SignMsgMap& messages,
                                                           const SignFaceRef& face, bool visible_only) {
    FaceOrderingState state(model, messages);
    return std::move(ordered_faces_of_one_call(state, std::span(&face, 1), visible_only).front());
}

std::vector<Result<OrderedSignMessages>> ordered_sign_messages_for_faces(const Model& model,
                                                                         std::span<const SignFaceRef> faces,
                                                                         bool visible_only) {
    return SignFaceOrdering(model).order(faces, visible_only);
}

struct SignFaceOrdering::State : FaceOrderingState {
    using FaceOrderingState::FaceOrderingState;
};

SignFaceOrdering::SignFaceOrdering(const Model& model) : state_(std::make_unique<State>(model, model.sign_messages)) {}

SignFaceOrdering::~SignFaceOrdering() = default;

std::vector<Result<OrderedSignMessages>> SignFaceOrdering::order(std::span<const SignFaceRef> faces,
                                                                 bool visible_only) {
    return ordered_faces_of_one_call(*state_, faces, visible_only);
}

void SignFaceOrdering::order_shown(std::span<const SignFaceRef> faces, const ShownMessagesReceiver& receive) {
    std::vector<ordered_messages::ShownSignMessage>& shown = state_->shown;
    order_faces_of_one_call(
        *state_, faces, true,
        [&](std::size_t i, const FaceOrderOutcome&, std::span<Projection* const> display) {
            shown.clear();
            for (const Projection* p : display) {
                shown.push_back({p->message.sign_msg_key, p->text->text, p->message.direction});
            }
            receive(i, Result<std::span<const ordered_messages::ShownSignMessage>>(shown));
        },
        [&](std::size_t i, const lib_utils::Error& error) { receive(i, std::unexpected(error)); });
}

Result<ReconciledFaceMessageOrder> reconcile_signface_message_order_from_map(
    const Model& model, const SignMsgMap& messages, const SignFaceRef& face,
    std::span<const SignMsgKey> automatic_order) {
    const sign::Sign* sign = model.signs.get(face.sign);
    const sign::SignFace* sign_face = sign != nullptr ? sign->face(face.face_idx) : nullptr;
    if (sign_face == nullptr) return fail("Sign face not found");
    auto validation = model.validate_signface_automatic_message_order_from_map(messages, face, automatic_order);
    if (!validation) return std::unexpected(std::move(validation).error());
    std::vector<sign_msg::MessageIdentityRef> entries;
    entries.reserve(validation->entries.size());
    for (const auto& entry : validation->entries) {
        entries.push_back({entry.sign_msg_key, sign_msg::SignMsgKind::DirAuto, &entry.identity,
                           sign_msg::MessageOrderIdentityIssue::MissingOrderProvenance});
    }
    std::vector<const sign_msg::MessageIdentityRef*> by_identity;
    for (const auto& entry : entries) by_identity.push_back(&entry);
    std::stable_sort(by_identity.begin(), by_identity.end(),
                     [](const auto* a, const auto* b) { return *a->identity < *b->identity; });
    return reconcile(*sign_face, automatic_order, std::move(validation->diagnostics), by_identity);
}

}  // namespace lib_model::model

namespace lib_model::model::ordered_messages {

std::string debug_text(const OrderedSignMessage& m) {
    using lib_model::debug::debug_text;
    using message_sorting::debug_text;
    using sign_msg::debug_text;
    return fmt::format(
        "OrderedSignMessage {{ sign_msg_key: {}, position: {}, kind: {}, content: {}, distance: {}, "
        "effective_weight: {}, selected: {}, direction: {}, identity: {}, identity_issue: {} }}",
        debug_text(m.sign_msg_key), m.position, debug_text(m.kind), debug_text(m.content), debug_text(m.distance),
        debug_text(m.effective_weight), debug_text(m.selected), debug_text(m.direction), debug_text(m.identity),
        debug_text(m.identity_issue));
}

std::string debug_text(const OrderedSignMessages& messages) {
    using lib_model::debug::debug_text;
    using sign_msg::debug_text;
    return fmt::format("OrderedSignMessages {{ messages: {}, diagnostics: {}, manual_order_applied: {} }}",
                       debug_text(messages.messages), debug_text(messages.diagnostics),
                       debug_text(messages.manual_order_applied));
}

std::string debug_text(const ReconciledFaceMessageOrder& order) {
    using lib_model::debug::debug_text;
    using sign_msg::debug_text;
    return fmt::format("ReconciledFaceMessageOrder {{ order: {}, diagnostics: {}, manual_order_applied: {} }}",
                       debug_text(order.order), debug_text(order.diagnostics),
                       debug_text(order.manual_order_applied));
}

}  // namespace lib_model::model::ordered_messages
