/*
 * Writes a tile tree as JSON text and reads it back. Tiles and containers are objects with a
 * single key that names their kind, and so is a level plan's pane; the other panes are plain
 * strings. The writing functions follow the tree down through tiles, containers and panes, and the
 * reading functions mirror them, each handing the first error up to its caller. Reading checks the
 * form of each value as it goes, but leaves the links between tiles to `check_tree`, which runs
 * once the whole tree is there. A change to the format has to be made on both sides.
 */
#include "lib_gui/dock/tree_json.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "lib_utils/json/parse.hpp"
#include "lib_utils/json/value.hpp"
#include "lib_utils/json/writer.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::dock {
namespace {

using lib_utils::json::Value;
using lib_utils::json::Writer;

// --- Writing ----------------------------------------------------------------------------

void stored_write_size(Writer& w, std::string_view key, float size) {
    // JSON has no number for infinity, the size of a tree not yet laid out, so it is written as
    // null and `stored_read_size` turns null back into infinity.
    w.key(key);
    if (std::isfinite(size)) w.number(size);
    else w.null();
}

// Keeps the order given, which for a container's children is their order on screen.
void stored_write_ids(Writer& w, const std::vector<TileId>& ids) {
    w.begin_array();
    for (const TileId id : ids) w.integer(id);
    w.end_array();
}

// Only a level plan carries data, so only it needs an object; the other kinds are written as their
// bare name.
void stored_write_pane(Writer& w, const Pane& pane) {
    if (const auto* level = pane.get_if<Pane::PathNetwork>()) {
        w.begin_object();
        w.member("PathNetwork", level->level);
        w.end_object();
        return;
    }
    // Indexes the names by the variant's tag, so `kPaneKindNames` must list them in the order of
    // the alternatives in `Pane::kind`.
    w.string(kPaneKindNames[pane.kind.index()]);
}

void stored_write_container(Writer& w, const Container& container) {
    w.begin_object();
    std::visit(lib_utils::overloaded{
                   [&](const Tabs& tabs) {
                       w.key("Tabs");
                       w.begin_object();
                       w.key("children");
                       stored_write_ids(w, tabs.children);
                       w.key("active");
                       // The key is written even with nothing active, because the reader treats a
                       // missing `active` as an error and null as none.
                       if (tabs.active) w.integer(*tabs.active);
                       else w.null();
                       w.end_object();
                   },
                   [&](const Linear& linear) {
                       w.key("Linear");
                       w.begin_object();
                       w.key("children");
                       stored_write_ids(w, linear.children);
                       w.member("dir", linear.dir == LinearDir::Horizontal ? "Horizontal" : "Vertical");
                       w.key("shares");
                       w.begin_object();
                       // The shares sit two levels deep, as in {"shares":{"shares":{"2":0.5}}},
                       // and the reader asks for both levels.
                       w.key("shares");
                       w.begin_object();
                       // Only shares that are set are written. A child without one is read back
                       // without one and goes on counting as 1.
                       for (const auto& [id, share] : linear.shares) {
                           // JSON object keys are strings, so ids used as keys are written as
                           // decimal text and read back by `stored_read_id_key`; ids used as
                           // values are plain integers.
                           w.key(std::to_string(id));
                           w.number(share);
                       }
                       w.end_object();
                       w.end_object();
                       w.end_object();
                   },
                   [&](const Grid& grid) {
                       w.key("Grid");
                       w.begin_object();
                       w.key("children");
                       w.begin_array();
                       for (const auto& cell : grid.children) {
                           // An empty cell keeps its place as null; leaving it out would move the
                           // later cells forward.
                           if (cell) w.integer(*cell);
                           else w.null();
                       }
                       w.end_array();
                       w.key("layout");
                       // The column count is either the string "Auto" or an object such as
                       // {"Columns":3}.
                       if (grid.columns) {
                           w.begin_object();
                           w.member("Columns", *grid.columns);
                           w.end_object();
                       } else {
                           w.string("Auto");
                       }
                       w.member("col_shares", grid.col_shares);
                       w.member("row_shares", grid.row_shares);
                       w.end_object();
                   },
               },
               container.kind);
    w.end_object();
}

// --- Reading ----------------------------------------------------------------------------

lib_utils::Result<const Value*> stored_member(const Value& object, std::string_view key) {
    // Fails when the key is absent but not when its value is null, so each reader decides for
    // itself what null means. The pointer leads into the parsed document and must not outlive it.
    if (!object.is_object()) return lib_utils::fail("expected an object holding `{}`", key);
    const Value* found = object.find(key);
    if (found == nullptr) return lib_utils::fail("missing field `{}`", key);
    return found;
}

lib_utils::Result<std::uint64_t> stored_read_id(const Value& v) {
    // Only the unsigned integer kind passes; a string, a null or a negative number is refused.
    if (v.kind() != lib_utils::json::Kind::UInt) return lib_utils::fail("expected a tile id");
    return v.as_uint();
}

lib_utils::Result<TileId> stored_read_id_key(std::string_view key) {
    TileId id = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), id);
    // The whole key must be the number. "12x" stops early and is refused, as are an empty key,
    // "-1" and a value too large for 64 bits. Leading zeros pass, so "7" and "07" give the same
    // id.
    if (error != std::errc{} || end != key.data() + key.size()) return lib_utils::fail("expected a tile id, found {}", key);
    return id;
}

