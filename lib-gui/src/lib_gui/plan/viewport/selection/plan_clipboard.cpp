// The plain steps of copy, cut, paste and copy as image: the paste's commands and the
// copied image's size and pixels.
#include "lib_gui/plan/viewport/selection/plan_clipboard.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "lib_geometry/plan.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/commands/path_segment.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_utils/image/svg_raster.hpp"
#include "lib_utils/uuid.hpp"

namespace lib_gui::plan::viewport {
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

// The label position a pasted point is given, when it is not the one a new point starts with.
std::optional<LabelPosition> paste_point_label_change(const lib_gui::plan::ClipboardPathPoint& point) {
    const auto position = lib_geometry::label_position_try_from(point.label_rayon);
    if (!position || *position == LabelPosition::NorthEast) return std::nullopt;
    return *position;
}

// Pixel count of one side: max(side, 1) × scale, rounded up.
double copy_image_side(float side, float scale) {
    return std::ceil(static_cast<double>(std::max(side, 1.0f) * scale));
}

}  // namespace

PasteCommands build_paste_commands(const lib_gui::plan::Clipboard& buffer, const lib_model::LevelKey& level,
                                   lib_geometry::Vec2 offset,
                                   const std::function<bool(const lib_model::SignTypeKey&)>& sign_type_exists) {
    PasteCommands out;
    const auto& points = buffer.pathpoints;
    // Every fresh id is drawn in one read of the random source, not one read per item.
    const std::vector<lib_utils::Uuid> fresh =
        lib_utils::Uuid::new_v4_many(points.size() + buffer.pathsegments.size() + buffer.signs.size());
    std::size_t next_fresh = 0;

    // Each copied point's new id; a copied id listed twice stands for its last entry.
    std::unordered_map<lib_model::PathPointId, std::size_t> point_at;
    point_at.reserve(points.size());
    out.selection.pathpoints.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        out.selection.pathpoints.push_back(lib_model::PathPointId(fresh[next_fresh++]));
        point_at.insert_or_assign(points[i].id, i);
    }
    const auto copied_point = [&](const lib_model::PathPointId& old) -> const std::size_t* {
        const auto it = point_at.find(old);
        return it == point_at.end() ? nullptr : &it->second;
    };
    const auto& new_point_ids = out.selection.pathpoints;

    // The list is written in its final order, from the step that runs last to the one
    // that runs first: the signs' label positions, the signs' creation, the segments,
    // the points' changes, the points' creations.
    std::vector<std::optional<LabelPosition>> point_labels;
    point_labels.reserve(points.size());
    std::size_t point_changes = 0;
    for (const auto& point : points) {
        point_labels.push_back(paste_point_label_change(point));
        point_changes += std::size_t{point_labels.back().has_value()} + std::size_t{!point.comment.empty()} +
                         std::size_t{!point.name.empty()} + std::size_t{point.kind != PathPointKind::PathPoint};
    }
    auto& commands = out.commands;
    commands.reserve(buffer.signs.size() + 1 + 2 * buffer.pathsegments.size() + point_changes + points.size());

    std::vector<std::pair<lib_model::sign::SignPrototype, lib_model::SignKey>> prototypes;
    prototypes.reserve(buffer.signs.size());
    out.selection.signs.reserve(buffer.signs.size());
    std::unordered_set<lib_model::SignTypeKey> missing;
    for (const auto& sign : buffer.signs) {
        const std::size_t* decision_point = copied_point(sign.decision_point);
        if (decision_point == nullptr) continue;
        if (!sign_type_exists(sign.sign_type_key)) {
            if (missing.insert(sign.sign_type_key).second) out.missing_sign_types.push_back(sign.sign_type_key);
            continue;
        }
        const lib_model::SignKey key(fresh[next_fresh++]);
        lib_model::sign::SignPrototype prototype;
        prototype.category = sign.category;
        prototype.sign_type_key = sign.sign_type_key;
        prototype.decision_point = new_point_ids[*decision_point];
        prototype.pp_pos = points[*decision_point].pos + offset;
        prototype.pos = sign.pos + offset;
        prototype.rot = sign.rot;
        prototypes.emplace_back(prototype, key);
        if (auto position = lib_geometry::label_position_try_from(sign.label_rayon);
            position && *position != LabelPosition::SouthEast) {
            commands.push_back(CompositeItem{SignCmd{SignCmd::SignSetLabelPosition{key, kPasteSignLabelStart, *position}}});
        }
        out.selection.signs.push_back(key);
    }
    if (!prototypes.empty()) commands.push_back(CompositeItem{SignCmd{SignCmd::SignCreateBatch{std::move(prototypes)}}});

    out.selection.pathsegments.reserve(buffer.pathsegments.size());
    for (const auto& segment : buffer.pathsegments) {
        const std::size_t* from = copied_point(segment.from);
        const std::size_t* to = copied_point(segment.to);
        if (from == nullptr || to == nullptr) continue;
        const lib_model::PathSegmentId id(fresh[next_fresh++]);
        // The weight change runs after the creation, so it is listed first.
        if (std::abs(segment.weight - 1.0f) > kPasteWeightEpsilon) {
            commands.push_back(CompositeItem{PathSegmentCmd{PathSegmentCmd::PathSegmentSetWeight{id, 1.0f, segment.weight}}});
        }
        commands.push_back(
            CompositeItem{PathSegmentCmd{PathSegmentCmd::PathSegmentCreate{new_point_ids[*from], new_point_ids[*to], id}}});
        out.selection.pathsegments.push_back(id);
    }

    // Each point's changes are listed in the reverse of the order they run in (kind,
    // name, comment, label); the points themselves run from the last to the first, so
    // their groups stay in buffer order.
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& point = points[i];
        const auto& id = new_point_ids[i];
        if (const auto& position = point_labels[i]) {
            commands.push_back(CompositeItem{PathPointCmd{PathPointCmd::SetLabelPosition{id, kPastePointLabelStart, *position}}});
        }
        if (!point.comment.empty()) {
            commands.push_back(CompositeItem{PathPointCmd{PathPointCmd::PathPointSetComment{id, {}, point.comment}}});
        }
        if (!point.name.empty()) {
            commands.push_back(CompositeItem{PathPointCmd{PathPointCmd::PathPointSetName{id, {}, point.name}}});
        }
        if (point.kind != PathPointKind::PathPoint) {
            commands.push_back(
                CompositeItem{PathPointCmd{PathPointCmd::PathPointSetKind{id, PathPointKind::PathPoint, point.kind}}});
        }
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        commands.push_back(
            CompositeItem{PathPointCmd{PathPointCmd::PathPointCreate{level, points[i].pos + offset, new_point_ids[i]}}});
    }
    return out;
}

