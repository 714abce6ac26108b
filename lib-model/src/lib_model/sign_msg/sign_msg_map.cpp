#include "lib_model/sign_msg/sign_msg_map.hpp"

#include <algorithm>
#include <cassert>
#include <functional>
#include <optional>
#include <string_view>
#include <tuple>

#include "lib_model/legacy_keys.hpp"
#include "lib_model/sign_msg/route_path_form.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/map_lower_bounds.hpp"
#include "lib_utils/overloaded.hpp"
#include "lib_utils/parallel.hpp"
#include "lib_utils/run_timeline.hpp"
#include "lib_utils/spread_sort.hpp"

namespace lib_model::sign_msg {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {

// A number beyond the 32-bit float range, refused by the float reader. Kept as its own
// error rather than folded into the map's one error: it names the value that has to be
// mended by hand.
bool is_float_range_error(const stored::ReadError& error) {
    constexpr std::string_view kTail = "expected a finite f32";
    return error.message.ends_with(kTail);
}

// A key given twice in the object form: that form's shape matched, so its error stands.
bool is_duplicate_key_error(const stored::ReadError& error) { return error.message.starts_with("duplicate key `"); }

// The target point and direction by which an old message is matched to new ones.
struct OverrideSource {
    PathPointId target_point;
    std::optional<Direction> direction;  // set for a direction message only
    bool override_value = false;
};

std::optional<OverrideSource> override_source(const SignMsgType& message) {
    return std::visit(lib_utils::overloaded{
                          [](const SignMsgManual&) -> std::optional<OverrideSource> { return std::nullopt; },
                          [](const SignMsgDirAuto& d) -> std::optional<OverrideSource> {
                              if (!d.manual_selected_override) return std::nullopt;
                              return OverrideSource{d.target_point, d.direction, *d.manual_selected_override};
                          },
                          [](const auto& other) -> std::optional<OverrideSource> {
                              if (!other.manual_selected_override) return std::nullopt;
                              return OverrideSource{other.target_point, std::nullopt, *other.manual_selected_override};
                          },
                      },
                      message.kind);
}

bool corresponds(const OverrideSource& old, const SignMsgType& fresh) {
    const bool old_is_direction = old.direction.has_value();
    return std::visit(
        lib_utils::overloaded{
            [&](const SignMsgDirAuto& d) {
                return old_is_direction && d.target_point == old.target_point && d.direction == *old.direction;
            },
            [&](const SignMsgManual& m) { return m.target_point == old.target_point && m.direction == old.direction; },
            [&](const auto& other) { return !old_is_direction && other.target_point == old.target_point; },
        },
        fresh.kind);
}

void apply_override(bool value, SignMsgType& fresh) {
    std::visit(lib_utils::overloaded{
                   [&](SignMsgManual& m) { m.selected = value; },
                   [&](auto& automatic) {
                       if (automatic.manual_selected_override) return;
                       const bool automatic_decision = automatic.auto_selected.value_or(automatic.selected);
                       automatic.selected = value;
                       if (value != automatic_decision || automatic.linked_override_active) {
                           automatic.manual_selected_override = value;
                       }
                       automatic.linked_override_active = false;
                   },
               },
               fresh.kind);
}

json::ReadResult<SignMsgMap> read_slot_form(const json::Value& v) {
    auto slots = json::read<legacy_keys::LegacySlotMap<SignMsgType>>(v);
    if (!slots) return std::unexpected(std::move(slots).error());
    SignMsgMap map;
    for (auto& [key, message] :
         legacy_keys::keyed_entries<SignMsgKey>(std::move(*slots), legacy_keys::kSignMsgTag)) {
        (void)map.insert(key, std::move(message));
    }
    return map;
}

}  // namespace

struct SignMsgMapReading {
    static json::ReadResult<SignMsgMap> read_object_form(const json::Value& v) {
        if (!v.is_object()) return json::invalid_type(v, "a map");
        SignMsgMap map;
        SignMsgMap::Messages& messages = map.messages_;
        auto s = json::each_member(v, [&](const json::MemberRef& member) -> json::ReadStatus {
            auto id = lib_utils::Uuid::parse(member.key);
            if (!id) return stored::read_error(id.error().message, member.key_position());
            // A file written by the planner lists its messages in key order: a key past
            // the last one read cannot be a repeat, and only a key out of that order is
            // looked up.
            const SignMsgKey key(*id);
            const bool in_order = messages.empty() || SignMsgKeyOrder{}(messages.rbegin()->first, key);
            const auto place = in_order ? messages.end() : messages.lower_bound(key);
            if (place != messages.end() && place->first == key) {
                return std::unexpected(
                    stored::detail::duplicate_key(member.key, "sign_messages", member.key_position()));
            }
            auto message = json::read<SignMsgType>(member.value);
            if (!message) return std::unexpected(std::move(message).error());
            messages.emplace_hint(place, key, std::move(*message));
            return {};
        });
        if (!s) return std::unexpected(std::move(s).error());
        // The indexes are made once every message is in: a file lists its messages by
        // key, which scatters them over the faces.
        map.index_all();
        return map;
    }
};

SignMsgMap::SignMsgMap(const SignMsgMap& other) : messages_(other.messages_) {
    index_all();
    manual_sources_stamp_ = other.manual_sources_stamp_;
}

void SignMsgMap::index_all() {
    // Two passes in key order: the first makes each face (in face order) and counts its
    // messages, the second fills each face's list, made at its size, in key order.
    // Nothing else is made on the way: no list of all the messages, no sorting.
    for (const auto& [key, message] : messages_) {
        ++indexed_face(message.sfk()).counted;
        add_to_source_index(key, message);
    }
    for (auto& [sign, faces] : by_sign_) {
        for (FaceEntries& face : faces) face.entries.reserve(std::exchange(face.counted, 0));
    }
    for (const auto& entry : messages_) indexed_face(entry.second.sfk()).entries.push_back({entry.first, &entry.second});
}

SignMsgMap& SignMsgMap::operator=(const SignMsgMap& other) {
    if (this != &other) *this = SignMsgMap(other);
    return *this;
}

const SignMsgType* SignMsgMap::find(SignMsgKey key) const {
    const auto it = messages_.find(key);
    return it == messages_.end() ? nullptr : &it->second;
}

std::vector<const SignMsgType*> SignMsgMap::find_many(std::span<const SignMsgKey> keys) const {
    std::vector<const SignMsgType*> found(keys.size(), nullptr);
    lib_utils::map_lower_bounds_in_turn(messages_, keys, [&](std::size_t i, const_iterator at) {
        if (at != messages_.end() && at->first == keys[i]) found[i] = &at->second;
    });
    return found;
}

std::span<const SignMsgMap::Entry> SignMsgMap::entries_for_face(const SignFaceRef& face) const {
    const auto sign = by_sign_.find(face.sign);
    if (sign == by_sign_.end()) return {};
    for (const FaceEntries& f : sign->second) {
        if (f.face_idx == face.face_idx) return f.entries;
    }
    return {};
}

std::vector<SignMsgKey> SignMsgMap::keys_for_face(const SignFaceRef& face) const {
    std::vector<SignMsgKey> keys;
    for (const Entry& entry : entries_for_face(face)) keys.push_back(entry.key);
    return keys;
}

std::vector<SignFaceRef> SignMsgMap::faces_of_sign(SignKey sign) const {
    std::vector<SignFaceRef> faces;
    const auto it = by_sign_.find(sign);
    if (it == by_sign_.end()) return faces;
    for (const FaceEntries& f : it->second) faces.push_back({sign, f.face_idx});
    return faces;
}

std::vector<SignMsgMap::Entry> SignMsgMap::manual_entries_for_source(const DestinationNodeRef& source) const {
    std::vector<Entry> entries;
    for (auto it = manual_by_source_.lower_bound({source, SignMsgKey{}});
         it != manual_by_source_.end() && it->first.first == source; ++it) {
        entries.push_back({it->first.second, it->second});
    }
    return entries;
}

std::optional<SignMsgType> SignMsgMap::insert(SignMsgKey key, SignMsgType message) {
    // Messages read from a file arrive in key order: appending is the common case.
    if (messages_.empty() || SignMsgKeyOrder{}(messages_.rbegin()->first, key)) {
        const auto it = messages_.emplace_hint(messages_.end(), key, std::move(message));
        add_to_index(key, it->second);
        add_to_source_index(key, it->second);
        return std::nullopt;
    }
    const auto [it, inserted] = messages_.try_emplace(key, std::move(message));
    if (inserted) {
        add_to_index(key, it->second);
        add_to_source_index(key, it->second);
        return std::nullopt;
    }
    std::optional<SignMsgType> replaced(std::move(it->second));
    it->second = std::move(message);
    if (!(replaced->sfk() == it->second.sfk())) move_in_index(key, replaced->sfk(), it->second);
    move_in_source_index(key, manual_source(*replaced), replaced->sfk().sign, it->second);
    return replaced;
}

std::optional<SignMsgType> SignMsgMap::remove(SignMsgKey key) {
    const auto it = messages_.find(key);
    if (it == messages_.end()) return std::nullopt;
    std::optional<SignMsgType> removed(std::move(it->second));
    messages_.erase(it);
    remove_from_index(key, removed->sfk());
    remove_from_source_index(key, *removed);
    return removed;
}

void SignMsgMap::clear() {
    messages_.clear();
    by_sign_.clear();
    if (!manual_by_source_.empty()) manual_sources_stamp_.renew();
    manual_by_source_.clear();
}

void SignMsgMap::clear_on_threads(std::size_t threads) {
    if (threads > 1) {
        std::vector<const std::vector<Entry>*> lists;
        for (const auto& [sign, faces] : by_sign_) {
            for (const FaceEntries& face : faces) lists.push_back(&face.entries);
        }
        const std::size_t runs = std::min(lists.size(), threads * 4);
        lib_utils::parallel_for_each(runs, threads, [&](std::size_t, std::size_t run) {
            for (std::size_t l = lists.size() * run / runs; l < lists.size() * (run + 1) / runs; ++l) {
                for (const Entry& entry : *lists[l]) {
                    // The map's own message (not a const object): emptied in place; the
                    // index goes with the map right below.
                    const_cast<SignMsgType*>(entry.message)->kind.emplace<SignMsgIdAuto>();
                }
            }
        });
    }
    clear();
}

void SignMsgMap::remove_for_sfk(const SignFaceRef& sfk, bool automatic_only) {
    std::vector<SignMsgKey> to_remove;
    for (const Entry& entry : entries_for_face(sfk)) {
        if (!automatic_only || entry.message->is_automatic()) to_remove.push_back(entry.key);
    }
    for (const SignMsgKey key : to_remove) (void)remove(key);
}

SignMsgMap SignMsgMap::copy_without_faces(std::span<const SignFaceRef> faces, bool automatic_only) const {
    return copy_replacing_faces(faces, automatic_only, {});
}

namespace {

// An addition's key as two numbers whose order is the key order, with its place among
// the additions: sorting these is much cheaper than comparing keys byte by byte.
struct SignMsgMapSortedAddition {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::size_t index = 0;

