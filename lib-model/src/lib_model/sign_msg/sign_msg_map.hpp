#pragma once
// `SignMsgMap`: every sign message of a project, by key.
//
// The map owns its messages and keeps an index from each sign and face to its
// messages, so the messages of one face (or the faces of one sign) are found with one
// lookup, without scanning the map; and one from each destination or group to the
// manual messages that name it as their source. Every change goes through the map's own operations, which keep the index
// in step; read access is handed out freely, write access to a message only through
// `modify`/`modify_each`, which re-index a message whose face changed.
//
// `manual_sources_stamp` names the state of the manual messages that have a source:
// each one's source, key and sign. It moves when such a message comes, goes, or
// changes its source or its sign, and at no other change, so a view of what manual
// messages name (the dictionary's attached messages) is made again only when it moves.
//
// Iteration is in ascending key order (the UUID's bytes from first to last, the order
// of the lower-case key text); so are the keys of a face. Nothing else orders messages:
// consumers that need a display order sort for themselves.
//
// Stored form (the model's member "sign_messages"): an object whose member names are
// the keys' UUID texts and whose values are the messages in their tagged form
// (lib_model/sign_msg/sign_msg.hpp), written in key order so two saves of the same
// project are byte for byte the same; {} when empty. Reading takes, in this order:
// - the object form: members in any order, each name in any UUID text form, a key
//   given twice (in any of its text forms) fails the read with "duplicate key `<key>` in
//   `sign_messages`", so no message is dropped unseen;
// - the slot-array form of older files: [placeholder, slot, ...], each slot
//   {"value": message or null, "version": n} or [value, version]; the placeholder
//   (position 0) is dropped whatever it holds, the slot at position p with version v
//   becomes the key `uuid_from_legacy("SMKY", p, v)`, empty slots keep their positions.
// Any failure inside either form is "data did not match any variant of untagged enum
// SignMsgRepr", except a number beyond the 32-bit float range (a distance or weight
// that could never be saved again), which keeps its own error ("invalid value:
// floating point `1e39`, expected a finite f32"). A syntax error is the parser's.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib_model/change_stamp.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/slot_pool.hpp"
#include "lib_model/sign/sign_face_ref.hpp"
#include "lib_model/sign_msg/order_identity_validation.hpp"
#include "lib_model/sign_msg/sign_msg.hpp"

namespace lib_model::sign_msg {

// Ascending keys (the same order as the keys' bytes), compared as 128-bit numbers.
struct SignMsgKeyOrder {
    bool operator()(const SignMsgKey& a, const SignMsgKey& b) const { return a.as_u128() < b.as_u128(); }
};

class SignMsgMap {
public:
    // The nodes come from a pool of large blocks (lib_model/slot_pool.hpp): a project's
    // hundreds of thousands of messages fill a few dozen blocks.
    using Messages = std::map<SignMsgKey, SignMsgType, SignMsgKeyOrder,
                              PooledNodeAllocator<std::pair<const SignMsgKey, SignMsgType>>>;
    using const_iterator = Messages::const_iterator;

    // A message of a face with its key; the message lives in the map.
    struct Entry {
        SignMsgKey key;
        const SignMsgType* message = nullptr;

        bool operator==(const Entry&) const = default;
    };

    SignMsgMap() = default;
    // A copy indexes its own messages.
    SignMsgMap(const SignMsgMap& other);
    SignMsgMap& operator=(const SignMsgMap& other);
    // Moving keeps the messages where they are, and the index with them.
    SignMsgMap(SignMsgMap&&) noexcept = default;
    SignMsgMap& operator=(SignMsgMap&&) noexcept = default;

    std::size_t size() const { return messages_.size(); }
    bool empty() const { return messages_.empty(); }
    const_iterator begin() const { return messages_.begin(); }
    const_iterator end() const { return messages_.end(); }

    // The message with that key, or nullptr.
    const SignMsgType* find(SignMsgKey key) const;
    bool contains(SignMsgKey key) const { return messages_.contains(key); }

    // The messages of `face` with their keys, in key order; empty when it has none.
    // Valid until the next change of the map.
    std::span<const Entry> entries_for_face(const SignFaceRef& face) const;
    // Their keys alone.
    std::vector<SignMsgKey> keys_for_face(const SignFaceRef& face) const;
    // The faces of `sign` that carry at least one message, in face order.
    std::vector<SignFaceRef> faces_of_sign(SignKey sign) const;
    // The manual messages whose source is `source`, with their keys, ascending by key.
    // Valid until the next change of the map.
    std::vector<Entry> manual_entries_for_source(const DestinationNodeRef& source) const;
    // Calls `f(source, key, message)` for every manual message that has a source,
    // ascending by (source, key).
    template <class F>
    void for_each_manual_with_source(F&& f) const {
        for (const auto& [at, message] : manual_by_source_) f(at.first, at.second, *message);
    }
    // Names the state of the manual messages that have a source (see above).
    std::uint64_t manual_sources_stamp() const { return manual_sources_stamp_.value(); }

