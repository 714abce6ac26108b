#pragma once
// Node and edge indices of the stable graph (lib_model/graph/stable_graph.hpp).
//
// Each is a strong unsigned 32-bit number, so a node index can't be passed where an
// edge index is meant. Real indices run from 0 to 2^32 - 2; the largest 32-bit value
// is `end()`, the marker for "no index". Indices order and hash as their numbers.
//
// Printing: "NodeIndex(3)" and "EdgeIndex(3)" (the debug form, which is also what
// `{}` gives; error texts show indices this way).

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>

#include <fmt/core.h>

#include "lib_model/printing.hpp"

namespace lib_model::graph {

template <class Tag>
class Index {
public:
    using Raw = std::uint32_t;
    static constexpr Raw kEndValue = std::numeric_limits<Raw>::max();

    constexpr Index() = default;
    constexpr explicit Index(Raw value) : value_(value) {}

    // The "no index" marker.
    static constexpr Index end() { return Index(kEndValue); }

    constexpr Raw value() const { return value_; }
    // The index as a position in a slot array.
    constexpr std::size_t slot() const { return value_; }
    constexpr bool is_end() const { return value_ == kEndValue; }

    constexpr auto operator<=>(const Index&) const = default;
    constexpr bool operator==(const Index&) const = default;

private:
    Raw value_ = 0;
};

struct NodeIndexTag {
    static constexpr std::string_view kName = "NodeIndex";
};
struct EdgeIndexTag {
    static constexpr std::string_view kName = "EdgeIndex";
};

using NodeIndex = Index<NodeIndexTag>;
using EdgeIndex = Index<EdgeIndexTag>;

}  // namespace lib_model::graph

template <class Tag>
struct std::hash<lib_model::graph::Index<Tag>> {
    std::size_t operator()(const lib_model::graph::Index<Tag>& index) const noexcept {
        return std::hash<std::uint32_t>{}(index.value());
    }
};

template <class Tag>
struct fmt::formatter<lib_model::graph::Index<Tag>> : lib_model::FormFormatter<false> {
    template <class FormatContext>
    auto format(const lib_model::graph::Index<Tag>& index, FormatContext& ctx) const {
        return fmt::format_to(ctx.out(), "{}({})", Tag::kName, index.value());
    }
};