CopyImagePlan copy_image_plan(float width, float height, float pixels_per_point) {
    float scale = pixels_per_point > 0.0f ? pixels_per_point : 1.0f;
    double w = copy_image_side(width, scale);
    double h = copy_image_side(height, scale);
    constexpr double kMax = kCopyImageMaxSide;
    if (w > kMax || h > kMax) {
        float shrink = std::min(static_cast<float>(kMax / w), static_cast<float>(kMax / h));
        if (std::isnan(shrink)) shrink = static_cast<float>(kMax / w);
        scale *= shrink;
        w = copy_image_side(width, scale);
        h = copy_image_side(height, scale);
        // Rounding may leave a side one pixel over: shrink the scale a step at a time.
        while ((w > kMax || h > kMax) && scale > 0.0f) {
            scale = std::nextafter(scale, 0.0f);
            w = copy_image_side(width, scale);
            h = copy_image_side(height, scale);
        }
    }
    const auto side = [kMax](double v) { return static_cast<std::uint32_t>(std::clamp(v, 1.0, kMax)); };
    return CopyImagePlan{side(w), side(h), scale};
}

lib_utils::Result<lib_utils::clipboard::ClipboardImage> rasterize_selection_image(const SelectionSvg& selection,
                                                                                  float pixels_per_point,
                                                                                  const lib_utils::image::SvgBands& drawing) {
    const CopyImagePlan plan = copy_image_plan(selection.width, selection.height, pixels_per_point);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(selection.svg.data()),
                                              selection.svg.size());
    const lib_utils::image::SvgScaledCanvas canvas{plan.width, plan.height, plan.scale};
    constexpr auto kAlpha = lib_utils::image::SvgAlpha::Premultiplied;
    // The selection's document is the planner's own, written from the model: it is
    // read without the caps an outside drawing's texts pass.
    lib_utils::image::SvgBands bands = drawing;
    bands.author = lib_utils::image::SvgAuthor::Planner;
    // Drawn straight into the image's rows (one band on one thread): no second canvas
    // of the whole image to fill and copy.
    auto image = lib_utils::image::rasterize_svg_in_bands(bytes, canvas, kAlpha, bands);
    if (!image) return std::unexpected(image.error());
    return lib_utils::clipboard::ClipboardImage{image->width, image->height, std::move(image->pixels)};
}

}  // namespace lib_gui::plan::viewport