    // Inserts the message, replacing one with the same key; returns the replaced one.
    std::optional<SignMsgType> insert(SignMsgKey key, SignMsgType message);
    // Removes the message with that key and returns it (none when absent).
    std::optional<SignMsgType> remove(SignMsgKey key);
    void clear();
    // The same as `clear`, the messages' own allocations (covered lists, shared paths)
    // let go face by face on `threads` threads first; only the map's nodes go on the
    // calling thread.
    void clear_on_threads(std::size_t threads);

    // The messages with those keys (nullptr where absent), in the order of the keys,
    // looked up side by side (lib_utils/map_lower_bounds.hpp): many look-ups in a large
    // map wait for memory together rather than one after the other.
    std::vector<const SignMsgType*> find_many(std::span<const SignMsgKey> keys) const;

    // Calls `change(SignMsgType&)` on the message with that key; false when absent.
    template <class Change>
    bool modify(SignMsgKey key, Change&& change) {
        const auto it = messages_.find(key);
        if (it == messages_.end()) return false;
        modify_found(key, &it->second, std::forward<Change>(change));
        return true;
    }
    // The same on the message `find_many` or `find` gave for `key`, without a look-up of
    // its own (a change keeps every message where it is, so what was found stays valid
    // through such changes).
    template <class Change>
    void modify_found(SignMsgKey key, const SignMsgType* found, Change&& change) {
        // The map's own message, handed out read-only.
        SignMsgType& message = const_cast<SignMsgType&>(*found);
        const SignFaceRef before = message.sfk();
        const std::optional<DestinationNodeRef> source_before = manual_source(message);
        change(message);
        if (!(message.sfk() == before)) move_in_index(key, before, message);
        move_in_source_index(key, source_before, before.sign, message);
    }
    // Calls `change(SignMsgKey, SignMsgType&)` on every message, in key order.
    template <class Change>
    void modify_each(Change&& change) {
        for (auto& [key, message] : messages_) {
            const SignFaceRef before = message.sfk();
            const std::optional<DestinationNodeRef> source_before = manual_source(message);
            change(key, message);
            if (!(message.sfk() == before)) move_in_index(key, before, message);
            move_in_source_index(key, source_before, before.sign, message);
        }
    }

    // Removes the messages of `sfk`: only the automatic ones when `automatic_only`,
    // otherwise all of them, manual ones included.
    void remove_for_sfk(const SignFaceRef& sfk, bool automatic_only);
    // A copy without the messages of `faces` (only their automatic ones when
    // `automatic_only`): the same map as copying and then calling `remove_for_sfk` for
    // each face, without copying what goes.
    SignMsgMap copy_without_faces(std::span<const SignFaceRef> faces, bool automatic_only) const;

    // A message to add: its key and the message, which is moved from.
    struct Addition {
        SignMsgKey key;
        SignMsgType* message = nullptr;
    };
    // `copy_without_faces`, then each addition inserted in turn (a later one with an
    // equal key replaces the earlier), built in one pass in key order: the additions
    // are sorted by key and merged with the kept messages, so no insertion searches
    // the tree and every face's index grows at its end.
    SignMsgMap copy_replacing_faces(std::span<const SignFaceRef> faces, bool automatic_only,
                                    std::span<const Addition> additions) const;
    // The same map as `copy_replacing_faces`, built for a whole regeneration: the
    // additions cut into runs by ranges of their keys (equal keys in one run, where the
    // later addition wins; four runs per thread), each run's map nodes made (and its
    // messages moved in) by whichever thread is free, then the runs' nodes linked into one map in key order with the
    // kept messages, which are found through the face index rather than by a pass over
    // the map. The additions' messages must not be shared between them.
    SignMsgMap copy_replacing_faces_on_threads(std::span<const SignFaceRef> faces, bool automatic_only,
                                               std::span<const Addition> additions, std::size_t threads) const;

