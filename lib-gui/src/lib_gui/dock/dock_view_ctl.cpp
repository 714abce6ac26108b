/*
 * Builds the dock's controller together with a default or restored tile tree, and keeps the two in
 * step as level tabs open and close. A level pane in the tree carries just a `LevelKey`; its
 * viewport sits in `level_viewports_` under the same key, so adding or removing one goes with the
 * other, and `update_level_filters` then passes the open levels to both tables. New tiles are
 * inserted first and attached afterwards, through their parent or as the root. `last_active_level`
 * steers where the next level tab goes.
 */
#include "lib_gui/dock/dock_view_ctl.hpp"
#include "lib_gui/dock/log_target.hpp"

#include <algorithm>

#include "lib_gui/reports/report_panes.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::dock {
namespace {

// The ratios of the default layout and of the panes the dock adds.
constexpr float kFirstLevelShare = 0.55f;
constexpr float kScheduleSignFaceShare = 0.5f;
constexpr float kUpperPanesShare = 0.75f;
constexpr float kScheduleAboveDictionaryShare = 0.58f;

template <class K>
std::optional<TileId> find_kind(const Tiles& tiles) {
    return find_pane(tiles, [](const Pane& pane) { return pane.is<K>(); });
}

std::optional<TileId> find_level_pane(const Tiles& tiles, const LevelKey& level) {
    return find_pane(tiles, [&](const Pane& pane) {
        const auto* network = pane.get_if<Pane::PathNetwork>();
        return network != nullptr && network->level == level;
    });
}

// Erasing an id that is not listed has no effect, so this can be called for every new tile. Should
// a stored tree's invisible set already hold the id a new tile receives, the tile would otherwise
// start hidden.
void make_visible(Tree& tree, std::initializer_list<TileId> ids) {
    for (const TileId id : ids) tree.tiles.invisible.erase(id);
}

// Works from the leaves up, because a container is made from the ids of its children; the outer
// split becomes the root last. The schedule and the sign face each get a tab container of their
// own, in line with `all_panes_must_have_tabs`.
Tree default_layout_tree() {
    Tree tree;
    tree.id = Id::from_text("ovx_dock").value;
    Tiles& tiles = tree.tiles;
    const TileId schedule = insert_pane(tiles, Pane{Pane::MessageSchedule{}});
    const TileId sign_face = insert_pane(tiles, Pane{Pane::SignEditorVC{}});
    const TileId dictionary = insert_pane(tiles, Pane{Pane::DestinationDictionary{}});
    const TileId boq = insert_pane(tiles, Pane{Pane::SignBoq{}});
    const TileId a = insert_tab_tile(tiles, {schedule});
    const TileId b = insert_tab_tile(tiles, {sign_face});
    const TileId h = insert_split_tile(tiles, LinearDir::Horizontal, a, b, kScheduleSignFaceShare);
    const TileId c = insert_tab_tile(tiles, {dictionary, boq});
    tree.root = insert_split_tile(tiles, LinearDir::Vertical, h, c, kUpperPanesShare);
    return tree;
}

// Step 4 of restoring: a tree without a dictionary pane gets one.
void add_missing_dictionary_pane(Tree& tree) {
    // Tries the places in turn: beside the bill of quantities, below the schedule, below the whole
    // tree, and finally as the root of an empty tree.
    Tiles& tiles = tree.tiles;
    if (find_kind<Pane::DestinationDictionary>(tiles)) return;
    const TileId dictionary = insert_pane(tiles, Pane{Pane::DestinationDictionary{}});
    make_visible(tree, {dictionary});
    if (const auto boq = find_kind<Pane::SignBoq>(tiles)) {
        const auto parent = parent_of(tiles, *boq);
        if (parent && is_tab_container(tiles, *parent)) {
            auto& tabs = *tiles.tiles.at(*parent).get_if<Container>()->get_if<Tabs>();
            // The container is the parent of `boq`, so the search finds it and the dictionary
            // lands directly before it: {x, boq} becomes {x, dictionary, boq}.
            tabs.children.insert(std::find(tabs.children.begin(), tabs.children.end(), *boq), dictionary);
            return;
        }
        // `parent` was read before this insertion; from here until `put_in_place` the pane is
        // listed both in its old place and in the new container.
        const TileId tabs = insert_container(tiles, Container{Tabs{{dictionary, *boq}, *boq}});
        make_visible(tree, {tabs});
        put_in_place(tree, parent, *boq, tabs);
        return;
    }
    if (const auto schedule = find_kind<Pane::MessageSchedule>(tiles)) {
        const auto schedule_parent = parent_of(tiles, *schedule);
        // When the schedule sits in a tab container, the split goes around that whole container,
        // so its neighbouring tabs stay with it and no split ends up inside a tab.
        const TileId anchor =
            schedule_parent && is_tab_container(tiles, *schedule_parent) ? *schedule_parent : *schedule;
        const auto parent = parent_of(tiles, anchor);
        const TileId split =
            insert_split_tile(tiles, LinearDir::Vertical, anchor, dictionary, kScheduleAboveDictionaryShare);
        make_visible(tree, {split});
        put_in_place(tree, parent, anchor, split);
        return;
    }
    if (tree.root) {
        const TileId split = insert_split_tile(tiles, LinearDir::Vertical, *tree.root, dictionary, kUpperPanesShare);
        make_visible(tree, {split});
        tree.root = split;
        return;
    }
    tree.root = dictionary;
}

}  // namespace

