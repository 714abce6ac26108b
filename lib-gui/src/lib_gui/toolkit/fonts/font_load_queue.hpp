#pragma once
// The font-load queue: which fallback fonts have been asked for and how far their
// loading has got, one queue per GUI context.
//
// A font's status goes absent → Requested (`request`) → Loading (`start_pending`)
// → Loaded or Failed (`complete`); Failed → Requested again only by `retry_failed`.
// Loaded is final. The GUI memory holds the queue under "ovx-font-loads". The project's
// UI reset clears the GUI memory, so the caller carries the queue across it with
// `queue` before and `restore` after.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib_gui/toolkit/fonts/fallback_font.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::fonts {

struct FontLoadStatus {
    enum class State : std::uint8_t { Requested, Loading, Loaded, Failed };
    State state = State::Requested;
    std::string failure;  // the failure text when Failed

    bool operator==(const FontLoadStatus&) const = default;
};

class FontLoadQueue {
public:
    using Font = UniversalFallbackFont;

    // Adds `font` as Requested unless it has an entry; true when it was added.
    bool request(Font font);
    // Every Requested font becomes Loading; returned in the order Arabic, SC, TC,
    // HK, JP, KR.
    std::vector<Font> start_pending();
    // Loaded on success, Failed with the error's text otherwise (adding the entry
    // when absent).
    void complete(Font font, const lib_utils::Status& outcome);
    // Every Failed entry becomes Requested again.
    void retry_failed();
    bool has_failures() const;
    std::optional<FontLoadStatus> status(Font font) const;
    std::size_t size() const { return entries_.size(); }

private:
    std::map<Font, FontLoadStatus> entries_;
};

// The context's queue, kept in its GUI memory (made empty on first use).
FontLoadQueue& queue(Context& ctx);
// `FontLoadQueue::request` on the context's queue; asks for a repaint when it added.
void request(Context& ctx, UniversalFallbackFont font);
// `FontLoadQueue::retry_failed` on the context's queue; always asks for a repaint.
void retry_failed(Context& ctx);
// Makes `kept` the context's queue, replacing whatever is stored.
void restore(Context& ctx, FontLoadQueue kept);

}  // namespace lib_gui::fonts
