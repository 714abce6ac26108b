#include "lib_gui/dock/pane_turns.hpp"

#include <algorithm>

namespace lib_gui::dock {
namespace {

// Level plans first, the bill of quantities last, the others between.
int turn_rank(const Pane& pane) {
    if (pane.is<Pane::PathNetwork>()) return 0;
    if (pane.is<Pane::SignBoq>()) return 2;
    return 1;
}

}  // namespace

std::vector<TileId> panes_to_draw(PaneTurns& turns, std::span<const ShownPane> shown, bool atlas_busy) {
    const std::uint64_t frame = turns.frames++;
    if (frame == 0) return {};  // the tab bars alone
    // The first pane's turn does not wait for the atlas: the plan shows first.
    const bool may_start = turns.started.empty() || !atlas_busy;
    if (may_start) {
        const ShownPane* next = nullptr;
        for (const ShownPane& candidate : shown) {
            if (turns.started.contains(candidate.id)) continue;
            if (next == nullptr || turn_rank(candidate.pane) < turn_rank(next->pane)) next = &candidate;
        }
        if (next != nullptr) turns.started.insert(next->id);
    }
    std::vector<TileId> drawn;
    for (const ShownPane& candidate : shown) {
        if (turns.started.contains(candidate.id)) drawn.push_back(candidate.id);
    }
    return drawn;
}

bool every_pane_started(const PaneTurns& turns, std::span<const ShownPane> shown) {
    return turns.frames > 0 && std::all_of(shown.begin(), shown.end(), [&](const ShownPane& candidate) {
               return turns.started.contains(candidate.id);
           });
}

}  // namespace lib_gui::dock