// `handles.dispatcher` must not be null, though that is its default: it is dereferenced for each
// of the four panes.
DockViewCtl::DockViewCtl(const DockHandles& handles)
    : handles_(handles),
      message_schedule_(std::make_unique<reports::MessageSchedulePane>(handles.model, handles.settings,
                                                                        *handles.dispatcher)),
      dictionary_editor_(editors::dest_dict_editor::DestinationDictionaryEditor::new_with_settings(
          handles.model, handles.settings, *handles.dispatcher)),
      sign_face_(handles.model, handles.settings, *handles.dispatcher),
      sign_boq_(std::make_unique<reports::SignBoqPane>(handles.model, handles.settings, *handles.dispatcher)) {
}

// Defined here because the header only forward-declares the two table panes, and destroying their
// `unique_ptr`s needs the complete types.
DockViewCtl::~DockViewCtl() = default;

std::pair<std::unique_ptr<DockViewCtl>, Tree> DockViewCtl::create(const DockHandles& handles) {
    auto dock = std::make_unique<DockViewCtl>(handles);
    return {std::move(dock), default_layout_tree()};
}

// The order matters: planner panes go first so that simplifying can clear the containers they
// leave empty, and the dictionary is placed in the simplified tree. Viewports come last, when the
// set of tiles no longer changes.
std::pair<std::unique_ptr<DockViewCtl>, Tree> DockViewCtl::try_from_deserialized_tree(Tree tree,
                                                                                      const DockHandles& handles) {
    auto dock = std::make_unique<DockViewCtl>(handles);
    while (const auto planner = find_kind<Pane::DestinationPlannerView>(tree.tiles)) remove_recursively(tree, *planner);
    if (tree.root) simplify(tree, dock_simplification_options());
    add_missing_dictionary_pane(tree);
    for (const auto& [id, tile] : tree.tiles.tiles) {
        const auto* network = tile.get_if<Pane>() ? tile.get_if<Pane>()->get_if<Pane::PathNetwork>() : nullptr;
        if (network == nullptr) continue;
        auto viewport = plan::viewport::LevelViewport::create(network->level, handles.model,
                                                              handles.settings, *handles.dispatcher);
        // Done before the move below, which leaves `viewport` null. Should two panes name the same
        // level, the later viewport replaces the earlier one.
        dock->adopt_viewport(*viewport);
        dock->level_viewports_.insert_or_assign(network->level, std::move(viewport));
    }
    if (!dock->level_viewports_.empty()) dock->update_level_filters();
    return {std::move(dock), std::move(tree)};
}

void DockViewCtl::open_level_tab(Tree& tree, std::unique_ptr<plan::viewport::LevelViewport> viewport) {
    // A copy, since the viewport is moved into the map before the key is last used.
    const LevelKey level = viewport->level_key();
    if (const auto existing = find_level_pane(tree.tiles, level)) {
        (void)make_active(tree, *existing);
        last_active_level = level;
        return;
    }
    // Simplifying can remove or wrap tiles, so it runs before any anchor id or parent is looked
    // up.
    simplify(tree, dock_simplification_options());
    std::optional<TileId> anchor;
    // The remembered level may no longer have a pane; the anchor then stays empty and the next two
    // searches get their turn.
    if (last_active_level) anchor = find_level_pane(tree.tiles, *last_active_level);
    if (!anchor) {
        if (const auto shown = active_level_tile(tree)) anchor = shown->first;
    }
    if (!anchor) anchor = find_kind<Pane::PathNetwork>(tree.tiles);
    const TileId pane = insert_pane(tree.tiles, Pane{Pane::PathNetwork{level}});
    if (anchor) {
        const auto parent = parent_of(tree.tiles, *anchor);
        if (parent && is_tab_container(tree.tiles, *parent)) {
            tree.tiles.tiles.at(*parent).get_if<Container>()->get_if<Tabs>()->children.push_back(pane);
        } else {
            // The anchor has no tab container to join, so a new one holding both takes its place
            // under `parent`, which is empty when the anchor has no parent.
            const TileId tabs = insert_container(tree.tiles, Container{Tabs{{*anchor, pane}, *anchor}});
            make_visible(tree, {tabs});
            put_in_place(tree, parent, *anchor, tabs);
        }
    } else {
        const TileId tabs = insert_tab_tile(tree.tiles, {pane});
        make_visible(tree, {tabs});
        if (!tree.root) {
            tree.root = tabs;
        } else {
            const TileId split = insert_split_tile(tree.tiles, LinearDir::Horizontal, tabs, *tree.root, kFirstLevelShare);
            make_visible(tree, {split});
            tree.root = split;
        }
    }
    make_visible(tree, {pane});
    (void)make_active(tree, pane);
    adopt_viewport(*viewport);
    level_viewports_.insert_or_assign(level, std::move(viewport));
    last_active_level = level;
    update_level_filters();
}