    bool operator<(const SignMsgMapSortedAddition& o) const {
        if (high != o.high) return high < o.high;
        if (low != o.low) return low < o.low;
        return index < o.index;
    }
    bool same_key(const SignMsgMapSortedAddition& o) const { return high == o.high && low == o.low; }
};

}  // namespace

SignMsgMap SignMsgMap::copy_replacing_faces(std::span<const SignFaceRef> faces, bool automatic_only,
                                            std::span<const Addition> additions) const {
    std::vector<SignFaceRef> sorted(faces.begin(), faces.end());
    std::sort(sorted.begin(), sorted.end());
    const auto replaced = [&](const SignMsgType& message) {
        return (!automatic_only || message.is_automatic()) &&
               std::binary_search(sorted.begin(), sorted.end(), message.sfk());
    };
    // The additions by key; of equal keys only the last counts, as with inserting in turn.
    std::vector<SignMsgMapSortedAddition> added;
    added.reserve(additions.size());
    for (std::size_t i = 0; i < additions.size(); ++i) {
        const lib_utils::Uuid& id = additions[i].key.uuid();
        added.push_back({id.high(), id.low(), i});
    }
    std::sort(added.begin(), added.end());
    SignMsgMap copy;
    // Keys come in ascending order: each one goes at the end, a kept message's index
    // entry at the end of its face's.
    const auto append = [&](SignMsgKey key, auto&& message) -> const SignMsgType& {
        return copy.messages_.emplace_hint(copy.messages_.end(), key, std::forward<decltype(message)>(message))->second;
    };
    // The added messages as placed, by addition; none for one a later equal key replaced.
    std::vector<const SignMsgType*> placed(additions.size(), nullptr);
    // Appends the additions up to `bound` (all when none), each key once (its last).
    auto next = added.begin();
    const auto append_additions_through = [&](const SignMsgKey* bound) {
        const unsigned __int128 limit = bound == nullptr ? 0 : bound->as_u128();
        for (; next != added.end() &&
               (bound == nullptr || ((static_cast<unsigned __int128>(next->high) << 64) | next->low) <= limit);
             ++next) {
            if (std::next(next) != added.end() && std::next(next)->same_key(*next)) continue;
            const SignMsgKey& key = additions[next->index].key;
            placed[next->index] = &append(key, std::move(*additions[next->index].message));
        }
    };
    for (const auto& [key, message] : messages_) {
        append_additions_through(&key);
        // An addition with this key takes the message's place.
        const bool taken = !copy.messages_.empty() && copy.messages_.rbegin()->first == key;
        if (taken || replaced(message)) continue;
        const SignMsgType& kept = append(key, message);
        copy.add_to_index(key, kept);
        copy.add_to_source_index(key, kept);
    }
    append_additions_through(nullptr);
    // The additions come face by face: each run of one face finds its entries once, and
    // every face that took additions is put back in key order at the end.
    std::vector<SignFaceRef> grown;
    std::vector<Entry>* entries = nullptr;
    for (std::size_t i = 0; i < additions.size(); ++i) {
        if (placed[i] == nullptr) continue;
        const SignFaceRef& face = placed[i]->sfk();
        if (grown.empty() || !(grown.back() == face)) {
            entries = &copy.face_entries(face);
            grown.push_back(face);
        }
        entries->push_back({additions[i].key, placed[i]});
        copy.add_to_source_index(additions[i].key, *placed[i]);
    }
    std::sort(grown.begin(), grown.end());
    grown.erase(std::unique(grown.begin(), grown.end()), grown.end());
    for (const SignFaceRef& face : grown) {
        std::vector<Entry>& face_entries = copy.face_entries(face);
        std::sort(face_entries.begin(), face_entries.end(),
                  [](const Entry& a, const Entry& b) { return SignMsgKeyOrder{}(a.key, b.key); });
    }
    carry_manual_sources_stamp(copy);
    return copy;
}

SignMsgMap SignMsgMap::copy_replacing_faces_on_threads(std::span<const SignFaceRef> faces, bool automatic_only,
                                                       std::span<const Addition> additions,
                                                       std::size_t threads) const {
    std::vector<SignFaceRef> sorted(faces.begin(), faces.end());
    std::sort(sorted.begin(), sorted.end());
    // The kept messages, found face by face through the index, by key: worked out on
    // one thread while the others make the runs' nodes.
    std::vector<Entry> kept;
    const auto list_kept = [&] {
        for (const auto& [sign, sign_faces] : by_sign_) {
            for (const FaceEntries& face : sign_faces) {
                const bool listed = std::binary_search(sorted.begin(), sorted.end(), SignFaceRef{sign, face.face_idx});
                if (listed && !automatic_only) continue;
                for (const Entry& entry : face.entries) {
                    if (!listed || !entry.message->is_automatic()) kept.push_back(entry);
                }
            }
        }
        std::sort(kept.begin(), kept.end(),
                  [](const Entry& a, const Entry& b) { return SignMsgKeyOrder{}(a.key, b.key); });
    };

    // Each run: the additions whose keys lie in its range of keys (runs cut the range of
    // a key's first 64 bits into equal parts: new keys are random, so the runs are alike
    // in size, and equal keys fall into one run), sorted by key (of equal keys the last
    // counts), each made into a map node of its own. The runs in order then hold every
    // added node in key order. Several runs per thread, handed out as threads come free:
    // a thread held up (a slower core, another program) leaves its next runs to others.
    const std::size_t runs = std::clamp<std::size_t>(threads > 1 ? threads * 4 : 1, 1,
                                                     std::max<std::size_t>(additions.size(), 1));
    std::vector<std::vector<Messages::node_type>> run_nodes(runs);
    std::vector<const SignMsgType*> placed(additions.size(), nullptr);
    const auto run_of = [runs](std::uint64_t high) {
        return static_cast<std::size_t>((static_cast<unsigned __int128>(high) * runs) >> 64);
    };
    lib_utils::parallel_for_each(runs + 1, threads, [&](std::size_t, std::size_t item) {
        if (item == 0) {
            list_kept();
            return;
        }
        const std::size_t run = item - 1;
        std::vector<SignMsgMapSortedAddition> order;
        // One run takes them all; of several, each about its share (a quarter more).
        order.reserve(runs == 1 ? additions.size() : additions.size() / runs + additions.size() / runs / 4 + 16);
        for (std::size_t i = 0; i < additions.size(); ++i) {
            const lib_utils::Uuid& id = additions[i].key.uuid();
            if (runs == 1 || run_of(id.high()) == run) order.push_back({id.high(), id.low(), i});
        }
        // New keys are random, so the additions' numbers are spread evenly.
        lib_utils::sort_spread(order, [](const SignMsgMapSortedAddition& a) { return a.high; },
                               std::less<SignMsgMapSortedAddition>());
        std::vector<Messages::node_type>& nodes = run_nodes[run];
        nodes.reserve(order.size());
        Messages scratch;  // makes one node at a time
        // In key order the additions' messages lie scattered over the staged faces: each
        // is asked for a few nodes ahead (its entry further ahead still), so that in a
        // large project the waits for them overlap.
        constexpr std::size_t kMessageAhead = 8;
        constexpr std::size_t kEntryAhead = 16;
        for (std::size_t o = 0; o < order.size(); ++o) {
            if (o + kEntryAhead < order.size()) __builtin_prefetch(&additions[order[o + kEntryAhead].index]);
            if (o + kMessageAhead < order.size()) {
                const char* ahead = reinterpret_cast<const char*>(additions[order[o + kMessageAhead].index].message);
                for (std::size_t line = 0; line < sizeof(SignMsgType); line += 64) __builtin_prefetch(ahead + line, 1);
                __builtin_prefetch(ahead + sizeof(SignMsgType) - 1, 1);
            }
            if (o + 1 < order.size() && order[o + 1].same_key(order[o])) continue;
            const std::size_t i = order[o].index;
            const auto made = scratch.emplace(additions[i].key, std::move(*additions[i].message)).first;
            placed[i] = &made->second;
            nodes.push_back(scratch.extract(made));
        }
    });

    // The added nodes and the kept messages in key order, each appended at the end; an
    // addition beats a kept message with its key.
    std::optional<lib_utils::timeline::Step> step("nodes linked");
    SignMsgMap copy;
    Messages& messages = copy.messages_;
    auto next_kept = kept.begin();
    const auto keep_before = [&](const SignMsgKey* bound) {
        for (; next_kept != kept.end() && (bound == nullptr || SignMsgKeyOrder{}(next_kept->key, *bound)); ++next_kept) {
            const auto it = messages.emplace_hint(messages.end(), next_kept->key, *next_kept->message);
            copy.add_to_index(next_kept->key, it->second);
            copy.add_to_source_index(next_kept->key, it->second);
        }
    };
    for (auto& nodes : run_nodes) {
        for (auto& node : nodes) {
            keep_before(&node.key());
            if (next_kept != kept.end() && next_kept->key == node.key()) ++next_kept;
            messages.insert(messages.end(), std::move(node));
        }
        std::vector<Messages::node_type>().swap(nodes);  // linked: its list goes
    }
    keep_before(nullptr);
    // The additions come face by face. The faces that took additions get their index
    // entries made first, one after the other (which may move a sign's faces); then, on
    // the threads, each such face takes its added entries and is put back in key order.
    // The face and kind are read from the moved-from addition (a move keeps both), which
    // lies in addition order in memory, unlike the nodes.
    struct FaceRun {
        SignFaceRef face;
        std::size_t begin = 0;  // in `additions`
        std::size_t end = 0;
        std::vector<Entry>* entries = nullptr;
    };
    step.emplace("face index filled");
    std::vector<FaceRun> face_runs;
    for (std::size_t i = 0; i < additions.size(); ++i) {
        if (placed[i] == nullptr) continue;
        const SignFaceRef& face = additions[i].message->sfk();
        if (face_runs.empty() || !(face_runs.back().face == face)) face_runs.push_back({face, i, i, nullptr});
        face_runs.back().end = i + 1;
        if (!additions[i].message->is_automatic()) copy.add_to_source_index(additions[i].key, *placed[i]);
    }
    // A face met in several runs is filled by one worker: runs by face.
    std::stable_sort(face_runs.begin(), face_runs.end(),
                     [](const FaceRun& a, const FaceRun& b) { return a.face < b.face; });
    for (FaceRun& run : face_runs) (void)copy.face_entries(run.face);
    for (FaceRun& run : face_runs) run.entries = &copy.face_entries(run.face);  // none made any more
    std::vector<std::size_t> face_starts;  // the first run of each face
    for (std::size_t r = 0; r < face_runs.size(); ++r) {
        if (r == 0 || !(face_runs[r].face == face_runs[r - 1].face)) face_starts.push_back(r);
    }
    face_starts.push_back(face_runs.size());
    const std::size_t face_count = face_starts.size() - 1;
    const std::size_t fill_runs = std::min(face_count, std::max<std::size_t>(threads, 1) * 4);
    lib_utils::parallel_for_each(fill_runs, threads, [&](std::size_t, std::size_t fill) {
        for (std::size_t f = face_count * fill / fill_runs; f < face_count * (fill + 1) / fill_runs; ++f) {
            std::vector<Entry>& entries = *face_runs[face_starts[f]].entries;
            for (std::size_t r = face_starts[f]; r < face_starts[f + 1]; ++r) {
                for (std::size_t i = face_runs[r].begin; i < face_runs[r].end; ++i) {
                    if (placed[i] != nullptr) entries.push_back({additions[i].key, placed[i]});
                }
            }
            std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
                const lib_utils::Uuid& x = a.key.uuid();
                const lib_utils::Uuid& y = b.key.uuid();
                return x.high() != y.high() ? x.high() < y.high() : x.low() < y.low();
            });
        }
    });
    carry_manual_sources_stamp(copy);
    return copy;
}

