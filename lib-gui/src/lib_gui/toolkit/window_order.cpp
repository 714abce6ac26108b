#include "lib_gui/toolkit/window_order.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <map>

#include "lib_gui/toolkit/context.hpp"

namespace lib_gui {
namespace {

struct FloatingDeclaration {
    ImGuiID window = 0;
    ImGuiID owner = 0;
    int layer = 0;
};

struct FloatingDeclarations {
    std::uint64_t frame = 0;
    std::vector<FloatingDeclaration> list;
};

Id declarations_id() { return Id::from_text("window_order_floating_declarations"); }

// The entry an entry must lie above, followed from entry to entry; none for a modal
// (it lies above everything anyway) or a name outside the list.
std::optional<std::size_t> effective_owner(std::span<const StackEntry> entries, std::size_t i) {
    const StackEntry& entry = entries[i];
    if (entry.modal || !entry.owner || *entry.owner >= entries.size() || *entry.owner == i) return std::nullopt;
    return entry.owner;
}

// The modal an entry belongs to (itself or the nearest modal among its owners), or
// none for the windows below every modal.
std::optional<std::size_t> modal_group(std::span<const StackEntry> entries, std::size_t i) {
    std::size_t at = i;
    for (std::size_t steps = 0; steps <= entries.size(); ++steps) {
        if (entries[at].modal) return entries[at].modal;
        const auto owner = effective_owner(entries, at);
        if (!owner) return std::nullopt;
        at = *owner;
    }
    return std::nullopt;  // owners in a circle: treated as a plain window
}

// Whether sibling `low` must lie below sibling `high`.
bool ranks_below(const StackEntry& low, const StackEntry& high) {
    if (low.rank != high.rank) return low.rank < high.rank;
    return low.sequence && high.sequence && *low.sequence < *high.sequence;
}

bool is_stacked(const ImGuiWindow& window) {
    return window.Active && (window.Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip)) == 0;
}

}  // namespace

std::vector<std::size_t> stacking_order(std::span<const StackEntry> entries) {
    const std::size_t n = entries.size();
    std::vector<std::optional<std::size_t>> group(n);
    for (std::size_t i = 0; i < n; ++i) group[i] = modal_group(entries, i);

    // What each entry must lie above, within its group.
    std::vector<std::vector<std::size_t>> below(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (entries[i].popup) {
            for (std::size_t j = 0; j < n; ++j) {
                if (group[j] == group[i] && !entries[j].popup && !entries[j].modal) below[i].push_back(j);
            }
        }
        const auto owner = effective_owner(entries, i);
        if (!owner) continue;
        if (group[*owner] == group[i]) below[i].push_back(*owner);
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || group[j] != group[i] || effective_owner(entries, j) != owner) continue;
            if (ranks_below(entries[j], entries[i])) below[i].push_back(j);
        }
    }

    std::vector<std::optional<std::size_t>> groups(group.begin(), group.end());
    std::ranges::sort(groups);  // the plain windows (no modal) first, then by modal
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());

    std::vector<std::size_t> order;
    order.reserve(n);
    std::vector<bool> placed(n, false);
    for (const auto& current : groups) {
        while (true) {
            // The lowest entry of the group whose constraints are met goes next; with
            // none (a circle of constraints), the lowest one left.
            std::optional<std::size_t> next;
            std::optional<std::size_t> first_left;
            for (std::size_t i = 0; i < n && !next; ++i) {
                if (placed[i] || group[i] != current) continue;
                if (!first_left) first_left = i;
                if (std::ranges::all_of(below[i], [&](std::size_t j) { return placed[j]; })) next = i;
            }
            if (!next) next = first_left;
            if (!next) break;
            placed[*next] = true;
            order.push_back(*next);
        }
    }
    return order;
}

WindowRef current_top_window() {
    const ImGuiWindow* window = ImGui::GetCurrentWindowRead();
    if (window == nullptr) return {};
    return WindowRef{window->RootWindow != nullptr ? window->RootWindow->ID : window->ID};
}

