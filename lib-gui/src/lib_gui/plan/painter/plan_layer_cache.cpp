#include "lib_gui/plan/painter/plan_layer_cache.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace lib_gui::plan::painter {
namespace {

bool same(const ImVec2& a, const ImVec2& b) { return a.x == b.x && a.y == b.y; }
bool same(const ImVec4& a, const ImVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// The draw list's state that shapes are tessellated and clipped under.
struct ListState {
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

struct Entry {
    PlanItemKey key;
    std::uint32_t vertex = 0;
    std::uint32_t vertex_count = 0;
    std::uint32_t index = 0;
    std::uint32_t index_count = 0;
    lib_geometry::Pos2 anchor;
    bool kept = false;
};

// The room of replaced items given back once the store is this much larger than what
// it keeps (in vertices).
constexpr std::size_t kSpareVertices = 1u << 18;

}  // namespace

struct PlanLayerCache::Impl {
    ImDrawList* list = nullptr;
    std::optional<PlanLayerFrame> frame;
    ListState state;
    std::array<std::vector<Entry>, 3> entries;
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;  // each relative to its item's first vertex
    std::size_t kept_vertices = 0;

    // The item being drawn afresh.
    int vertex_start = 0;
    int index_start = 0;
    int commands = 0;
    unsigned int first_index = 0;
    ImDrawCmdHeader header{};

    Entry* entry(PlanLayer layer, std::size_t index) {
        auto& list_of_layer = entries[static_cast<std::size_t>(layer)];
        return index < list_of_layer.size() ? &list_of_layer[index] : nullptr;
    }
    void forget(Entry& e) {
        if (e.kept) kept_vertices -= e.vertex_count;
        e.kept = false;
    }
};

PlanLayerCache::PlanLayerCache() : impl_(std::make_unique<Impl>()) {}
PlanLayerCache::~PlanLayerCache() = default;

void PlanLayerCache::clear() {
    Impl& impl = *impl_;
    for (auto& list : impl.entries) list.clear();
    impl.vertices.clear();
    impl.indices.clear();
    impl.kept_vertices = 0;
    impl.frame.reset();
}

void PlanLayerCache::begin_frame(ImDrawList* list, const PlanLayerFrame& frame, std::size_t segments,
                                 std::size_t signs, std::size_t points) {
    Impl& impl = *impl_;
    const ListState state = state_of(*list);
    if (!impl.frame || !(*impl.frame == frame) || !(impl.state == state)) clear();
    impl.list = list;
    impl.frame = frame;
    impl.state = state;
    const std::array<std::size_t, 3> counts{segments, signs, points};
    for (std::size_t layer = 0; layer < counts.size(); ++layer) {
        auto& entries = impl.entries[layer];
        for (std::size_t i = counts[layer]; i < entries.size(); ++i) impl.forget(entries[i]);
        entries.resize(counts[layer]);
    }
    replayed_ = 0;
    drawn_ = 0;
}

bool PlanLayerCache::replay(PlanLayer layer, std::size_t index, const PlanItemKey& key, lib_geometry::Pos2* anchor) {
    Impl& impl = *impl_;
    const Entry* e = impl.entry(layer, index);
    if (e == nullptr || !e->kept || !(e->key == key)) return false;
    if (e->vertex_count > 0) {
        ImDrawList& list = *impl.list;
        list.PrimReserve(static_cast<int>(e->index_count), static_cast<int>(e->vertex_count));
        const unsigned int first = list._VtxCurrentIdx;
        std::memcpy(list._VtxWritePtr, impl.vertices.data() + e->vertex, e->vertex_count * sizeof(ImDrawVert));
        const ImDrawIdx* from = impl.indices.data() + e->index;
        for (std::uint32_t i = 0; i < e->index_count; ++i) {
            list._IdxWritePtr[i] = static_cast<ImDrawIdx>(first + from[i]);
        }
        list._VtxWritePtr += e->vertex_count;
        list._IdxWritePtr += e->index_count;
        list._VtxCurrentIdx += e->vertex_count;
    }
    if (anchor != nullptr) *anchor = e->anchor;
    ++replayed_;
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
}

void PlanLayerCache::end_item(PlanLayer layer, std::size_t index, const PlanItemKey& key, bool keep,
                              lib_geometry::Pos2 anchor) {
    Impl& impl = *impl_;
    ++drawn_;
    Entry* e = impl.entry(layer, index);
    if (e == nullptr) return;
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
        if (drawn[i] < impl.first_index || drawn[i] - impl.first_index >= vertex_count) return;
    }
    e->key = key;
    e->anchor = anchor;
    e->vertex = static_cast<std::uint32_t>(impl.vertices.size());
    e->vertex_count = vertex_count;
    e->index = static_cast<std::uint32_t>(impl.indices.size());
    e->index_count = index_count;
    impl.vertices.insert(impl.vertices.end(), list.VtxBuffer.Data + impl.vertex_start,
                         list.VtxBuffer.Data + impl.vertex_start + vertex_count);
    impl.indices.reserve(impl.indices.size() + index_count);
    for (std::uint32_t i = 0; i < index_count; ++i) {
        impl.indices.push_back(static_cast<ImDrawIdx>(drawn[i] - impl.first_index));
    }
    e->kept = true;
    impl.kept_vertices += vertex_count;
}

void PlanLayerCache::end_frame() {
    Impl& impl = *impl_;
    if (impl.vertices.size() <= 2 * impl.kept_vertices + kSpareVertices) return;
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    vertices.reserve(impl.kept_vertices);
    for (auto& list : impl.entries) {
        for (Entry& e : list) {
            if (!e.kept) continue;
            const auto vertex = static_cast<std::uint32_t>(vertices.size());
            const auto index = static_cast<std::uint32_t>(indices.size());
            vertices.insert(vertices.end(), impl.vertices.begin() + e.vertex,
                            impl.vertices.begin() + e.vertex + e.vertex_count);
            indices.insert(indices.end(), impl.indices.begin() + e.index, impl.indices.begin() + e.index + e.index_count);
            e.vertex = vertex;
            e.index = index;
        }
    }
    impl.vertices = std::move(vertices);
    impl.indices = std::move(indices);
}

}  // namespace lib_gui::plan::painter
