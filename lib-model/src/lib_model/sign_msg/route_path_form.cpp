/*
 * Reads route paths from JSON, writes and prints them, and packs the ids of many paths into shared
 * blocks. `from_json` gathers the ids in per-thread lists, then hands them to the thread's
 * innermost `PathBlockScope`, or gives the path its own allocation when there is none. Scopes are
 * chained through `outer_`, so they must end in reverse order of creation, on the thread that made
 * them.
 */
#include "lib_model/sign_msg/route_path_form.hpp"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

#include "lib_model/graph/large_blocks.hpp"
#include "lib_utils/debug_text.hpp"
#include "lib_utils/json.hpp"

namespace lib_model::routing {

namespace {
// A longer list than this is let go once its path is made.
constexpr std::size_t kKeptIds = 4096;

constexpr std::size_t kFirstBlockIds = (std::size_t{16} << 10) / sizeof(PathPointId);
constexpr std::size_t kLargestBlockIds = graph::kLargeBlockBytes / sizeof(PathPointId);

thread_local PathBlockScope* innermost_scope = nullptr;

// Carries the block's size because `free_large_block` asks for it and the shared pointer passes on
// only the address.
struct BlockRelease {
    std::size_t bytes = 0;
    void operator()(const PathPointId* block) const noexcept {
        graph::free_large_block(const_cast<PathPointId*>(block), bytes);
    }
};
}  // namespace

PathBlockScope::PathBlockScope() : outer_(innermost_scope) { innermost_scope = this; }

PathBlockScope::~PathBlockScope() { innermost_scope = outer_; }

RoutePath PathBlockScope::place(std::span<const PathPointId> ids) {
    if (ids.empty()) return {};
    // Before the first block both pointers are null and differ by 0, so the first non-empty path
    // takes a block. Room left at the end of an old block is not used again.
    if (static_cast<std::size_t>(end_ - free_) < ids.size()) {
        const auto last = static_cast<std::size_t>(end_ - block_.get());
        // `last` is the current block's capacity in ids: a 16 KiB block is followed by one of
        // about 256 KiB, cap permitting. The cap limits growth only; a path longer than `grown`
        // gets a block of exactly its own length.
        const std::size_t grown = last == 0 ? kFirstBlockIds : std::min(last * 16, kLargestBlockIds);
        const std::size_t capacity = std::max(grown, ids.size());
        static_assert(std::is_trivially_copyable_v<PathPointId> && std::is_trivially_destructible_v<PathPointId>);
        const std::size_t bytes = capacity * sizeof(PathPointId);
        free_ = static_cast<PathPointId*>(graph::allocate_large_block(bytes));
        end_ = free_ + capacity;
        // This gives up the scope's hold on the previous block, which lives on while a path placed
        // in it does.
        block_ = std::shared_ptr<const PathPointId[]>(free_, BlockRelease{bytes});
    }
    std::uninitialized_copy(ids.begin(), ids.end(), free_);
    // The path shares ownership of the whole block and starts at its offset: after paths of 3 and
    // 2 ids, the next starts at 5.
    RoutePath path(block_, static_cast<std::size_t>(free_ - block_.get()), ids.size());
    free_ += ids.size();
    return path;
}

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, RoutePath& out) {
    // The ids are gathered in a list each thread keeps from one path to the next, so
    // that a file's many paths do not each grow a list of their own before the path
    // takes its one allocation of the exact size.
    thread_local std::vector<PathPointId> ids;
    thread_local std::vector<lib_utils::Uuid> written;  // the ids as the planner writes them, read at once
    if (!v.is_array()) return lib_utils::json::invalid_type(v, "a sequence");
    // Clearing on entry matters because a read that failed part way leaves its ids behind.
    ids.clear();
    written.clear();
    namespace json = lib_utils::json;
    namespace stored = lib_utils::stored;
    if (json::hyphenated_uuids_in_text(v, written)) {
        for (const lib_utils::Uuid& id : written) ids.push_back(PathPointId(id));
        if (written.capacity() > kKeptIds) written = std::vector<lib_utils::Uuid>();
    } else {
        // The quick read fills only `written`, so `ids` is still empty when this slower reading
        // starts.
        auto read = json::each_element(v, [&](const json::Value& e) -> stored::ReadStatus {
            PathPointId id;
            if (auto r = from_json(e, id); !r) {
                // The position given is that of the whole array, not of the bad element.
                return std::unexpected(stored::with_position(std::move(r).error(), v.position()));
            }
            ids.push_back(id);
            return {};
        });
        if (!read) return read;
    }
    const std::span<const PathPointId> read_ids(ids);
    // `out` is assigned only here, so a failed read leaves it unchanged. `read_ids` views `ids`,
    // so the list may be released only after this copy.
    out = innermost_scope != nullptr ? innermost_scope->place(read_ids) : RoutePath(read_ids);
    if (ids.capacity() > kKeptIds) ids = std::vector<PathPointId>();
    return {};
}

void to_json(lib_utils::json::Writer& w, const RoutePath& path) {
    w.begin_array();
    for (const PathPointId& id : path) to_json(w, id);
    w.end_array();
}

std::string debug_text(const RoutePath& path) {
    std::string out = "[";
    for (const PathPointId& id : path) {
        if (out.size() > 1) out += ", ";
        out += debug_text(id);
    }
    out += ']';
    return out;
}

}  // namespace lib_model::routing
