/*
 * Copies back into the ImGui draw list what each item put there in an earlier frame, and records
 * what is drawn anew. `begin_frame` settles which entries survive; then, item by item, the pass
 * asks `replay`, and on false draws between `begin_item` and `end_item`, with `note_text` called
 * for the texts in between. The items share three flat stores (vertices, indices, texts) in which
 * an `Entry` holds its ranges as offsets, so entries can change places without any geometry
 * moving. Ranges of forgotten entries stay behind until `end_frame` compacts the stores.
 */
#include "lib_gui/plan/painter/plan_layer_cache.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

namespace lib_gui::plan::painter {
namespace {

bool same(const ImVec2& a, const ImVec2& b) { return a.x == b.x && a.y == b.y; }
bool same(const ImVec4& a, const ImVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// The draw list's state that shapes are tessellated and clipped under.
struct ListState {
    // Compared by address, which stays the same when the data behind it changes; that is why
    // `circle_error`, `white` and `lines` are read out and compared on their own.
    const ImDrawListSharedData* data = nullptr;
    ImVec4 clip{};
    ImTextureID texture{};
    ImDrawListFlags flags = 0;
    float fringe = 0.0f;
    float circle_error = 0.0f;
    ImVec2 white{};
    const ImVec4* lines = nullptr;

    bool operator==(const ListState& o) const {
        return data == o.data && same(clip, o.clip) && texture == o.texture && flags == o.flags &&
               fringe == o.fringe && circle_error == o.circle_error && same(white, o.white) && lines == o.lines;
    }
};

ListState state_of(const ImDrawList& list) {
    ListState state;
    state.data = list._Data;
    state.clip = list._CmdHeader.ClipRect;
    state.texture = list._CmdHeader.TextureId;
    state.flags = list.Flags;
    state.fringe = list._FringeScale;
    if (list._Data != nullptr) {
        state.circle_error = list._Data->CircleSegmentMaxError;
        state.white = list._Data->TexUvWhitePixel;
        state.lines = list._Data->TexUvLines;
    }
    return state;
}

// A text among an item's vertices: where its vertices begin (from the item's first),
// how many, and the origin it was drawn from.
struct TextRun {
    std::uint32_t vertex = 0;
    std::uint32_t count = 0;
    lib_geometry::Pos2 origin;
};

struct Bounds {
    lib_geometry::Pos2 min;
    lib_geometry::Pos2 max;
};

// One item's slot in a layer. The offsets and counts mean something only while `kept` is true.
// They describe the item as it was last drawn, and a moved replay does not update them.
struct Entry {
    PlanItemKey key;
    std::uint32_t vertex = 0;
    std::uint32_t vertex_count = 0;
    std::uint32_t index = 0;
    std::uint32_t index_count = 0;
    std::uint32_t text = 0;
    std::uint32_t text_count = 0;
    Bounds bounds;  // of its vertices and its texts at their whole size
    lib_geometry::Pos2 anchor;
    lib_geometry::Pos2 origin;  // the model's origin on the screen when it was drawn
    bool kept = false;
    bool movable = false;  // drawn whole: no text of it left out
};

// The clip rectangle holds left, top, right and bottom in x, y, z, w. The comparisons are strict,
// so a box that only touches an edge still counts as inside.
bool outside(const Bounds& b, const ImVec4& clip) {
    return b.max.x < clip.x || b.max.y < clip.y || b.min.x > clip.z || b.min.y > clip.w;
}

Bounds shifted(const Bounds& b, lib_geometry::Vec2 d) { return {b.min + d, b.max + d}; }

// How far two keys' positions may drift apart under one move: the rounding of a
// position on the screen, far below what a change of shape would show (for positions
// up to 1,024 points from the screen's origin; it grows with the rounding further out).
constexpr float kMoveTolerance = 1.0e-3f;

// False when a difference is not a number, as the comparison then fails; `move_between` counts on
// this for `key.b`, whose offset it does not check itself.
bool near(lib_geometry::Vec2 d, lib_geometry::Vec2 e, float tolerance) {
    return std::abs(d.x - e.x) <= tolerance && std::abs(d.y - e.y) <= tolerance;
}

// The offset `key` moved from `kept` by, when it is the kept item moved by the view's
// `pan` since it was kept.
std::optional<lib_geometry::Vec2> move_between(const PlanItemKey& kept, const PlanItemKey& key, lib_geometry::Vec2 pan) {
    if (key.angle != kept.angle || key.flags != kept.flags) return std::nullopt;
    const lib_geometry::Vec2 d = key.a - kept.a;
    const lib_geometry::Vec2 e = key.b - kept.b;
    if (!std::isfinite(d.x) || !std::isfinite(d.y)) return std::nullopt;
    // The tolerance follows the largest coordinate, as the spacing of floats grows with it: up to
    // 1,024 points it stays at 0.001, at 4,096 it is 4 × 0.001 = 0.004.
    const float far = std::max({std::abs(key.a.x), std::abs(key.a.y), std::abs(key.b.x), std::abs(key.b.y)});
    const float tolerance = kMoveTolerance * std::max(1.0f, far / 1024.0f);
    // Two conditions: both positions moved alike (a segment that got longer fails here), and that
    // offset is the view's own (an item shifted in the model while the view stood still fails
    // here).
    if (!near(d, e, tolerance) || !near(d, pan, tolerance)) return std::nullopt;
    return d;
}

// The room of replaced items given back once the store is this much larger than what
// it keeps (in vertices).
constexpr std::size_t kSpareVertices = 1u << 18;

}  // namespace

// Slots, stores and the notes on the item being drawn. Two rules hold between calls: a kept
// entry's ranges lie inside the stores, and `kept_vertices` is the sum of `vertex_count` over the
// kept entries.
struct PlanLayerCache::Impl {
    ImDrawList* list = nullptr;
    std::optional<PlanLayerFrame> frame;
    ListState state;
    lib_geometry::Pos2 origin;  // this frame's
    std::array<std::vector<Entry>, 3> entries;
    // The sources the entries stand for, one by one, and their generation.
    std::array<std::vector<PlanItemSource>, 3> sources;
    // Empty until the first frame, so a layer's first generation, even 0, goes through `rekey`.
    std::array<std::optional<std::uint64_t>, 3> generations;
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;  // each relative to its item's first vertex
    std::vector<TextRun> texts;
    std::size_t kept_vertices = 0;