SignMsgMap::Replacement SignMsgMap::replace_faces(std::span<const SignFaceRef> faces, bool automatic_only,
                                                  std::span<const Addition> additions) {
    Replacement replacement;
    std::size_t held = 0;
    for (const SignFaceRef& face : faces) held += entries_for_face(face).size();
    replacement.removed.reserve(held + additions.size());
    // The keys of the messages that go, faces in turn, each face's in key order; their
    // index entries go at once.
    std::vector<SignMsgKey> going;
    going.reserve(held);
    for (const SignFaceRef& face : faces) {
        const auto sign = by_sign_.find(face.sign);
        if (sign == by_sign_.end()) continue;
        std::vector<FaceEntries>& sign_faces = sign->second;
        const auto f = std::find_if(sign_faces.begin(), sign_faces.end(),
                                    [&](const FaceEntries& e) { return e.face_idx == face.face_idx; });
        if (f == sign_faces.end()) continue;
        // The face's entries that stay keep their order.
        std::vector<Entry>& entries = f->entries;
        std::size_t staying = 0;
        for (const Entry& entry : entries) {
            if (automatic_only && !entry.message->is_automatic()) {
                entries[staying++] = entry;
                continue;
            }
            going.push_back(entry.key);
        }
        entries.resize(staying);
        if (!entries.empty()) continue;
        sign_faces.erase(f);
        if (sign_faces.empty()) by_sign_.erase(sign);
    }
    // Found a few at a time together (lib_utils/map_lower_bounds.hpp), each few taken out
    // while the nodes on their way are still at hand. Their nodes are kept for the
    // additions: a node taken out of the tree and put back under a new key costs no
    // allocation.
    std::vector<Messages::node_type> spare;
    spare.reserve(going.size());
    const auto take_out = [&](std::size_t i, const_iterator found) {
        assert(found != messages_.end() && found->first == going[i]);
        auto node = messages_.extract(found);
        remove_from_source_index(going[i], node.mapped());
        replacement.removed.emplace_back(going[i], std::move(node.mapped()));
        spare.push_back(std::move(node));
    };
    lib_utils::map_lower_bounds_in_turn(messages_, std::span<const SignMsgKey>(going), take_out);

    // The additions in turn. A new key's index entries are made together at the end,
    // face by face (its message stays in its node, so a later addition under the same
    // key changes it in place); a message under a key the map held before the additions
    // gives way as `insert` would do it.
    replacement.inserted.reserve(additions.size());
    // A new key's entry with its face and its key as two numbers in key order, for
    // sorting without reading the messages.
    struct Fresh {
        SignFaceRef face;
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        Entry entry;
    };
    std::vector<Fresh> fresh;
    fresh.reserve(additions.size());
    // Where the new keys go, found a few at a time together just before those few go in:
    // each is put in at its place without a search of its own (a place that an earlier
    // addition took is searched again by the map itself).
    std::vector<SignMsgKey> adding;
    adding.reserve(additions.size());
    for (const Addition& addition : additions) adding.push_back(addition.key);
    const auto add = [&](std::size_t a, const_iterator place) {
        const Addition& addition = additions[a];
        Messages::iterator at;
        bool placed = false;
        if (!spare.empty()) {
            Messages::node_type& node = spare.back();
            node.key() = addition.key;
            node.mapped() = std::move(*addition.message);
            at = messages_.insert(place, std::move(node));
            // A node left in its handle found its key taken.
            placed = node.empty();
            if (placed) {
                spare.pop_back();
            } else {
                *addition.message = std::move(node.mapped());
            }
        } else {
            const std::size_t before = messages_.size();
            at = messages_.try_emplace(place, addition.key, std::move(*addition.message));
            placed = messages_.size() != before;
        }
        if (placed) {
            replacement.inserted.push_back(addition.key);
            const lib_utils::Uuid& id = addition.key.uuid();
            fresh.push_back({at->second.sfk(), id.high(), id.low(), {addition.key, &at->second}});
            return;
        }
        const bool added_here = std::find(replacement.inserted.begin(), replacement.inserted.end(), addition.key) !=
                                replacement.inserted.end();
        if (added_here) {
            // An earlier addition gives way and is not kept. A new key's index entry is
            // made from the message that takes its place; a key that took a kept
            // message's place is indexed already and moves along.
            const auto pending = std::find_if(fresh.begin(), fresh.end(),
                                              [&](const Fresh& f) { return f.entry.key == addition.key; });
            if (pending != fresh.end()) {
                at->second = std::move(*addition.message);
                pending->face = at->second.sfk();
                return;
            }
            const SignMsgType earlier = std::exchange(at->second, std::move(*addition.message));
            if (!(earlier.sfk() == at->second.sfk())) move_in_index(addition.key, earlier.sfk(), at->second);
            move_in_source_index(addition.key, manual_source(earlier), earlier.sfk().sign, at->second);
            return;
        }
        // A kept message under the same key gives way.
        SignMsgType replaced = std::exchange(at->second, std::move(*addition.message));
        if (!(replaced.sfk() == at->second.sfk())) move_in_index(addition.key, replaced.sfk(), at->second);
        move_in_source_index(addition.key, manual_source(replaced), replaced.sfk().sign, at->second);
        replacement.removed.emplace_back(addition.key, std::move(replaced));
        replacement.inserted.push_back(addition.key);
    };
    lib_utils::map_lower_bounds_in_turn(messages_, std::span<const SignMsgKey>(adding), add);

    // The new keys' entries: each face's run appended once and merged with the face's
    // entries in key order. Additions mostly come face by face in face order (staged
    // runs do): then only each face's run is sorted, by key alone.
    const auto by_key = [](const Fresh& a, const Fresh& b) {
        if (a.high != b.high) return a.high < b.high;
        return a.low < b.low;
    };
    const bool faces_in_order = std::is_sorted(fresh.begin(), fresh.end(), [](const Fresh& a, const Fresh& b) {
        return a.face < b.face;
    });
    if (faces_in_order) {
        for (auto run = fresh.begin(); run != fresh.end();) {
            const auto run_end =
                std::find_if(run, fresh.end(), [&](const Fresh& f) { return !(f.face == run->face); });
            std::sort(run, run_end, by_key);
            run = run_end;
        }
    } else {
        std::sort(fresh.begin(), fresh.end(), [&](const Fresh& a, const Fresh& b) {
            if (!(a.face == b.face)) return a.face < b.face;
            return by_key(a, b);
        });
    }
    for (std::size_t i = 0; i < fresh.size();) {
        const SignFaceRef face = fresh[i].face;
        std::size_t end = i + 1;
        while (end < fresh.size() && fresh[end].face == face) ++end;
        std::vector<Entry>& entries = face_entries(face);
        const std::size_t middle = entries.size();
        entries.reserve(middle + (end - i));
        for (std::size_t k = i; k < end; ++k) entries.push_back(fresh[k].entry);
        if (middle > 0 && !SignMsgKeyOrder{}(entries[middle - 1].key, entries[middle].key)) {
            std::inplace_merge(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(middle), entries.end(),
                               [](const Entry& a, const Entry& b) { return SignMsgKeyOrder{}(a.key, b.key); });
        }
        for (std::size_t k = i; k < end; ++k) add_to_source_index(fresh[k].entry.key, *fresh[k].entry.message);
        i = end;
    }
    return replacement;
}

