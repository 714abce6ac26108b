/*
 * For each layer this builds a list of item ids and content hashes, so that the painter can tell
 * which kept items are still good. `refresh` compares the model's revisions with the stamps of its
 * last run, rebuilds only the lists whose inputs moved, and gives a list a new generation only if
 * its content differs. The three builders walk the level's lists in order, so entry i of a layer
 * describes item i of that level's list. The hashes use `std::hash`, so they are meant for
 * comparison within one run of the program, not for storing.
 */
#include "lib_gui/plan/painter/plan_item_sources.hpp"

#include <bit>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "lib_gui/plan/level_items.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::painter {
namespace {

// A running 64-bit hash of the values given to it, in order.
struct Hasher {
    std::uint64_t value = 0xCBF29CE484222325ull;

    // Each step mixes the new value with the state so far, so the same values in another order
    // give another hash. Callers cast integers and enums to 64 bits because a narrower integer
    // would convert equally well to the float overload and make the call ambiguous.
    void add(std::uint64_t v) {
        value ^= v + 0x9E3779B97F4A7C15ull + (value << 6) + (value >> 2);
        value *= 0xFF51AFD7ED558CCDull;
        value ^= value >> 32;
    }
    // The bit pattern is hashed, not the number, so 0.0 and −0.0 count as different.
    void add(float v) { add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v))); }
    void add(lib_geometry::Vec2 v) {
        add(v.x);
        add(v.y);
    }
    void add(std::string_view text) { add(static_cast<std::uint64_t>(std::hash<std::string_view>{}(text))); }
    void add(const lib_utils::Uuid& id) {
        add(id.high());
        add(id.low());
    }
};

std::uint64_t type_hash(const lib_model::sign::sign_type::SignType& type) {
    Hasher h;
    for (const std::uint8_t channel : type.color.rgba) h.add(static_cast<std::uint64_t>(channel));
    h.add(static_cast<std::uint64_t>(type.category));
    h.add(static_cast<std::uint64_t>(type.face_configuration));
    // The face count goes in before the faces, which marks where the fixed fields end and the
    // variable part begins.
    h.add(static_cast<std::uint64_t>(type.faces.size()));
    for (const auto& face : type.faces) {
        h.add(std::string_view(face.face_name));
        h.add(face.rot_relative);
        h.add(face.offset);
    }
    return h.value;
}

std::uint64_t font_order_hash(const lib_model::model::Model& model) {
    Hasher h;
    for (const auto font : model.universal_font_order) h.add(static_cast<std::uint64_t>(font));
    return h.value;
}

// One source per index: the item's id and the hash `hash_of` makes of it; a source
// without an id for a slot the model no longer holds.
template <class Indices, class ItemOf, class HashOf>
std::vector<PlanItemSource> sources_of(const Indices& indices, ItemOf item_of, HashOf hash_of) {
    std::vector<PlanItemSource> out;
    out.reserve(indices.size());
    // A missing item still takes up an entry. Skipping it would shift the later entries away from
    // the indices they belong to.
    for (const auto index : indices) {
        const auto* item = item_of(index);
        if (item == nullptr) {
            out.push_back({});
            continue;
        }
        Hasher h;
        hash_of(*item, h);
        out.push_back({item->id.uuid(), h.value});
    }
    return out;
}

std::vector<PlanItemSource> segment_sources(const lib_model::model::Model& model, const LevelItems& items) {
    // `edge_weight` returns the segment stored on the edge, or null; the number that is hashed is
    // that segment's own `weight`.
    return sources_of(
        items.segments, [&](lib_model::graph::EdgeIndex index) { return model.paths.edge_weight(index); },
        [](const lib_model::path::PathSegment& segment, Hasher& h) { h.add(segment.weight); });
}