// Null means none and is a valid result; any other value must be a tile id. Used for the root, the
// active tab and grid cells.
lib_utils::Result<std::optional<TileId>> stored_read_optional_id(const Value& v) {
    if (v.is_null()) return std::optional<TileId>();
    auto id = stored_read_id(v);
    if (!id) return std::unexpected(id.error());
    return std::optional<TileId>(*id);
}

// One bad element fails the whole list. Repeated ids are let through here; among a container's
// children, `check_tree` refuses them later.
lib_utils::Result<std::vector<TileId>> stored_read_ids(const Value& v) {
    if (!v.is_array()) return lib_utils::fail("expected an array of tile ids");
    std::vector<TileId> ids;
    for (const Value& element : v.elements()) {
        auto id = stored_read_id(element);
        if (!id) return std::unexpected(id.error());
        ids.push_back(*id);
    }
    return ids;
}

// Stored as a double and narrowed to the float the tree uses. Null is an error here; only
// `stored_read_size` gives it a meaning.
lib_utils::Result<float> stored_read_share(const Value& v) {
    if (!v.is_number()) return lib_utils::fail("expected a number");
    return static_cast<float>(v.as_double());
}

lib_utils::Result<std::vector<float>> stored_read_shares(const Value& v) {
    if (!v.is_array()) return lib_utils::fail("expected an array of numbers");
    std::vector<float> shares;
    for (const Value& element : v.elements()) {
        auto share = stored_read_share(element);
        if (!share) return std::unexpected(share.error());
        shares.push_back(*share);
    }
    return shares;
}

// The counterpart of `stored_write_size`: null stands for infinity, anything else must be a
// number.
lib_utils::Result<float> stored_read_size(const Value& v) {
    if (v.is_null()) return std::numeric_limits<float>::infinity();
    return stored_read_share(v);
}

// The names in the message are spelled out by hand, so a new pane kind has to be added here as
// well as to `kPaneKindNames` and `stored_payload_free_pane`.
lib_utils::Status stored_unknown_pane_kind(std::string_view name) {
    return lib_utils::fail(
        "unknown variant `{}`, expected one of `PathNetwork`, `MessageSchedule`, `DestinationDictionary`, "
        "`DestinationPlannerView`, `SignBoq`, `SignEditorVC`",
        name);
}