    // The item being drawn afresh.
    int vertex_start = 0;
    int index_start = 0;
    int commands = 0;
    unsigned int first_index = 0;
    ImDrawCmdHeader header{};
    bool in_item = false;
    bool item_texts_complete = true;
    bool item_texts_whole = true;
    std::vector<TextRun> item_texts;
    std::vector<Bounds> item_text_bounds;  // by text

    // Null for a place beyond the layer's sources; `replay` then gives false and `end_item` keeps
    // nothing, so such an item is drawn afresh each time.
    Entry* entry(PlanLayer layer, std::size_t index) {
        auto& list_of_layer = entries[static_cast<std::size_t>(layer)];
        return index < list_of_layer.size() ? &list_of_layer[index] : nullptr;
    }
    void forget(Entry& e) {
        if (e.kept) kept_vertices -= e.vertex_count;
        e.kept = false;
    }
    // The layer's entries moved to the places of `next`: a kept item goes where the same
    // id is listed with the same hash, any other is forgotten.
    void rekey(std::size_t layer, const std::vector<PlanItemSource>& next) {
        auto& kept = entries[layer];
        auto& listed = sources[layer];
        // Built apart from `kept`, because a reordering could otherwise overwrite slots still to
        // be read. For [A, B, C] becoming [A, C]: A is found at its own place, C differs from B at
        // place 1 and is fetched from place 2 through the map, and B is forgotten at the end.
        std::vector<Entry> moved(next.size());
        // Where each kept item was, made only when the two lists part.
        std::optional<std::unordered_map<lib_utils::Uuid, std::size_t>> where;
        for (std::size_t i = 0; i < next.size(); ++i) {
            if (next[i].id.is_nil()) continue;
            std::size_t from = i;
            if (i >= listed.size() || listed[i].id != next[i].id) {
                if (!where) {
                    where.emplace();
                    for (std::size_t j = 0; j < kept.size() && j < listed.size(); ++j) {
                        if (kept[j].kept && !listed[j].id.is_nil()) where->emplace(listed[j].id, j);
                    }
                }
                const auto found = where->find(next[i].id);
                if (found == where->end()) continue;
                from = found->second;
            }
            if (from >= kept.size() || from >= listed.size()) continue;
            Entry& e = kept[from];
            // Rejects a changed item, and also a second listing of an id whose entry was already
            // taken: carried twice, its vertices would later be subtracted twice from a count that
            // holds them once.
            if (!e.kept || listed[from].hash != next[i].hash) continue;
            moved[i] = e;
            e.kept = false;  // carried over, its vertices still counted
        }
        for (Entry& e : kept) forget(e);
        kept = std::move(moved);
        listed = next;
    }
};

PlanLayerCache::PlanLayerCache() : impl_(std::make_unique<Impl>()) {}
PlanLayerCache::~PlanLayerCache() = default;

// Leaves `sources` and `generations` as they are: with the entries empty nothing can be carried
// over, and under an unchanged generation `begin_frame` only fills the lists up with blank slots.
void PlanLayerCache::clear() {
    Impl& impl = *impl_;
    for (auto& list : impl.entries) list.clear();
    impl.vertices.clear();
    impl.indices.clear();
    impl.texts.clear();
    impl.kept_vertices = 0;
    impl.frame.reset();
}

void PlanLayerCache::begin_frame(ImDrawList* list, const PlanLayerFrame& frame,
                                 const std::array<PlanLayerSources, 3>& sources, lib_geometry::Pos2 origin) {
    Impl& impl = *impl_;
    const ListState state = state_of(*list);
    // Has to come before the layers are matched up, else entries made under the old state would be
    // carried into the new frame.
    if (!impl.frame || !(*impl.frame == frame) || !(impl.state == state)) clear();
    impl.list = list;
    impl.frame = frame;
    impl.state = state;
    impl.origin = origin;
    for (std::size_t layer = 0; layer < sources.size(); ++layer) {
        const PlanLayerSources& now = sources[layer];
        if (impl.generations[layer] != now.generation) {
            impl.rekey(layer, now.items);
            impl.generations[layer] = now.generation;
            continue;
        }
        auto& entries = impl.entries[layer];
        // Entries cut off by the resize are forgotten first, or their vertices would stay in
        // `kept_vertices`.
        for (std::size_t i = now.items.size(); i < entries.size(); ++i) impl.forget(entries[i]);
        entries.resize(now.items.size());
    }
    replayed_ = 0;
    moved_ = 0;
    culled_ = 0;
    drawn_ = 0;
}

bool PlanLayerCache::replay(PlanLayer layer, std::size_t index, const PlanItemKey& key, lib_geometry::Pos2* anchor) {
    Impl& impl = *impl_;
    const Entry* e = impl.entry(layer, index);
    if (e == nullptr || !e->kept) return false;
    lib_geometry::Vec2 d{0.0f, 0.0f};
    const bool exact = e->key == key;
    if (!exact) {
        // The pan is measured from the frame the item was drawn in, not from the last one, so
        // rounding does not pile up over a long drag.
        const auto move = move_between(e->key, key, impl.origin - e->origin);
        if (!move) return false;
        d = *move;
        const Bounds now = shifted(e->bounds, d);
        // Tested before `movable`: an item with a text left out can't be shifted, but its bounds
        // count that text at its whole size, so leaving the item out altogether is still right.
        if (outside(now, impl.state.clip)) {
            if (anchor != nullptr) *anchor = e->anchor + d;
            ++replayed_;
            ++moved_;
            ++culled_;
            return true;
        }
        if (!e->movable) return false;
    }
    if (e->vertex_count > 0) {
        ImDrawList& list = *impl.list;
        // `PrimReserve` may start a new vertex block, which sets `_VtxCurrentIdx` back to 0, and
        // may reallocate the buffers, so the first index and the write pointers are read only
        // after it.
        list.PrimReserve(static_cast<int>(e->index_count), static_cast<int>(e->vertex_count));
        const unsigned int first = list._VtxCurrentIdx;
        ImDrawVert* to = list._VtxWritePtr;
        const ImDrawVert* kept = impl.vertices.data() + e->vertex;
        if (exact) {
            std::memcpy(to, kept, e->vertex_count * sizeof(ImDrawVert));
        } else {
            for (std::uint32_t i = 0; i < e->vertex_count; ++i) {
                to[i].pos.x = kept[i].pos.x + d.x;
                to[i].pos.y = kept[i].pos.y + d.y;
                to[i].uv = kept[i].uv;
                to[i].col = kept[i].col;
            }
            // A text's vertices move by the whole points its floored origin moves.
            for (std::uint32_t t = e->text; t < e->text + e->text_count; ++t) {
                const TextRun& run = impl.texts[t];
                const float tx = std::floor(run.origin.x + d.x) - std::floor(run.origin.x);
                const float ty = std::floor(run.origin.y + d.y) - std::floor(run.origin.y);
                const ImDrawVert* from = impl.vertices.data() + e->vertex + run.vertex;
                for (std::uint32_t i = 0; i < run.count; ++i) {
                    to[run.vertex + i].pos.x = from[i].pos.x + tx;
                    to[run.vertex + i].pos.y = from[i].pos.y + ty;
                }
            }
        }
        const ImDrawIdx* from = impl.indices.data() + e->index;
        for (std::uint32_t i = 0; i < e->index_count; ++i) {
            list._IdxWritePtr[i] = static_cast<ImDrawIdx>(first + from[i]);
        }
        // `PrimReserve` only makes room; whoever fills it moves the write pointers and the vertex
        // count, on which the next primitive relies.
        list._VtxWritePtr += e->vertex_count;
        list._IdxWritePtr += e->index_count;
        list._VtxCurrentIdx += e->vertex_count;
    }
    if (anchor != nullptr) *anchor = e->anchor + d;
    ++replayed_;
    if (!exact) ++moved_;
    return true;
}

void PlanLayerCache::begin_item() {
    Impl& impl = *impl_;
    const ImDrawList& list = *impl.list;
    impl.vertex_start = list.VtxBuffer.Size;
    impl.index_start = list.IdxBuffer.Size;
    impl.commands = list.CmdBuffer.Size;
    impl.first_index = list._VtxCurrentIdx;
    impl.header = list._CmdHeader;
    impl.in_item = true;
    impl.item_texts_complete = true;
    impl.item_texts_whole = true;
    impl.item_texts.clear();
    impl.item_text_bounds.clear();
}

void PlanLayerCache::note_text(lib_geometry::Pos2 origin, lib_geometry::Vec2 size, int first, int end, bool whole) {
    Impl& impl = *impl_;
    if (!impl.in_item) return;
    if (!whole) impl.item_texts_whole = false;
    if (first < impl.vertex_start || end < first) {
        impl.item_texts_complete = false;
        return;
    }
    impl.item_texts.push_back(TextRun{static_cast<std::uint32_t>(first - impl.vertex_start),
                                      static_cast<std::uint32_t>(end - first), origin});
    // Around where the toolkit puts it (its origin floored, glyphs that overhang).
    const lib_geometry::Vec2 pad{2.0f, 2.0f};
    impl.item_text_bounds.push_back(Bounds{origin - pad, origin + size + pad});
}

void PlanLayerCache::end_item(PlanLayer layer, std::size_t index, const PlanItemKey& key, bool keep,
                              lib_geometry::Pos2 anchor) {
    Impl& impl = *impl_;
    ++drawn_;
    impl.in_item = false;
    Entry* e = impl.entry(layer, index);
    if (e == nullptr) return;
    // The old output goes even when the new one can't be kept, so every early return below leaves
    // the slot empty and the item is drawn again next time.
    impl.forget(*e);
    if (!keep) return;
    const ImDrawList& list = *impl.list;
    // The item stayed within the draw command it began in.
    if (list.CmdBuffer.Size != impl.commands || list._CmdHeader.VtxOffset != impl.header.VtxOffset ||
        list._CmdHeader.TextureId != impl.header.TextureId || !same(list._CmdHeader.ClipRect, impl.header.ClipRect)) {
        return;
    }
    const auto vertex_count = static_cast<std::uint32_t>(list.VtxBuffer.Size - impl.vertex_start);
    const auto index_count = static_cast<std::uint32_t>(list.IdxBuffer.Size - impl.index_start);
    if (list._VtxCurrentIdx != impl.first_index + vertex_count) return;
    const ImDrawIdx* drawn = list.IdxBuffer.Data + impl.index_start;
    for (std::uint32_t i = 0; i < index_count; ++i) {
        // The item must refer to its own vertices alone, as those of others need not be there at
        // the next copy. The first comparison also keeps the subtraction from wrapping.
        if (drawn[i] < impl.first_index || drawn[i] - impl.first_index >= vertex_count) return;
    }
    if (!impl.item_texts_complete) return;
    e->key = key;
    e->anchor = anchor;
    e->origin = impl.origin;
    e->vertex = static_cast<std::uint32_t>(impl.vertices.size());
    e->vertex_count = vertex_count;
    e->index = static_cast<std::uint32_t>(impl.indices.size());
    e->index_count = index_count;
    const ImDrawVert* added = list.VtxBuffer.Data + impl.vertex_start;
    Bounds bounds{anchor, anchor};
    if (vertex_count > 0) bounds = Bounds{{added[0].pos.x, added[0].pos.y}, {added[0].pos.x, added[0].pos.y}};
    for (std::uint32_t i = 0; i < vertex_count; ++i) {
        bounds.min.x = std::min(bounds.min.x, added[i].pos.x);
        bounds.min.y = std::min(bounds.min.y, added[i].pos.y);
        bounds.max.x = std::max(bounds.max.x, added[i].pos.x);
        bounds.max.y = std::max(bounds.max.y, added[i].pos.y);
    }
    for (const Bounds& text : impl.item_text_bounds) {
        bounds.min.x = std::min({bounds.min.x, text.min.x, text.max.x});
        bounds.min.y = std::min({bounds.min.y, text.min.y, text.max.y});
        bounds.max.x = std::max({bounds.max.x, text.min.x, text.max.x});
        bounds.max.y = std::max({bounds.max.y, text.min.y, text.max.y});
    }
    e->bounds = bounds;
    e->movable = vertex_count > 0 && impl.item_texts_whole;
    e->text = static_cast<std::uint32_t>(impl.texts.size());
    e->text_count = static_cast<std::uint32_t>(impl.item_texts.size());
    impl.texts.insert(impl.texts.end(), impl.item_texts.begin(), impl.item_texts.end());
    impl.vertices.insert(impl.vertices.end(), added, added + vertex_count);
    // Grown as a vector grows (an exact reserve here would copy the store for every item).
    const std::size_t at = impl.indices.size();
    impl.indices.resize(at + index_count);
    for (std::uint32_t i = 0; i < index_count; ++i) {
        impl.indices[at + i] = static_cast<ImDrawIdx>(drawn[i] - impl.first_index);
    }
    e->kept = true;
    impl.kept_vertices += vertex_count;
}

void PlanLayerCache::end_frame() {
    Impl& impl = *impl_;
    // With 100,000 kept vertices the store is compacted above 2 × 100,000 + 262,144 = 462,144. The
    // limit looks at vertices only; indices and texts are compacted along with them.
    if (impl.vertices.size() <= 2 * impl.kept_vertices + kSpareVertices) return;
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    std::vector<TextRun> texts;
    vertices.reserve(impl.kept_vertices);
    for (auto& list : impl.entries) {
        for (Entry& e : list) {
            if (!e.kept) continue;
            // The new offsets are taken before the inserts but written into the entry after them,
            // as the copying still needs the old ones. The indices are relative to their item and
            // are copied unchanged.
            const auto vertex = static_cast<std::uint32_t>(vertices.size());
            const auto index = static_cast<std::uint32_t>(indices.size());
            vertices.insert(vertices.end(), impl.vertices.begin() + e.vertex,
                            impl.vertices.begin() + e.vertex + e.vertex_count);
            indices.insert(indices.end(), impl.indices.begin() + e.index, impl.indices.begin() + e.index + e.index_count);
            const auto text = static_cast<std::uint32_t>(texts.size());
            texts.insert(texts.end(), impl.texts.begin() + e.text, impl.texts.begin() + e.text + e.text_count);
            e.vertex = vertex;
            e.index = index;
            e.text = text;
        }
    }
    impl.vertices = std::move(vertices);
    impl.indices = std::move(indices);
    impl.texts = std::move(texts);
}

}  // namespace lib_gui::plan::painter
