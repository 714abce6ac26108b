#pragma once
// Inside the JSON layer only (value.cpp, parse.cpp): the storage behind a document
// and raw access to the nodes of lib_utils/json/value.hpp.
//
// A `Store` owns one document: an arena that holds its nodes, blocks and texts, the
// buffers of large byte arrays kept whole, and the root node. `Document` handles
// (owning `Value`s) count their references to it; the document never changes once
// built.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "lib_utils/json/value.hpp"

namespace lib_utils::json::detail {

// Bump allocation in chunks that grow with what the arena holds (up to a cap, so
// that the unused tail of the last chunk stays small); freed all at once.
class Arena {
public:
    explicit Arena(std::size_t first_chunk = 256) : next_chunk_(first_chunk) {}
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    void* allocate(std::size_t size, std::size_t align) {
        auto at = (reinterpret_cast<std::uintptr_t>(next_) + (align - 1)) & ~(std::uintptr_t{align} - 1);
        if (next_ == nullptr || at + size > reinterpret_cast<std::uintptr_t>(end_)) return allocate_slow(size, align);
        next_ = reinterpret_cast<char*>(at + size);
        return reinterpret_cast<void*>(at);
    }

    // A text: its length, then its bytes.
    const std::uint32_t* text(std::string_view s) {
        auto* block = static_cast<std::uint32_t*>(allocate(sizeof(std::uint32_t) + s.size(), alignof(std::uint32_t)));
        *block = static_cast<std::uint32_t>(s.size());
        if (!s.empty()) std::memcpy(block + 1, s.data(), s.size());
        return block;
    }

    // An open area: the free end of the current chunk, written directly by a caller
    // that does not know yet how much it needs (a text being decoded). `open_area`
    // gives its start (aligned, with at least `at_least` bytes before `area_end()`),
    // `grow_area` moves the `used` bytes written so far to a new chunk with room for
    // `at_least` more and gives the new start, `close_area` keeps what lies before
    // `end`; an area never closed is given back (the next one starts at the same place).
    char* open_area(std::size_t at_least, std::size_t align) {
        auto at = (reinterpret_cast<std::uintptr_t>(next_) + (align - 1)) & ~(std::uintptr_t{align} - 1);
        if (next_ == nullptr || at + at_least > reinterpret_cast<std::uintptr_t>(end_)) {
            new_chunk(at_least + align);
            at = (reinterpret_cast<std::uintptr_t>(next_) + (align - 1)) & ~(std::uintptr_t{align} - 1);
        }
        return reinterpret_cast<char*>(at);
    }
    char* area_end() const { return end_; }
    char* grow_area(const char* start, std::size_t used, std::size_t at_least, std::size_t align);
    void close_area(char* end) { next_ = end; }

private:
    struct Chunk {
        Chunk* previous;
    };
    static constexpr std::size_t kMaxChunk = std::size_t{4} << 20;

    void* allocate_slow(std::size_t size, std::size_t align);
    // Starts a new chunk with at least `size` bytes free.
    void new_chunk(std::size_t size);

    char* next_ = nullptr;
    char* end_ = nullptr;
    Chunk* chunks_ = nullptr;
    std::size_t next_chunk_;
};

class Store {
public:
    explicit Store(std::size_t first_chunk = 256) : arena(first_chunk) {}

    std::atomic<std::size_t> references{1};
    Arena arena;
    // Byte arrays large enough to keep the buffer they were read into.
    std::vector<std::vector<std::uint8_t>> large_bytes;
    Value root;
};

// Raw nodes, as the parser and the factories build them.
struct NodeAccess {
    static std::uint64_t meta(Position at) {
        constexpr std::uint32_t kMaxLine = (std::uint32_t{1} << 28) - 1;
        const std::uint64_t line = at.line < kMaxLine ? at.line : kMaxLine;
        return line << Value::kLineShift | std::uint64_t{at.column} << Value::kColumnShift;
    }
    static Value node(Tag tag, std::uint64_t payload, std::uint64_t meta) { return Value(tag, payload, meta); }
    static Value node(Tag tag, const void* payload, std::uint64_t meta) {
        return Value(tag, reinterpret_cast<std::uintptr_t>(payload), meta);
    }
    static Tag tag(const Value& v) { return v.tag(); }
    static std::uint64_t payload(const Value& v) { return v.payload_; }
    static std::uint64_t meta_of(const Value& v) { return v.meta_; }
    static const Value& resolved(const Value& v) { return v.self(); }
    static Key key(const std::uint32_t* text) { return Key(text); }
    static const std::uint32_t* text_of(const Key& k) { return k.text_; }
    // An owning handle of `store` (which holds one reference for it).
    static Value document(Store* store) { return Value(Tag::Document, reinterpret_cast<std::uintptr_t>(store), 0); }
    // Places a bitwise copy of a node (never a `Document` handle) at `at`.
    static void place(void* at, const Value& node) { new (at) Value(node.tag(), node.payload_, node.meta_); }
};

// Copies `v` (any value) into `store`'s arena: the node returned and everything it
// refers to live there.
Value copy_into(Store& store, const Value& v);

}  // namespace lib_utils::json::detail