void float_above(Context& ctx, WindowRef owner, FloatLayer layer) {
    auto& declared = ctx.memory().get_or_default<FloatingDeclarations>(declarations_id());
    if (declared.frame != ctx.frame_number()) {
        declared.frame = ctx.frame_number();
        declared.list.clear();
    }
    const WindowRef self = current_top_window();
    if (self.id == 0 || owner.id == 0 || self == owner) return;
    declared.list.push_back(FloatingDeclaration{self.id, owner.id, static_cast<int>(layer)});
}

void arrange_window_order(Context& ctx) {
    ImGuiContext& g = *ctx.imgui();

    // The window list as runs: a top-level window followed by its child windows (the
    // toolkit keeps them together at the end of a frame). Only the runs of stacked
    // windows move, each into a place such a run had.
    struct Run {
        int begin = 0;
        int end = 0;
    };
    std::vector<Run> runs;
    std::vector<std::size_t> stacked_runs;  // indices into `runs`
    for (int i = 0; i < g.Windows.Size;) {
        ImGuiWindow* window = g.Windows[i];
        Run run{i, i + 1};
        if (is_stacked(*window)) {
            while (run.end < g.Windows.Size && (g.Windows[run.end]->Flags & ImGuiWindowFlags_ChildWindow) != 0 &&
                   g.Windows[run.end]->RootWindow == window) {
                ++run.end;
            }
            stacked_runs.push_back(runs.size());
        }
        runs.push_back(run);
        i = run.end;
    }
    if (stacked_runs.size() < 2) return;

    std::map<ImGuiID, std::size_t> entry_of;
    for (std::size_t e = 0; e < stacked_runs.size(); ++e) entry_of[g.Windows[runs[stacked_runs[e]].begin]->ID] = e;
    std::map<ImGuiID, std::size_t> declaration_of;
    const auto* declared = ctx.memory().get<FloatingDeclarations>(declarations_id());
    if (declared != nullptr && declared->frame == ctx.frame_number()) {
        for (std::size_t d = 0; d < declared->list.size(); ++d) declaration_of[declared->list[d].window] = d;
    }

    std::vector<StackEntry> entries(stacked_runs.size());
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const ImGuiWindow* window = g.Windows[runs[stacked_runs[e]].begin];
        StackEntry& entry = entries[e];
        if ((window->Flags & ImGuiWindowFlags_Modal) != 0) {
            entry.modal = static_cast<std::size_t>(g.OpenPopupStack.Size);
            for (int p = 0; p < g.OpenPopupStack.Size; ++p) {
                if (g.OpenPopupStack[p].Window == window) entry.modal = static_cast<std::size_t>(p);
            }
        } else if ((window->Flags & ImGuiWindowFlags_Popup) != 0) {
            // The window the pop-up was opened from (its top-level window).
            const ImGuiWindow* parent = window->ParentWindow;
            if (parent != nullptr && parent->RootWindow != nullptr) parent = parent->RootWindow;
            if (parent != nullptr) {
                if (const auto it = entry_of.find(parent->ID); it != entry_of.end()) entry.owner = it->second;
            }
            entry.popup = true;
        } else if (const auto it = declaration_of.find(window->ID); it != declaration_of.end()) {
            const FloatingDeclaration& declaration = declared->list[it->second];
            if (const auto owner = entry_of.find(declaration.owner); owner != entry_of.end()) entry.owner = owner->second;
            entry.rank = declaration.layer;
            entry.sequence = it->second;
        }
    }

    const std::vector<std::size_t> order = stacking_order(entries);
    bool moved = false;
    for (std::size_t e = 0; e < order.size(); ++e) moved = moved || order[e] != e;
    if (!moved) return;

    std::vector<Run> arranged = runs;
    for (std::size_t e = 0; e < order.size(); ++e) arranged[stacked_runs[e]] = runs[stacked_runs[order[e]]];
    ImVector<ImGuiWindow*> windows;
    windows.reserve(g.Windows.Size);
    for (const Run& run : arranged) {
        for (int i = run.begin; i < run.end; ++i) windows.push_back(g.Windows[i]);
    }
    g.Windows.swap(windows);
}

}  // namespace lib_gui