void SignMsgMap::restore(Replacement replacement) {
    for (const SignMsgKey key : replacement.inserted) (void)remove(key);
    for (auto& [key, message] : replacement.removed) (void)insert(key, std::move(message));
}

void SignMsgMap::copy_sfk_msgs_marked_state_to_container(const SignFaceRef& sfk,
                                                         std::span<SignMsgType> new_messages) const {
    for (const Entry& entry : entries_for_face(sfk)) {
        const auto old = override_source(*entry.message);
        if (!old) continue;
        for (SignMsgType& fresh : new_messages) {
            if (corresponds(*old, fresh)) apply_override(old->override_value, fresh);
        }
    }
}

SignMsgMap::FaceEntries& SignMsgMap::indexed_face(const SignFaceRef& face) {
    std::vector<FaceEntries>& faces = by_sign_[face.sign];
    auto f = std::lower_bound(faces.begin(), faces.end(), face.face_idx,
                              [](const FaceEntries& e, std::uint8_t idx) { return e.face_idx < idx; });
    if (f == faces.end() || f->face_idx != face.face_idx) f = faces.insert(f, FaceEntries{face.face_idx, 0, {}});
    return *f;
}

std::vector<SignMsgMap::Entry>& SignMsgMap::face_entries(const SignFaceRef& face) { return indexed_face(face).entries; }

