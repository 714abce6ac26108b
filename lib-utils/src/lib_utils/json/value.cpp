/*
 * Creates, copies, shares and compares JSON values whose texts, arrays and objects live in the
 * arena of a reference-counted `Store`. Factories for those kinds fill a new store, place its root
 * node and return a `Document` handle; scalars keep their payload inline and need no store. Deep
 * copies go through `copy_into`, which rebuilds the content in the target arena. Copying a handle
 * adds a reference and moving it passes the reference on, while copying or moving a bare
 * non-scalar node, which owns nothing, makes a new document. Reads reach the real node through
 * `self()`, which falls back to `indirect()`.
 */
#include "lib_utils/json/value.hpp"

#include <algorithm>
#include <array>
#include <new>

#include "lib_utils/json/store.hpp"
#include "lib_utils/json/unread.hpp"

namespace lib_utils::json {

using detail::BytesBlock;
using detail::ListBlock;
using detail::NodeAccess;
using detail::Store;
using detail::Tag;

namespace detail {

// Chunks go back as raw memory and no destructor runs for the nodes inside, so a stored node must
// not hold a reference to another store. `copy_into` keeps to this by resolving handles before it
// copies.
Arena::~Arena() {
    while (chunks_ != nullptr) {
        // The link lives inside the chunk, so it is read before the chunk is freed.
        Chunk* previous = chunks_->previous;
        ::operator delete(chunks_);
        chunks_ = previous;
    }
}

void Arena::new_chunk(std::size_t size) {
    // Rounds the header up to the strictest alignment so the usable area starts aligned: with an
    // alignment of 16, an 8-byte header takes 16.
    const std::size_t header = (sizeof(Chunk) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    // A request larger than the planned chunk gets a chunk of its own size. Earlier chunks stay
    // where they are, so pointers into them remain valid.
    const std::size_t chunk_size = std::max(header + size, next_chunk_);
    next_chunk_ = std::min(next_chunk_ * 2, kMaxChunk);
    auto* chunk = static_cast<Chunk*>(::operator new(chunk_size));
    chunk->previous = chunks_;
    chunks_ = chunk;
    next_ = reinterpret_cast<char*>(chunk) + header;
    end_ = reinterpret_cast<char*>(chunk) + chunk_size;
}

void* Arena::allocate_slow(std::size_t size, std::size_t align) {
    // The extra `align` bytes leave room to round the start up, so the retry below fits in the new
    // chunk.
    new_chunk(size + align);
    return allocate(size, align);
}

// Moves an area that is still being written into a new chunk with room for `at_least` more bytes.
// The old bytes stay behind until the arena dies, but the caller must go on with the returned
// pointer.
char* Arena::grow_area(const char* start, std::size_t used, std::size_t at_least, std::size_t align) {
    new_chunk(used + at_least + align);
    char* moved = open_area(used + at_least, align);
    if (used > 0) std::memcpy(moved, start, used);
    return moved;
}

// Recurses through the content and keeps each node's position by passing on its `meta`. Results
// are returned directly from `node(...)`: moving a named non-scalar node would run the move
// constructor, which builds a whole new document.
Value copy_into(Store& store, const Value& original) {
    const Value& v = NodeAccess::resolved(original);
    const std::uint64_t meta = NodeAccess::meta_of(v);
    switch (NodeAccess::tag(v)) {
    case Tag::String: return NodeAccess::node(Tag::String, store.arena.text(v.as_string()), meta);
    case Tag::Bytes: {
        const auto bytes = v.bytes();
        auto* block = static_cast<BytesBlock*>(store.arena.allocate(sizeof(BytesBlock) + bytes.size(), alignof(BytesBlock)));
        auto* data = reinterpret_cast<std::uint8_t*>(block + 1);
        // An empty array may have a null data pointer, which `memcpy` must not be given.
        if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
        *block = BytesBlock{bytes.size(), data};
        return NodeAccess::node(Tag::Bytes, block, meta);
    }
    case Tag::Array: {
        const std::size_t n = v.size();
        auto* block = static_cast<ListBlock*>(store.arena.allocate(sizeof(ListBlock) + n * sizeof(Value), alignof(Value)));
        block->count = n;
        auto* elements = reinterpret_cast<Value*>(block + 1);
        // The elements are raw memory, so they cannot be assigned: `operator=` would first read
        // the old tag and might release a garbage store.
        for (std::size_t i = 0; i < n; ++i) NodeAccess::place(elements + i, copy_into(store, v[i]));
        return NodeAccess::node(Tag::Array, block, meta);
    }
    case Tag::Object: {
        const auto members = v.members();
        auto* block = static_cast<ListBlock*>(
            store.arena.allocate(sizeof(ListBlock) + members.size() * sizeof(Member), alignof(Member)));
        block->count = members.size();
        auto* out = reinterpret_cast<Member*>(block + 1);
        for (std::size_t i = 0; i < members.size(); ++i) {
            const Member& m = members[i];
            // The key's text is copied too, so the new member does not depend on the source
            // document.
            auto* member = new (out + i) Member{NodeAccess::key(store.arena.text(m.key)), Value(), m.key_position};
            NodeAccess::place(&member->value, copy_into(store, m.value));
        }
        return NodeAccess::node(Tag::Object, block, meta);
    }
    // Scalars hold their whole value in the payload, so the bits are enough.
    default: return NodeAccess::node(NodeAccess::tag(v), NodeAccess::payload(v), meta);
    }
}

}  // namespace detail

namespace {

// The shared element values of compact arrays.
const std::array<Value, 256>& byte_values() {
    static const std::array<Value, 256> table = [] {
        std::array<Value, 256> values;
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = Value::unsigned_integer(i);
        return values;
    }();
    return table;
}

// True for the tags whose payload is no pointer (null, booleans and numbers); these can be copied
// bit by bit.
bool is_scalar(Tag t) {
    return t != Tag::String && t != Tag::Array && t != Tag::Bytes && t != Tag::Object && t != Tag::Document &&
           t != Tag::Unread;
}

// A document of its own holding a copy of `v`.
Value owning_copy(const Value& v) {
    auto* store = new Store();
    NodeAccess::place(&store->root, detail::copy_into(*store, v));
    return NodeAccess::document(store);
}

}  // namespace

Value::Value(const Value& other) : payload_(other.payload_), meta_(other.meta_) {
    if (!is_scalar(tag())) copy_from(other);
}

Value::Value(Value&& other) noexcept : payload_(other.payload_), meta_(other.meta_) {
    if (tag() == Tag::Document) {
        // Zero in both words is null, so the source's destructor releases nothing.
        other.meta_ = 0;
        other.payload_ = 0;
    } else if (!is_scalar(tag())) {
        // A bare node is only a view into someone else's document, so there is nothing to take
        // over and its content is copied.
        copy_from(other);
    }
}

Value& Value::operator=(const Value& other) {
    // The copy is complete before the old document is released, so `v = v[0]` works although the
    // source lies inside `v`.
    if (this != &other) *this = Value(other);
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    // Taken before the release below, because `other` may live in the document this value is about
    // to drop.
    Value taken(std::move(other));
    if (tag() == Tag::Document) release();
    payload_ = taken.payload_;
    meta_ = taken.meta_;
    taken.payload_ = 0;
    taken.meta_ = 0;
    return *this;
}

void Value::copy_from(const Value& other) {
    if (other.tag() == Tag::Document) {
        // Relaxed order is enough: `other` already holds a reference, so the store cannot go away
        // meanwhile.
        reinterpret_cast<Store*>(other.payload_)->references.fetch_add(1, std::memory_order_relaxed);
        payload_ = other.payload_;
        meta_ = other.meta_;
        return;
    }
    Value copy = owning_copy(other);
    payload_ = copy.payload_;
    meta_ = copy.meta_;
    // The reference now belongs to this value; clearing `copy` keeps its destructor from dropping
    // it.
    copy.payload_ = 0;
    copy.meta_ = 0;
}

void Value::release() {
    auto* store = reinterpret_cast<Store*>(payload_);
    // `fetch_sub` gives the count before the decrease, so 1 means this was the last reference. The
    // acquire-release order makes other threads' earlier use of the store happen before the
    // delete.
    if (store->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete store;
}

const Value& Value::indirect() const {
    if (tag() == Tag::Document) return reinterpret_cast<const Store*>(payload_)->root;
    detail::Unread& u = *detail::UnreadAccess::unread(*this);
    return u.tokens->resolve(u);
}

// Unlike `indirect()`, asks the tokens only for the shape, so a kind check does not build an
// unread array or object.
Tag Value::indirect_shape() const {
    if (tag() == Tag::Document) return reinterpret_cast<const Store*>(payload_)->root.tag();
    detail::Unread& u = *detail::UnreadAccess::unread(*this);
    return u.tokens->shape(u);
}

const Value& Value::byte_value(std::uint8_t b) { return byte_values()[b]; }

Value Value::boolean(bool b, Position at) { return Value(Tag::Bool, b ? 1 : 0, NodeAccess::meta(at)); }

Value Value::unsigned_integer(std::uint64_t u, Position at) { return Value(Tag::UInt, u, NodeAccess::meta(at)); }

Value Value::signed_integer(std::int64_t i, Position at) {
    // Equality compares kinds first, so 5 must be `UInt` whichever factory made it.
    if (i >= 0) return unsigned_integer(static_cast<std::uint64_t>(i), at);
    return Value(Tag::Int, static_cast<std::uint64_t>(i), NodeAccess::meta(at));
}

Value Value::floating(double d, Position at) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return Value(Tag::Float, bits, NodeAccess::meta(at));
}

Value Value::string(std::string_view s, Position at) {
    // Asks for the length word, the text and 64 spare bytes: 78 for a text of 10.
    auto* store = new Store(sizeof(std::uint32_t) + s.size() + 64);
    NodeAccess::place(&store->root, NodeAccess::node(Tag::String, store->arena.text(s), NodeAccess::meta(at)));
    return NodeAccess::document(store);
}

Value Value::array(const Array& elements, Position at) {
    auto* store = new Store();
    const std::size_t n = elements.size();
    // Empty arrays point to a shared constant outside the arena, so `size()` can still read a
    // count of 0.
    const void* payload = &detail::kEmptyList;
    if (n > 0) {
        auto* block = static_cast<ListBlock*>(store->arena.allocate(sizeof(ListBlock) + n * sizeof(Value), alignof(Value)));
        block->count = n;
        auto* out = reinterpret_cast<Value*>(block + 1);
        // Nested handles are flattened into this store, so the result keeps no reference to the
        // documents of its elements.
        for (std::size_t i = 0; i < n; ++i) NodeAccess::place(out + i, detail::copy_into(*store, elements[i]));
        payload = block;
    }
    NodeAccess::place(&store->root, NodeAccess::node(Tag::Array, payload, NodeAccess::meta(at)));
    return NodeAccess::document(store);
}

Value Value::bytes(const Bytes& elements, Position at) {
    auto* store = new Store();
    const void* payload = &detail::kEmptyBytes;
    if (!elements.empty()) {
        auto* block = static_cast<BytesBlock*>(store->arena.allocate(sizeof(BytesBlock) + elements.size(), alignof(BytesBlock)));
        auto* data = reinterpret_cast<std::uint8_t*>(block + 1);
        std::memcpy(data, elements.data(), elements.size());
        *block = BytesBlock{elements.size(), data};
        payload = block;
    }
    NodeAccess::place(&store->root, NodeAccess::node(Tag::Bytes, payload, NodeAccess::meta(at)));
    return NodeAccess::document(store);
}

Value Value::object(const Object& members, Position at) {
    auto* store = new Store();
    const std::size_t n = members.size();
    const void* payload = &detail::kEmptyList;
    if (n > 0) {
        auto* block = static_cast<ListBlock*>(store->arena.allocate(sizeof(ListBlock) + n * sizeof(Member), alignof(Member)));
        block->count = n;
        auto* out = reinterpret_cast<Member*>(block + 1);
        // Order and duplicate keys are kept as given.
        for (std::size_t i = 0; i < n; ++i) {
            const Member& m = members[i];
            auto* member = new (out + i) Member{NodeAccess::key(store->arena.text(m.key)), Value(), m.key_position};
            NodeAccess::place(&member->value, detail::copy_into(*store, m.value));
        }
        payload = block;
    }
    NodeAccess::place(&store->root, NodeAccess::node(Tag::Object, payload, NodeAccess::meta(at)));
    return NodeAccess::document(store);
}

Position Value::position() const {
    if (detail::Unread* u = detail::UnreadAccess::unread(*this)) return u->tokens->position(*u);
    const std::uint64_t meta = self().meta_;
    return Position{static_cast<std::uint32_t>((meta >> kLineShift) & ((std::uint64_t{1} << 28) - 1)),
                    static_cast<std::uint32_t>(meta >> kColumnShift)};
}

bool Value::is_number() const {
    const Tag t = shape();
    return t == Tag::UInt || t == Tag::Int || t == Tag::Float;
}

double Value::as_double() const {
    switch (self().tag()) {
    // Integers above 2^53 may be rounded: 2^53 + 1 becomes 2^53.
    case Tag::UInt: return static_cast<double>(as_uint());
    case Tag::Int: return static_cast<double>(as_int());
    default: return as_float();
    }
}

const Value* Value::find(std::string_view key) const {
    // Checked first because `members()` would read any other payload as a member block.
    if (!is_object()) return nullptr;
    for (const Member& m : members()) {
        // A linear search, so the first of several equal keys wins. The pointer is a view into the
        // document.
        if (m.key == key) return &m.value;
    }
    return nullptr;
}

bool Value::operator==(const Value& other) const {
    // Numbers of different kinds are never equal, so `UInt` 1 differs from `Float` 1.0. Both array
    // layouts report `Array` and go on to the comparison below.
    if (kind() != other.kind()) return false;
    switch (kind()) {
    case Kind::Null: return true;
    case Kind::Bool: return as_bool() == other.as_bool();
    case Kind::UInt: return as_uint() == other.as_uint();
    case Kind::Int: return as_int() == other.as_int();
    case Kind::Float: return as_float() == other.as_float();
    case Kind::String: return as_string() == other.as_string();
    case Kind::Array: {
        if (is_bytes() && other.is_bytes()) return std::ranges::equal(bytes(), other.bytes());
        if (size() != other.size()) return false;
        for (std::size_t i = 0; i < size(); ++i) {
            // `operator[]` hands out a compact array's bytes as `UInt` values, so mixed layouts
            // compare correctly.
            if (!((*this)[i] == other[i])) return false;
        }
        return true;
    }
    // Members are compared in order, so the same members in another order are unequal.
    case Kind::Object: return std::ranges::equal(members(), other.members());
    }
    return false;
}

Value Member::key_value() const {
    // The node points at the key's own text and holds no reference, so it must not outlive the
    // document; a copy of it gets its own.
    return NodeAccess::node(Tag::String, NodeAccess::text_of(key), NodeAccess::meta(key_position));
}

}  // namespace lib_utils::json
