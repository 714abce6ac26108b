/*
 * Tracks the loading state of each requested fallback font and ties one such queue to a GUI
 * context's memory. The class just keeps the states; the caller of start_pending does the loading
 * and reports each result through complete. The free functions find the queue by a fixed id and
 * ask for a repaint where a change needs another frame to be acted on.
 */
#include "lib_gui/toolkit/fonts/font_load_queue.hpp"

#include "lib_gui/toolkit/context.hpp"

namespace lib_gui::fonts {
namespace {
Id queue_id() { return Id::from_text("ovx-font-loads"); }
}  // namespace

using State = FontLoadStatus::State;

// An existing entry is left alone whatever its state, so asking again every frame neither restarts
// a load nor retries a failed one.
bool FontLoadQueue::request(Font font) { return entries_.try_emplace(font, FontLoadStatus{}).second; }

std::vector<FontLoadQueue::Font> FontLoadQueue::start_pending() {
    std::vector<Font> started;
    // Walking the fixed order makes the result independent of the order of the requests. Marking a
    // font Loading keeps a second call from returning it again.
    for (Font font : kCompleteFontOrder) {
        auto it = entries_.find(font);
        if (it != entries_.end() && it->second.state == State::Requested) {
            it->second.state = State::Loading;
            started.push_back(font);
        }
    }
    return started;
}

void FontLoadQueue::complete(Font font, const lib_utils::Status& outcome) {
    entries_[font] =
        outcome ? FontLoadStatus{State::Loaded, {}} : FontLoadStatus{State::Failed, outcome.error().message};
}

void FontLoadQueue::retry_failed() {
    for (auto& [font, status] : entries_) {
        // Replacing the whole status also clears the old failure text.
        if (status.state == State::Failed) status = FontLoadStatus{};
    }
}

bool FontLoadQueue::has_failures() const {
    for (const auto& [font, status] : entries_) {
        if (status.state == State::Failed) return true;
    }
    return false;
}

std::optional<FontLoadStatus> FontLoadQueue::status(Font font) const {
    auto it = entries_.find(font);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

FontLoadQueue& queue(Context& ctx) { return ctx.memory().get_or_default<FontLoadQueue>(queue_id()); }

void request(Context& ctx, UniversalFallbackFont font) {
    // The font step requests its fonts every frame; an unconditional repaint here would keep the
    // GUI redrawing without end.
    if (queue(ctx).request(font)) ctx.request_repaint();
}

void retry_failed(Context& ctx) {
    queue(ctx).retry_failed();
    ctx.request_repaint();
}

void restore(Context& ctx, FontLoadQueue kept) { ctx.memory().insert(queue_id(), std::move(kept)); }

}  // namespace lib_gui::fonts