void SignMsgMap::add_to_index(SignMsgKey key, const SignMsgType& message) {
    std::vector<Entry>& entries = face_entries(message.sfk());
    const Entry entry{key, &message};
    if (entries.empty() || SignMsgKeyOrder{}(entries.back().key, key)) {
        entries.push_back(entry);
        return;
    }
    const auto at = std::lower_bound(entries.begin(), entries.end(), key,
                                     [](const Entry& e, const SignMsgKey& k) { return SignMsgKeyOrder{}(e.key, k); });
    entries.insert(at, entry);
}

void SignMsgMap::remove_from_index(SignMsgKey key, const SignFaceRef& face) {
    const auto sign = by_sign_.find(face.sign);
    if (sign == by_sign_.end()) return;
    std::vector<FaceEntries>& faces = sign->second;
    const auto f = std::find_if(faces.begin(), faces.end(), [&](const FaceEntries& e) { return e.face_idx == face.face_idx; });
    if (f == faces.end()) return;
    std::vector<Entry>& entries = f->entries;
    const auto at = std::lower_bound(entries.begin(), entries.end(), key,
                                     [](const Entry& e, const SignMsgKey& k) { return SignMsgKeyOrder{}(e.key, k); });
    if (at != entries.end() && at->key == key) entries.erase(at);
    if (!entries.empty()) return;
    faces.erase(f);
    if (faces.empty()) by_sign_.erase(sign);
}

