// The plain steps of copy, cut, paste and copy as image: the paste's commands and the
// copied image's size and pixels.
#include "lib_gui/pathnet/level_viewport/selection/plan_clipboard.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "lib_geometry/plan.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/commands/path_segment.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_utils/image/svg_raster.hpp"

namespace lib_gui::pathnet::level_viewport {
namespace {

using lib_geometry::LabelPosition;
using lib_model::commands::CompositeItem;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::commands::path_segment::PathSegmentCmd;
using lib_model::commands::sign::SignCmd;
using lib_model::path::PathPointKind;

// The directions a new point's and a new sign's labels start with.
constexpr lib_geometry::Vec2 kPastePointLabelStart{0.70710677f, -0.70710677f};  // north-east
constexpr lib_geometry::Vec2 kPasteSignLabelStart{0.70710677f, 0.70710677f};    // south-east

// Pixel count of one side: max(side, 1) × scale, rounded up.
double copy_image_side(float side, float scale) {
    // A side below 1 counts as 1 before scaling, so an empty side at scale 2 gives 2 pixels, and
    // 10.25 at scale 2 gives 20.5, rounded up to 21.
    return std::ceil(static_cast<double>(std::max(side, 1.0f) * scale));
}

}  // namespace

// Turns the copied items into a list that is executed from its end to its start. Points are
// created first, then come their changes, the segments, the sign batch and the sign labels,
// because each later step names ids made by an earlier one. Every pasted item gets a new id, which
// also goes into `out.selection`.
PasteCommands build_paste_commands(const lib_gui::clipboard::Clipboard& buffer, const lib_model::LevelKey& level,
                                   lib_geometry::Vec2 offset,
                                   const std::function<bool(const lib_model::SignTypeKey&)>& sign_type_exists) {
    PasteCommands out;
    // Maps a copied point's id to its pasted one, so segments and signs can be attached to the new
    // points. If two copied points share an id, the later one takes the entry.
    std::unordered_map<lib_model::PathPointId, lib_model::PathPointId> new_point_ids;
    new_point_ids.reserve(buffer.pathpoints.size());

    std::vector<CompositeItem> creations;
    std::vector<CompositeItem> point_changes;
    creations.reserve(buffer.pathpoints.size());
    out.selection.pathpoints.reserve(buffer.pathpoints.size());
    for (const auto& point : buffer.pathpoints) {
        const auto id = lib_model::PathPointId::new_v4();
        new_point_ids.insert_or_assign(point.id, id);
        creations.push_back(CompositeItem{PathPointCmd{PathPointCmd::PathPointCreate{level, point.pos + offset, id}}});
        // Listed in the reverse of the order they run in: kind, name, comment, label.
        if (auto position = lib_geometry::label_position_try_from(point.label_rayon);
            position && *position != LabelPosition::NorthEast) {
            // A change names the value a new point starts with, then the copied one. It is left
            // out when both agree or when `label_rayon` fits no label position, so a plain point
            // costs a single creation command.
            point_changes.push_back(
                CompositeItem{PathPointCmd{PathPointCmd::SetLabelPosition{id, kPastePointLabelStart, *position}}});
        }
        if (!point.comment.empty()) {
            point_changes.push_back(CompositeItem{PathPointCmd{PathPointCmd::PathPointSetComment{id, {}, point.comment}}});
        }
        if (!point.name.empty()) {
            point_changes.push_back(CompositeItem{PathPointCmd{PathPointCmd::PathPointSetName{id, {}, point.name}}});
        }
        if (point.kind != PathPointKind::PathPoint) {
            point_changes.push_back(
                CompositeItem{PathPointCmd{PathPointCmd::PathPointSetKind{id, PathPointKind::PathPoint, point.kind}}});
        }
        out.selection.pathpoints.push_back(id);
    }
    const auto new_id_of = [&](const lib_model::PathPointId& old) -> const lib_model::PathPointId* {
        const auto it = new_point_ids.find(old);
        return it == new_point_ids.end() ? nullptr : &it->second;
    };

    std::vector<CompositeItem> segments;
    for (const auto& segment : buffer.pathsegments) {
        const auto* from = new_id_of(segment.from);
        const auto* to = new_id_of(segment.to);
        // A segment is pasted when both of its ends were copied too; with one end outside the
        // buffer there is no new point to join, and it is dropped without a report.
        if (from == nullptr || to == nullptr) continue;
        const auto id = lib_model::PathSegmentId::new_v4();
        // The weight change runs after the creation, so it is listed first.
        if (std::abs(segment.weight - 1.0f) > kPasteWeightEpsilon) {
            segments.push_back(
                CompositeItem{PathSegmentCmd{PathSegmentCmd::PathSegmentSetWeight{id, 1.0f, segment.weight}}});
        }
        segments.push_back(CompositeItem{PathSegmentCmd{PathSegmentCmd::PathSegmentCreate{*from, *to, id}}});
        out.selection.pathsegments.push_back(id);
    }

    std::vector<std::pair<lib_model::sign::SignPrototype, lib_model::SignKey>> prototypes;
    std::vector<CompositeItem> sign_labels;
    std::unordered_map<lib_model::PathPointId, lib_geometry::Pos2> point_positions;
    for (const auto& point : buffer.pathpoints) point_positions.insert_or_assign(point.id, point.pos);
    std::unordered_set<lib_model::SignTypeKey> missing;
    for (const auto& sign : buffer.signs) {
        const auto* decision_point = new_id_of(sign.decision_point);
        // Tested before the sign type, so a sign whose decision point was not copied is dropped
        // without its type being reported as missing.
        if (decision_point == nullptr) continue;
        if (!sign_type_exists(sign.sign_type_key)) {
            // `insert` reports whether the key is new, so three signs of one unknown type give one
            // entry, and the entries keep the order in which the types were first met.
            if (missing.insert(sign.sign_type_key).second) out.missing_sign_types.push_back(sign.sign_type_key);
            continue;
        }
        const auto key = lib_model::SignKey::new_v4();
        lib_model::sign::SignPrototype prototype;
        prototype.category = sign.category;
        prototype.sign_type_key = sign.sign_type_key;
        prototype.decision_point = *decision_point;
        // `at` cannot throw here: `new_id_of` found the same id, and both maps are filled from
        // `buffer.pathpoints`. The point's position gets the same offset as its creation command,
        // so sign and point stay aligned.
        prototype.pp_pos = point_positions.at(sign.decision_point) + offset;
        prototype.pos = sign.pos + offset;
        prototype.rot = sign.rot;
        prototypes.emplace_back(prototype, key);
        if (auto position = lib_geometry::label_position_try_from(sign.label_rayon);
            position && *position != LabelPosition::SouthEast) {
            sign_labels.push_back(
                CompositeItem{SignCmd{SignCmd::SignSetLabelPosition{key, kPasteSignLabelStart, *position}}});
        }
        out.selection.signs.push_back(key);
    }

    // Assembled back to front: what must run last is put in first. Moving a group would let a
    // command run before the item it names exists.
    auto& commands = out.commands;
    commands.reserve(sign_labels.size() + 1 + segments.size() + point_changes.size() + creations.size());
    for (auto& item : sign_labels) commands.push_back(std::move(item));
    // The signs share one batch command, which is left out when no sign survived the checks above.
    if (!prototypes.empty()) commands.push_back(CompositeItem{SignCmd{SignCmd::SignCreateBatch{std::move(prototypes)}}});
    for (auto& item : segments) commands.push_back(std::move(item));
    // Each point's changes were gathered in reverse running order already; the points
    // themselves run from the last to the first, so their groups stay in buffer order.
    for (auto& item : point_changes) commands.push_back(std::move(item));
    for (auto& item : creations) commands.push_back(std::move(item));
    return out;
}

CopyImagePlan copy_image_plan(float width, float height, float pixels_per_point) {
    // Zero, negative and NaN all fail the comparison and fall back to a scale of 1.
    float scale = pixels_per_point > 0.0f ? pixels_per_point : 1.0f;
    double w = copy_image_side(width, scale);
    double h = copy_image_side(height, scale);
    constexpr double kMax = kCopyImageMaxSide;
    if (w > kMax || h > kMax) {
        // The smaller ratio is applied to both sides to keep the proportions. With one side at
        // twice the limit and the other just at it, the ratios are 0.5 and 1, so the scale is
        // halved.
        float shrink = std::min(static_cast<float>(kMax / w), static_cast<float>(kMax / h));
        if (std::isnan(shrink)) shrink = static_cast<float>(kMax / w);
        scale *= shrink;
        w = copy_image_side(width, scale);
        h = copy_image_side(height, scale);
        // Rounding may leave a side one pixel over: shrink the scale a step at a time.
        while ((w > kMax || h > kMax) && scale > 0.0f) {
            // `nextafter` gives the adjacent smaller float, so the scale loses no more than the
            // fit requires.
            scale = std::nextafter(scale, 0.0f);
            w = copy_image_side(width, scale);
            h = copy_image_side(height, scale);
        }
    }
    // The clamp comes before the cast so that a side of 0, left when the scale has shrunk to 0,
    // becomes 1 pixel.
    const auto side = [kMax](double v) { return static_cast<std::uint32_t>(std::clamp(v, 1.0, kMax)); };
    return CopyImagePlan{side(w), side(h), scale};
}

// Renders the SVG on the canvas that `copy_image_plan` allows, and hands a rasterizer error on to
// the caller unchanged.
lib_utils::Result<lib_utils::clipboard::ClipboardImage> rasterize_selection_image(const SelectionSvg& selection,
                                                                                  float pixels_per_point) {
    const CopyImagePlan plan = copy_image_plan(selection.width, selection.height, pixels_per_point);
    // A view of the SVG text without a copy; `selection` has to stay alive until the rasterizer
    // returns.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(selection.svg.data()),
                                              selection.svg.size());
    auto image = lib_utils::image::rasterize_svg(
        bytes, lib_utils::image::SvgScaledCanvas{plan.width, plan.height, plan.scale}, lib_utils::image::SvgAlpha::Premultiplied);
    if (!image) return std::unexpected(image.error());
    return lib_utils::clipboard::ClipboardImage{image->width, image->height, std::move(image->pixels)};
}

}  // namespace lib_gui::pathnet::level_viewport