// Builds a pane from its name alone. `PathNetwork` is a known name but needs its level, so it gets
// an error of its own instead of the one for unknown names.
lib_utils::Result<Pane> stored_payload_free_pane(std::string_view name) {
    if (name == "MessageSchedule") return Pane{Pane::MessageSchedule{}};
    if (name == "DestinationDictionary") return Pane{Pane::DestinationDictionary{}};
    if (name == "DestinationPlannerView") return Pane{Pane::DestinationPlannerView{}};
    if (name == "SignBoq") return Pane{Pane::SignBoq{}};
    if (name == "SignEditorVC") return Pane{Pane::SignEditorVC{}};
    if (name == "PathNetwork") return lib_utils::fail("invalid type: unit variant, expected newtype variant");
    // Only the error is taken from the status, as the two result types differ in their value.
    return std::unexpected(stored_unknown_pane_kind(name).error());
}

// Accepts a bare name, a `PathNetwork` object with its level, or another kind's name as the single
// key with null as its value, so "SignBoq" and {"SignBoq":null} give the same pane.
lib_utils::Result<Pane> stored_read_pane(const Value& v) {
    if (v.is_string()) return stored_payload_free_pane(v.as_string());
    if (!v.is_object() || v.members().size() != 1) return lib_utils::fail("expected a pane kind");
    const auto& only = v.members().front();
    if (only.key == "PathNetwork") {
        lib_model::LevelKey level;
        // The level's own reader fills it in; on failure only its message is passed on.
        if (auto read = from_json(only.value, level); !read) return lib_utils::fail("{}", read.error().message);
        return Pane{Pane::PathNetwork{level}};
    }
    if (!only.value.is_null()) {
        // The name is checked before the payload is refused, so an unknown kind is reported as
        // unknown even when it carries data.
        if (auto known = stored_payload_free_pane(only.key.view()); !known) return known;
        return lib_utils::fail("invalid type: newtype variant, expected unit variant");
    }
    return stored_payload_free_pane(only.key.view());
}

// The single key picks the kind, and its value holds the fields. That value need not be an object
// at this point: `stored_member` checks it when the first field is asked for.
lib_utils::Result<Container> stored_read_container(const Value& v) {
    if (!v.is_object() || v.members().size() != 1) return lib_utils::fail("expected a container kind");
    const auto& only = v.members().front();
    const Value& body = only.value;
    if (only.key == "Tabs") {
        Tabs tabs;
        auto children = stored_member(body, "children");
        if (!children) return std::unexpected(children.error());
        auto ids = stored_read_ids(**children);
        if (!ids) return std::unexpected(ids.error());
        tabs.children = std::move(*ids);
        auto active = stored_member(body, "active");
        if (!active) return std::unexpected(active.error());
        auto active_id = stored_read_optional_id(**active);
        if (!active_id) return std::unexpected(active_id.error());
        // Taken as read. Whether the active tile exists can only be told once every tile is in the
        // store, so `check_tree` tests it.
        tabs.active = *active_id;
        return Container{std::move(tabs)};
    }
    if (only.key == "Linear") {
        Linear linear;
        auto children = stored_member(body, "children");
        if (!children) return std::unexpected(children.error());
        auto ids = stored_read_ids(**children);
        if (!ids) return std::unexpected(ids.error());
        linear.children = std::move(*ids);
        auto dir = stored_member(body, "dir");
        if (!dir) return std::unexpected(dir.error());
        // The type is tested before `as_string` is used, so a number or null here gives an error
        // message.
        if (!(*dir)->is_string()) return lib_utils::fail("expected a direction");
        if ((*dir)->as_string() == "Horizontal") linear.dir = LinearDir::Horizontal;
        else if ((*dir)->as_string() == "Vertical") linear.dir = LinearDir::Vertical;
        else return lib_utils::fail("unknown variant `{}`, expected `Horizontal` or `Vertical`", (*dir)->as_string());
        auto shares = stored_member(body, "shares");
        if (!shares) return std::unexpected(shares.error());
        // The second of the two nested `shares` levels that the writer produces.
        auto inner = stored_member(**shares, "shares");
        if (!inner) return std::unexpected(inner.error());
        if (!(*inner)->is_object()) return lib_utils::fail("expected a map of shares");
        for (const auto& entry : (*inner)->members()) {
            auto id = stored_read_id_key(entry.key.view());
            if (!id) return std::unexpected(id.error());
            auto share = stored_read_share(entry.value);
            if (!share) return std::unexpected(share.error());
            // Keys that come out as the same id, such as "2" and "02", end as one share with the
            // later value. The ids are not compared with the children.
            linear.shares[*id] = *share;
        }
        return Container{std::move(linear)};
    }
    if (only.key == "Grid") {
        Grid grid;
        auto children = stored_member(body, "children");
        if (!children) return std::unexpected(children.error());
        if (!(*children)->is_array()) return lib_utils::fail("expected an array of cells");
        // Cells are read one by one rather than with `stored_read_ids`, which would refuse the
        // nulls that stand for empty cells.
        for (const Value& cell : (*children)->elements()) {
            auto id = stored_read_optional_id(cell);
            if (!id) return std::unexpected(id.error());
            grid.children.push_back(*id);
        }
        auto layout = stored_member(body, "layout");
        if (!layout) return std::unexpected(layout.error());
        // Any other string falls through to the lookup of `Columns` and fails there, since a
        // string is not an object.
        if ((*layout)->is_string() && (*layout)->as_string() == "Auto") {
            grid.columns.reset();
        } else {
            auto columns = stored_member(**layout, "Columns");
            if (!columns) return std::unexpected(columns.error());
            if ((*columns)->kind() != lib_utils::json::Kind::UInt) return lib_utils::fail("expected a column count");
            grid.columns = (*columns)->as_uint();
        }
        // Both lists are read the same way. Each pair joins a field's name with a pointer to its
        // place in the grid, so the results land there directly.
        for (const auto& [key, out] : {std::pair{"col_shares", &grid.col_shares}, std::pair{"row_shares", &grid.row_shares}}) {
            auto shares = stored_member(body, key);
            if (!shares) return std::unexpected(shares.error());
            auto values = stored_read_shares(**shares);
            if (!values) return std::unexpected(values.error());
            *out = std::move(*values);
        }
        return Container{std::move(grid)};
    }
    return lib_utils::fail("unknown variant `{}`, expected one of `Tabs`, `Linear`, `Grid`", only.key.view());
}