void SignMsgMap::move_in_index(SignMsgKey key, const SignFaceRef& from, const SignMsgType& message) {
    remove_from_index(key, from);
    add_to_index(key, message);
}

std::optional<DestinationNodeRef> SignMsgMap::manual_source(const SignMsgType& message) {
    const auto* manual = message.get_if<SignMsgManual>();
    return manual == nullptr ? std::nullopt : manual->source;
}

void SignMsgMap::add_to_source_index(SignMsgKey key, const SignMsgType& message) {
    auto source = manual_source(message);
    if (!source) return;
    manual_by_source_.insert_or_assign({std::move(*source), key}, &message);
    manual_sources_stamp_.renew();
}

void SignMsgMap::remove_from_source_index(SignMsgKey key, const SignMsgType& message) {
    auto source = manual_source(message);
    if (!source) return;
    manual_by_source_.erase({std::move(*source), key});
    manual_sources_stamp_.renew();
}

void SignMsgMap::move_in_source_index(SignMsgKey key, const std::optional<DestinationNodeRef>& from,
                                      SignKey from_sign, const SignMsgType& message) {
    std::optional<DestinationNodeRef> to = manual_source(message);
    if (from == to) {
        // The same source (or none): the entry stays, pointing at the message, whose
        // sign may have changed.
        if (to && !(from_sign == message.sfk().sign)) manual_sources_stamp_.renew();
        return;
    }
    if (from) manual_by_source_.erase({*from, key});
    if (to) manual_by_source_.insert_or_assign({std::move(*to), key}, &message);
    manual_sources_stamp_.renew();
}

