// The copied buffer of a level viewport's selection and its way to the shared plan
// clipboard and the system clipboard (selection/plan_clipboard.hpp).
#include <string>
#include <unordered_set>

#include <fmt/format.h>

#include "lib_gui/plan/viewport/selection/plan_clipboard.hpp"
#include "lib_gui/plan/viewport/selection/selection.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/clipboard.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::plan::viewport {
namespace {

// Sits in the unnamed namespace, so this log target stays private to this source file.
constexpr std::string_view kLogTarget = "lib_gui::pathnet::clipboard";

using lib_model::LevelKey;
using lib_model::PathPointId;
using lib_model::model::Model;
using lib_gui::plan::ClipboardPathPoint;
using lib_gui::plan::ClipboardPathSegment;
using lib_gui::plan::ClipboardSign;

// The points of a buffer being built, each once, in the order they were first added.
struct ClipboardPointSet {
    std::vector<ClipboardPathPoint> points;
    std::unordered_set<PathPointId> ids;

    void add(const lib_model::path::PathPoint& p) {
        // The insert reports whether the id is new, so a point that is both selected and the end
        // of two segments gets one entry, at the place it was first added.
        if (!ids.insert(p.id).second) return;
        points.push_back(ClipboardPathPoint{p.name, p.comment, p.id, p.pos2, p.label_rayon, p.kind});
    }
};

}  // namespace

// An empty selection gives nothing, while one that resolves to no items still gives a buffer, only
// without entries.
std::optional<lib_gui::plan::Clipboard> build_clipboard_from_selection(const Selection& selection, const Model& model,
                                                                       const LevelKey& level) {
    if (selection.empty()) return std::nullopt;
    lib_gui::plan::Clipboard buffer;
    ClipboardPointSet points;
    {
        const ResolvedSelection selected = resolve_selection(selection, model, level);
        for (const auto& p : selected.points) points.add(*p.point);
        for (const auto& s : selected.segments) {
            buffer.pathsegments.push_back(
                ClipboardPathSegment{s.segment->id, s.first->id, s.second->id, s.segment->weight});
            // Both ends go in even when they were not selected themselves, because
            // build_paste_commands drops a segment whose end is not among the copied points.
            points.add(*s.first);
            points.add(*s.second);
        }
        for (const auto& s : selected.signs) {
            auto decision_point = model.pathpoint_by_id(s.sign->decision_point);
            // A sign is pasted relative to its decision point, so one whose point the model does
            // not find is left out.
            if (!decision_point) continue;
            points.add(**decision_point);
            // The rotation is stored negated and build_paste_commands passes it on as it stands,
            // so the two must change together.
            buffer.signs.push_back(ClipboardSign{s.sign->id.stk, (*decision_point)->id, (*decision_point)->pos2,
                                                 s.sign->pos2, -s.sign->rot, s.sign->id.category, s.key,
                                                 s.sign->label_rayon});
        }
    }
    buffer.pathpoints = std::move(points.points);
    buffer.compute_bounds();
    return buffer;
}

bool copy_selection_to_clipboard_with_os(const Selection& selection, const lib_model::commands::ModelHandle& model,
                                         const LevelKey& level, lib_gui::plan::Clipboard& shared) {
    std::optional<lib_gui::plan::Clipboard> buffer;
    {
        // The read guard lives only in this block, so writing the payload and reaching the system
        // clipboard happen after it is released.
        const auto read = model.read();
        buffer = build_clipboard_from_selection(selection, *read, level);
    }
    if (!buffer) return false;
    // The text is made before the buffer is moved into the shared clipboard, since the moved-from
    // buffer could no longer be relied on.
    const std::optional<std::string> text = buffer->to_payload_string();
    shared = std::move(*buffer);
    if (text) {
        // A failure here is only logged: the shared clipboard already holds the copy, so the
        // result is still true.
        if (auto set = lib_utils::clipboard::installed_clipboard()->set_text(*text); !set) {
            OVX_DEBUG("The copied selection did not reach the system clipboard: {}", set.error().message);
        }
    }
    return true;
}

}  // namespace lib_gui::plan::viewport