// The outer key says whether the tile is a pane or a container, and the value below it names the
// exact kind, as in {"Pane":"SignBoq"}.
lib_utils::Result<Tile> stored_read_tile(const Value& v) {
    if (!v.is_object() || v.members().size() != 1) return lib_utils::fail("expected a tile");
    const auto& only = v.members().front();
    if (only.key == "Pane") {
        auto pane = stored_read_pane(only.value);
        if (!pane) return std::unexpected(pane.error());
        return Tile{std::move(*pane)};
    }
    if (only.key == "Container") {
        auto container = stored_read_container(only.value);
        if (!container) return std::unexpected(container.error());
        return Tile{std::move(*container)};
    }
    return lib_utils::fail("unknown variant `{}`, expected `Pane` or `Container`", only.key.view());
}

lib_utils::Result<Tiles> stored_read_tiles(const Value& v) {
    Tiles tiles;
    auto next = stored_member(v, "next_tile_id");
    if (!next) return std::unexpected(next.error());
    auto next_id = stored_read_id(**next);
    if (!next_id) return std::unexpected(next_id.error());
    // A starting value only: the loop below raises it past the stored ids. A counter of 3 beside a
    // stored tile 9 ends as 10.
    tiles.next_tile_id = *next_id;
    auto store = stored_member(v, "tiles");
    if (!store) return std::unexpected(store.error());
    if (!(*store)->is_object()) return lib_utils::fail("expected a map of tiles");
    for (const auto& entry : (*store)->members()) {
        auto id = stored_read_id_key(entry.key.view());
        if (!id) return std::unexpected(id.error());
        auto tile = stored_read_tile(entry.value);
        if (!tile) return std::unexpected(tile.error());
        // The id is compared as a number, so "7" and "07" clash here although their keys differ as
        // text.
        if (!tiles.tiles.emplace(*id, std::move(*tile)).second) return lib_utils::fail("duplicate tile {}", *id);
        // A new tile never takes the id of a stored one.
        tiles.next_tile_id = std::max(tiles.next_tile_id, *id + 1);
    }
    auto invisible = stored_member(v, "invisible");
    if (!invisible) return std::unexpected(invisible.error());
    auto ids = stored_read_ids(**invisible);
    if (!ids) return std::unexpected(ids.error());
    // The set drops repeated ids. An id here may name no tile: `check_tree` does not look at this
    // set, and `drop_unreachable_tiles` clears such ids.
    tiles.invisible.insert(ids->begin(), ids->end());
    return tiles;
}

}  // namespace