void SignMsgMap::carry_manual_sources_stamp(SignMsgMap& copy) const {
    const bool same = std::equal(manual_by_source_.begin(), manual_by_source_.end(), copy.manual_by_source_.begin(),
                                 copy.manual_by_source_.end(), [](const auto& a, const auto& b) {
                                     return a.first == b.first && a.second->sfk().sign == b.second->sfk().sign;
                                 });
    if (same) copy.manual_sources_stamp_ = manual_sources_stamp_;
}

json::ReadStatus from_json(const json::Value& v, SignMsgMap& out) {
    // A file's many route paths share a few large blocks.
    const routing::PathBlockScope path_blocks;
    auto object = SignMsgMapReading::read_object_form(v);
    if (object) {
        out = std::move(*object);
        return {};
    }
    if (is_float_range_error(object.error()) || is_duplicate_key_error(object.error())) {
        return std::unexpected(std::move(object).error());
    }
    auto slots = read_slot_form(v);
    if (slots) {
        out = std::move(*slots);
        return {};
    }
    if (is_float_range_error(slots.error())) return std::unexpected(std::move(slots).error());
    return stored::untagged_mismatch("SignMsgRepr", v.position());
}

void to_json(json::Writer& w, const SignMsgMap& map) {
    w.begin_object();
    char text[36];
    for (const auto& [key, message] : map) {
        key.uuid().write_hyphenated(text);
        w.key(std::string_view(text, sizeof text));
        to_json(w, message);
    }
    w.end_object();
}

}  // namespace lib_model::sign_msg