    // What `replace_faces` took out and put in, so that `restore` can take it back.
    struct Replacement {
        // The messages taken out, with their keys, in the order taken.
        std::vector<std::pair<SignMsgKey, SignMsgType>> removed;
        // The keys put in (each once), in the order put in.
        std::vector<SignMsgKey> inserted;
    };
    // The same change as `copy_replacing_faces`, made in this map: the messages of
    // `faces` (only their automatic ones when `automatic_only`) go, then each addition is
    // inserted in turn. Costs O((messages of the faces + additions) · log n), never a pass
    // over the map; what was replaced comes back for `restore`.
    Replacement replace_faces(std::span<const SignFaceRef> faces, bool automatic_only,
                              std::span<const Addition> additions);
    // Takes back a `replace_faces` that was the last change of this map.
    void restore(Replacement replacement);

    // Carries the user's display overrides from the automatic messages of `sfk` in this
    // map to freshly built messages of the same face (`new_messages` only is changed):
    // an old message with an override M passes it to every new message with the same
    // target point that corresponds to it (DirAuto to DirAuto with the same direction
    // or to Manual with that direction; NavAuto/IdAuto to NavAuto/IdAuto or to Manual
    // without a direction). A new manual message is shown or hidden by M; a new
    // automatic message without an override of its own is shown by M and keeps M as its
    // override only when M differs from its automatic decision or it was hidden by a
    // linked override, and its linked flag is cleared; one that already carries an
    // override keeps it. Old messages are taken in key order.
    void copy_sfk_msgs_marked_state_to_container(const SignFaceRef& sfk,
                                                 std::span<SignMsgType> new_messages) const;

    // The identity check of the shown messages of `face`
    // (lib_model/sign_msg/order_identity_validation.hpp). Never fails.
    FaceMessageOrderIdentityValidation visible_message_order_identity_validation(const SignFaceRef& face) const;
    // The same over the messages of `face` that `predicate` accepts.
    FaceMessageOrderIdentityValidation message_order_identity_validation_where(
        const SignFaceRef& face, const std::function<bool(const SignMsgType&)>& predicate) const;

    // Equal messages under equal keys.
    bool operator==(const SignMsgMap& other) const { return messages_ == other.messages_; }

private:
    // The messages of one face of a sign, ascending by key.
    struct FaceEntries {
        std::uint8_t face_idx = 0;
        std::uint32_t counted = 0;  // while the whole index is made: its messages counted
        std::vector<Entry> entries;
    };

    // The index entries of `face`, made (empty) when it has none; valid until the
    // next face of its sign is made or removed.
    std::vector<Entry>& face_entries(const SignFaceRef& face);
    // The face itself (its entries and its count), made as `face_entries` makes it.
    FaceEntries& indexed_face(const SignFaceRef& face);
    // Indexes every message of the map at once (both indexes empty before): each
    // face's list made at its size.
    void index_all();
    // Reads the keyed form into an empty map, indexing once all are read.
    friend struct SignMsgMapReading;
    void add_to_index(SignMsgKey key, const SignMsgType& message);
    void remove_from_index(SignMsgKey key, const SignFaceRef& face);
    void move_in_index(SignMsgKey key, const SignFaceRef& from, const SignMsgType& message);
    // The source of a manual message; none for an automatic one or one without source.
    static std::optional<DestinationNodeRef> manual_source(const SignMsgType& message);
    void add_to_source_index(SignMsgKey key, const SignMsgType& message);
    void remove_from_source_index(SignMsgKey key, const SignMsgType& message);
    // From the source and sign the message had; the stamp moves when either changed.
    void move_in_source_index(SignMsgKey key, const std::optional<DestinationNodeRef>& from, SignKey from_sign,
                              const SignMsgType& message);
    // A map built apart from this one (`copy` of the copies made here) takes this map's
    // stamp when its manual messages with a source are this map's.
    void carry_manual_sources_stamp(SignMsgMap& copy) const;

    Messages messages_;
    // Sign -> its faces that carry messages, ascending by face index, each with its
    // messages. A face without messages has no entry, a sign without any none. The
    // map's nodes never move, so the entries' pointers stay valid until their message is
    // removed.
    std::unordered_map<SignKey, std::vector<FaceEntries>> by_sign_;
    // (source, key) of every manual message that has a source, with the message (the
    // map's nodes never move, so the pointer stays valid until the message is removed).
    std::map<std::pair<DestinationNodeRef, SignMsgKey>, const SignMsgType*> manual_by_source_;
    ChangeStamp manual_sources_stamp_;
};

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignMsgMap& out);
void to_json(lib_utils::json::Writer& w, const SignMsgMap& map);

}  // namespace lib_model::sign_msg
