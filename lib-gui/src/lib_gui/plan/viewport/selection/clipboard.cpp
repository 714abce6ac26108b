// Copy, cut, paste and copy as image of a level viewport's selection, through the
// project's shared plan clipboard and the system clipboard.
#include <string>
#include <unordered_set>

#include <fmt/format.h>

#include "lib_gui/plan/exporter/plan_files.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_log/notice.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/clipboard.hpp"
#include "lib_utils/image/svg_raster.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::plan::viewport {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::pathnet::clipboard";

using lib_gui::plan::ClipboardPathPoint;
using lib_gui::plan::ClipboardPathSegment;
using lib_gui::plan::ClipboardSign;
using lib_model::commands::CommandDescription;
using lib_model::commands::model::ModelCmd;
using lib_model::messenger::Msg;

// The points of a buffer being built, each once, in the order they were first added.
struct ClipboardPointSet {
    std::vector<ClipboardPathPoint> points;
    std::unordered_set<PathPointId> ids;

    void add(const lib_model::path::PathPoint& p) {
        if (!ids.insert(p.id).second) return;
        points.push_back(ClipboardPathPoint{p.name, p.comment, p.id, p.pos2, p.label_rayon, p.kind});
    }
};

std::string sign_type_list_text(const std::vector<lib_model::SignTypeKey>& keys) {
    std::string text;
    for (const auto& key : keys) {
        if (!text.empty()) text += ", ";
        text += fmt::format("{}", key);
    }
    return text;
}

}  // namespace

std::optional<lib_gui::plan::Clipboard> LevelViewport::build_clipboard_from_selection() const {
    if (selection_.empty()) return std::nullopt;
    lib_gui::plan::Clipboard buffer;
    ClipboardPointSet points;
    {
        const auto model = model_.read();
        const ResolvedSelection selected = resolved_selection(*model);
        for (const auto& p : selected.points) points.add(*p.point);
        for (const auto& s : selected.segments) {
            buffer.pathsegments.push_back(
                ClipboardPathSegment{s.segment->id, s.first->id, s.second->id, s.segment->weight});
            points.add(*s.first);
            points.add(*s.second);
        }
        for (const auto& s : selected.signs) {
            auto decision_point = model->pathpoint_by_id(s.sign->decision_point);
            if (!decision_point) continue;
            points.add(**decision_point);
            buffer.signs.push_back(ClipboardSign{s.sign->id.stk, (*decision_point)->id, (*decision_point)->pos2,
                                                 s.sign->pos2, -s.sign->rot, s.sign->id.category, s.key,
                                                 s.sign->label_rayon});
        }
    }
    buffer.pathpoints = std::move(points.points);
    buffer.compute_bounds();
    return buffer;
}

bool LevelViewport::copy_selection_to_clipboard_with_os(Context&) {
    std::optional<lib_gui::plan::Clipboard> buffer = build_clipboard_from_selection();
    if (!buffer) return false;
    const std::optional<std::string> text = buffer->to_payload_string();
    *plan_clipboard = std::move(*buffer);
    if (text) {
        if (auto set = lib_utils::clipboard::installed_clipboard()->set_text(*text); !set) {
            OVX_DEBUG("The copied selection did not reach the system clipboard: {}", set.error().message);
        }
    }
    return true;
}

void LevelViewport::copy_selection_to_clipboard_and_clear(Context& ctx) {
    if (!copy_selection_to_clipboard_with_os(ctx)) return;
    lib_log::Notice("notice-selection-copied").emit(lib_utils::log::Level::Info);
    clear_all_selection(true);
    exit_ui_mode(ctx);
}

void LevelViewport::cut_selection_to_clipboard(Context& ctx) {
    if (!copy_selection_to_clipboard_with_os(ctx)) return;
    if (auto command = build_group_delete_cmd(CommandDescription::plain("history-cut-selection"))) {
        send(Msg{Msg::ExecuteModelCommand{std::move(*command)}});
        lib_log::Notice("notice-selection-cut").emit(lib_utils::log::Level::Info);
    }
    clear_all_selection(true);
    exit_ui_mode(ctx);
}

void LevelViewport::paste_from_clipboard(const Rect& pane) {
    // The shared buffer and the model are read one after the other, never together, and
    // the buffer is not copied: first its placement and the sign types its signs name,
    // then which of those the project has, then the commands from the buffer in place.
    Rect bounds;
    Pos2 centre;
    std::unordered_set<lib_model::SignTypeKey> sign_types;
    {
        const auto& buffer = plan_clipboard;
        if (buffer->is_empty() || !buffer->bounds || !buffer->centre) return;
        bounds = *buffer->bounds;
        centre = *buffer->centre;
        for (const auto& sign : buffer->signs) sign_types.insert(sign.sign_type_key);
    }
    const Pos2 target = view.screen_to_model(pane.center());
    const Vec2 offset = clamp_group_delta(bounds, target - centre);
    {
        const auto model = model_.read();
        std::erase_if(sign_types, [&](const lib_model::SignTypeKey& key) { return !model->sign_types.contains(key); });
    }
    PasteCommands paste;
    {
        const auto& buffer = plan_clipboard;
        paste = build_paste_commands(*buffer, level_, offset,
                                     [&](const lib_model::SignTypeKey& key) { return sign_types.contains(key); });
    }
    if (!paste.missing_sign_types.empty()) {
        OVX_WARN("Pasted without the signs of sign types this project lacks: {}",
                 sign_type_list_text(paste.missing_sign_types));
    }
    if (paste.commands.empty()) return;
    send(Msg{Msg::ExecuteModelCommand{
        ModelCmd{ModelCmd::SelectionBatch{CommandDescription::plain("history-paste-selection"), std::move(paste.commands)}}}});
    paste_.start(std::move(paste.selection));
    lib_log::Notice("notice-selection-pasted").emit(lib_utils::log::Level::Info);
}

void LevelViewport::copy_selection_as_image(Context& ctx) {
    if (!selection_svg_source) return;
    auto svg = selection_svg_source(*this);
    if (!svg) {
        OVX_DEBUG("No image of the selection: {}", svg.error().message);
        return;
    }
    // Its text in the faces a PDF export of the plan embeds. One thread: every further
    // thread starts its own font map and lays out all the text again, which costs more
    // than its share of the rows saves (see the copy-as-image benchmark).
    auto image = rasterize_selection_image(*svg, ctx.pixels_per_point(),
                                           lib_utils::image::SvgBands{1, &exporter::export_font_set()});
    if (!image) {
        OVX_DEBUG("No image of the selection: {}", image.error().message);
        return;
    }
    if (auto set = lib_utils::clipboard::installed_clipboard()->set_image(*image); !set) {
        OVX_DEBUG("The image of the selection did not reach the system clipboard: {}", set.error().message);
        return;
    }
    lib_log::Notice("notice-image-copied").emit(lib_utils::log::Level::Info);
}

}  // namespace lib_gui::plan::viewport