// A level without a pane changes nothing. The result is also empty when the pane exists but no
// viewport is held for it.
std::optional<std::uint64_t> DockViewCtl::close_level_tab(Tree& tree, const LevelKey& level, Context* ctx) {
    const auto pane = find_level_pane(tree.tiles, level);
    if (!pane) return std::nullopt;
    std::optional<std::uint64_t> released;
    if (const auto found = level_viewports_.find(level); found != level_viewports_.end()) {
        {
            plan::viewport::LevelViewport& viewport = *found->second;
            // Leaving the mode and reading the messenger id both need the living viewport, so they
            // come before the erase that destroys it.
            if (ctx != nullptr) viewport.exit_ui_mode(*ctx);
            released = viewport.messenger_id();
        }
        level_viewports_.erase(found);
    }
    remove_recursively(tree, *pane);
    if (last_active_level == level) {
        // Searched after the removal, so the closed pane cannot be found again; with no other
        // level shown the memory is cleared.
        const auto shown = active_level_tile(tree);
        last_active_level = shown ? std::optional(shown->second) : std::nullopt;
    }
    update_level_filters();
    OVX_TRACE("Removed level pane {} with level_key {}", *pane, level);
    return released;
}

std::optional<std::pair<TileId, LevelKey>> DockViewCtl::active_level_tile(const Tree& tree) {
    for (const TileId id : shown_tiles(tree)) {
        const Pane* pane = pane_of(tree.tiles, id);
        if (const auto* network = pane ? pane->get_if<Pane::PathNetwork>() : nullptr) {
            return std::pair{id, network->level};
        }
    }
    return std::nullopt;
}

plan::viewport::LevelViewport* DockViewCtl::level_viewport_for_level_key(const LevelKey& level) const {
    const auto found = level_viewports_.find(level);
    return found == level_viewports_.end() ? nullptr : found->second.get();
}

void DockViewCtl::adopt_viewport(plan::viewport::LevelViewport& shown) {
    // Every viewport of the dock copies into and pastes from the dock's one plan clipboard.
    shown.set_plan_clipboard(clipboard_);
}

bool DockViewCtl::clipboard_has_ovx() const { return !clipboard_->is_empty(); }

bool DockViewCtl::replace_child_tile(Tree& tree, TileId parent, TileId old, TileId replacement) {
    // The `dock::` qualifier is needed: the bare name would find this member and call itself
    // without end.
    return dock::replace_child_tile(tree, parent, old, replacement);
}

const SimplificationOptions& DockViewCtl::dock_simplification_options() {
    // Built once, on the first call, and shared by reference between restoring a tree and opening
    // a tab. With joining off, a split nested in another split of the same direction stays a
    // container of its own.
    static const SimplificationOptions kOptions{
        .prune_empty_tabs = true,
        .prune_empty_containers = true,
        .prune_single_child_tabs = true,
        .prune_single_child_containers = true,
        .all_panes_must_have_tabs = true,
        .join_nested_linear_containers = false,
    };
    return kOptions;
}

// Reads the levels from the viewport map, not the tree, so callers change the map first. Opening A
// and then B passes {A}, then {A, B}; closing both ends with `nullopt` instead of an empty list.
void DockViewCtl::update_level_filters() {
    std::vector<LevelKey> levels;
    for (const auto& [level, viewport] : level_viewports_) levels.push_back(level);
    const auto filter = levels.empty() ? std::nullopt : std::optional(levels);
    message_schedule_->set_level_filter(filter);
    sign_boq_->set_level_filter(filter);
}

}  // namespace lib_gui::dock