lib_utils::Result<std::string> tree_to_json_text(const Tree& tree) {
    Writer w;
    w.begin_object();
    w.member("id", tree.id);
    w.key("root");
    if (tree.root) w.integer(*tree.root);
    else w.null();
    w.key("tiles");
    w.begin_object();
    w.member("next_tile_id", tree.tiles.next_tile_id);
    w.key("tiles");
    w.begin_object();
    // The store is ordered by id, so equal trees give their tiles in the same order however they
    // were built.
    for (const auto& [id, tile] : tree.tiles.tiles) {
        w.key(std::to_string(id));
        w.begin_object();
        if (const Pane* pane = tile.get_if<Pane>()) {
            w.key("Pane");
            stored_write_pane(w, *pane);
        } else {
            w.key("Container");
            // A tile holds either a pane or a container, so once the pane is ruled out the pointer
            // cannot be null.
            stored_write_container(w, *tile.get_if<Container>());
        }
        w.end_object();
    }
    w.end_object();
    w.key("invisible");
    // Copied into a vector because `stored_write_ids` takes one; the ids come out in ascending
    // order.
    stored_write_ids(w, std::vector<TileId>(tree.tiles.invisible.begin(), tree.tiles.invisible.end()));
    w.end_object();
    stored_write_size(w, "height", tree.height);
    stored_write_size(w, "width", tree.width);
    w.end_object();
    return std::move(w).finish();
}

// Reads the fields in a fixed order and returns the first error. The tree is returned only when
// the text parses, each field has the right form and `check_tree` accepts the result.
lib_utils::Result<Tree> tree_from_json_text(std::string_view text) {
    auto parsed = lib_utils::json::parse(text);
    if (!parsed) return lib_utils::fail("{}", parsed.error().text());
    // The member pointers taken below lead into `parsed`, which therefore has to live until the
    // end of the function.
    const Value& v = *parsed;
    Tree tree;
    auto id = stored_member(v, "id");
    if (!id) return std::unexpected(id.error());
    auto tree_id = stored_read_id(**id);
    if (!tree_id) return std::unexpected(tree_id.error());
    tree.id = *tree_id;
    auto root = stored_member(v, "root");
    if (!root) return std::unexpected(root.error());
    auto root_id = stored_read_optional_id(**root);
    if (!root_id) return std::unexpected(root_id.error());
    tree.root = *root_id;
    auto tiles = stored_member(v, "tiles");
    if (!tiles) return std::unexpected(tiles.error());
    auto read = stored_read_tiles(**tiles);
    if (!read) return std::unexpected(read.error());
    tree.tiles = std::move(*read);
    // Both sizes must be present, with null for infinity. The pointers write straight into the
    // tree.
    for (const auto& [key, out] : {std::pair{"height", &tree.height}, std::pair{"width", &tree.width}}) {
        auto size = stored_member(v, key);
        if (!size) return std::unexpected(size.error());
        auto value = stored_read_size(**size);
        if (!value) return std::unexpected(value.error());
        *out = *value;
    }
    // Has to wait until everything is read, because a container may name a tile that stands later
    // in the text, and the root is read before the tiles.
    if (auto checked = check_tree(tree); !checked) return std::unexpected(checked.error());
    return tree;
}

}  // namespace lib_gui::dock
