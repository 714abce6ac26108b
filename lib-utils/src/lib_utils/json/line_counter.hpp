#pragma once
// Inside the JSON layer only: the line and column of a place in a text, as positions
// give them (lib_utils/stored.hpp).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "lib_utils/stored.hpp"

namespace lib_utils::json::detail {

using stored::Position;

// Line and column bookkeeping: the position after `offset` bytes were consumed is the
// line of the last consumed byte and the number of bytes consumed on that line. The
// text is searched for line feeds a window at a time, as the offsets asked for move
// forward (a compact text is one line: one search per window).
class LineCounter {
public:
    explicit LineCounter(std::string_view text) : text_(text) {}

    Position at(std::size_t offset) {
        offset = std::min(offset, text_.size());
        if (offset < line_start_) rewind();
        for (;;) {
            if (next_line_feed_ == kNone) {
                if (offset <= searched_) break;
                const std::size_t end = std::min(text_.size(), std::max(offset, searched_ + kWindow));
                const void* nl = std::memchr(text_.data() + searched_, '\n', end - searched_);
                if (nl == nullptr) {
                    searched_ = end;
                } else {
                    next_line_feed_ = static_cast<std::size_t>(static_cast<const char*>(nl) - text_.data());
                    searched_ = next_line_feed_ + 1;
                }
                continue;
            }
            if (offset <= next_line_feed_) break;
            ++line_;
            line_start_ = next_line_feed_ + 1;
            next_line_feed_ = kNone;
        }
        return Position{clamp(line_), clamp(offset - line_start_)};
    }

private:
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t kWindow = 64 * 1024;

    static std::uint32_t clamp(std::size_t v) {
        return static_cast<std::uint32_t>(std::min<std::size_t>(v, std::numeric_limits<std::uint32_t>::max()));
    }
    void rewind() {
        line_ = 1;
        line_start_ = 0;
        next_line_feed_ = kNone;
        searched_ = 0;
    }

    std::string_view text_;
    std::size_t line_ = 1;
    std::size_t line_start_ = 0;
    // The first line feed at or after `line_start_`, once found; no line feed lies in
    // [line_start_, searched_) before it.
    std::size_t next_line_feed_ = kNone;
    std::size_t searched_ = 0;
};

}  // namespace lib_utils::json::detail