// `dictionary` and `fonts`: the dictionary's revision and the font order's hash, which a
// target point's label follows.
std::vector<PlanItemSource> point_sources(const lib_model::model::Model& model, const LevelItems& items,
                                          std::uint64_t dictionary, std::uint64_t fonts) {
    return sources_of(
        items.points, [&](lib_model::graph::NodeIndex index) { return model.paths.node_weight(index); },
        [&](const lib_model::path::PathPoint& point, Hasher& h) {
            h.add(static_cast<std::uint64_t>(point.kind));
            h.add(static_cast<std::uint64_t>(point.only_keep_best_route_per_target));
            h.add(static_cast<std::uint64_t>(point.idx));
            h.add(point.label_rayon);
            // Only target points take in the dictionary and the fonts, so a change to either
            // leaves the hashes of the other points as they were, even though the whole list is
            // rebuilt.
            if (point.kind == lib_model::path::PathPointKind::TargetPoint) {
                h.add(std::string_view(point.name));
                // An unbound point adds a default id in place of its destination, so each target
                // point feeds the same number of values to the hash.
                h.add(point.destination_id ? point.destination_id->uuid() : lib_utils::Uuid{});
                h.add(dictionary);
                h.add(fonts);
            }
        });
}

std::vector<PlanItemSource> sign_sources(const lib_model::model::Model& model, const LevelItems& items) {
    // Signs often share a type, so each type is hashed once per call and looked up here
    // afterwards.
    std::unordered_map<lib_model::SignTypeKey, std::uint64_t> types;
    std::vector<PlanItemSource> out;
    out.reserve(items.signs.size());
    for (std::size_t i = 0; i < items.signs.size(); ++i) {
        // `sign_values` must run parallel to `signs` and hold no null pointer, since the entry is
        // used unchecked.
        const auto* sign = items.sign_values[i];
        Hasher h;
        h.add(std::string_view(sign->id_code));
        h.add(sign->label_rayon);
        auto found = types.find(sign->id.stk);
        if (found == types.end()) {
            // A type the model doesn't hold is hashed as 0, and that result is kept too, so the
            // search isn't repeated for the next sign of that type.
            const auto* type = model.sign_types.empty() ? nullptr : model.sign_types.get(sign->id.stk);
            found = types.emplace(sign->id.stk, type != nullptr ? type_hash(*type) : 0).first;
        }
        h.add(found->second);
        out.push_back({items.signs[i].uuid(), h.value});
    }
    return out;
}

}  // namespace

const std::array<PlanLayerSources, 3>& PlanItemSourceIndex::refresh(const lib_model::model::Model& model,
                                                                    const LevelItems& items,
                                                                    const lib_model::LevelKey& level,
                                                                    std::uint64_t revision) {
    // On this path `items` isn't looked at, so the caller must pass the items that belong to this
    // level and revision. The returned reference is to a member, and a later call may change what
    // it shows.
    if (stamps_ && stamps_->revision == revision && stamps_->level == level) return layers_;
    const Stamps now{revision, level, model.paths.revision().value(), model.destination_dictionary_revision(),
                     font_order_hash(model)};
    // `fresh` must stay first in the conditions below: it is true when there are no stamps yet,
    // and so keeps them from being dereferenced.
    const bool fresh = !stamps_ || stamps_->level != level;
    // The counter is shared by the layers, so no generation is given out twice. A generation of 0
    // means the layer was never filled, which lets a first list through even if it is empty.
    const auto renew = [&](PlanLayer layer, std::vector<PlanItemSource> sources) {
        auto& kept = layers_[static_cast<std::size_t>(layer)];
        // A list made again with the same items and hashes stays the kept one, so that
        // nothing keyed to it is made again.
        if (kept.generation != 0 && kept.items == sources) return;
        kept.items = std::move(sources);
        kept.generation = ++generations_;
    };
    if (fresh || now.paths != stamps_->paths) renew(PlanLayer::Segments, segment_sources(model, items));
    if (fresh || now.paths != stamps_->paths || now.dictionary != stamps_->dictionary || now.fonts != stamps_->fonts) {
        renew(PlanLayer::Points, point_sources(model, items, now.dictionary, now.fonts));
    }
    // No narrower stamp is kept for signs, so their list is rebuilt at each new revision. If it
    // comes out equal, `renew` still keeps the old generation.
    renew(PlanLayer::Signs, sign_sources(model, items));
    // The stamps are replaced only after the comparisons above have used the old ones.
    stamps_ = now;
    return layers_;
}

}  // namespace lib_gui::plan::painter
