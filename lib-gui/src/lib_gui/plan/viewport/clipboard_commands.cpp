// The Copy, Cut, Paste and Copy-as-image commands on a level viewport's selection,
// through the project's shared plan clipboard and the system clipboard (their plain
// steps: selection/plan_clipboard.hpp).
#include <string>
#include <unordered_set>

#include <fmt/format.h>

#include "lib_gui/plan/exporter/plan_files.hpp"
#include "lib_gui/plan/exporter/selection_export.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_log/notice.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/clipboard.hpp"
#include "lib_utils/image/svg_raster.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::plan::viewport {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::pathnet::clipboard";

using lib_model::commands::CommandDescription;
using lib_model::commands::model::ModelCmd;
using lib_model::messenger::Msg;

std::string sign_type_list_text(const std::vector<lib_model::SignTypeKey>& keys) {
    std::string text;
    for (const auto& key : keys) {
        if (!text.empty()) text += ", ";
        text += fmt::format("{}", key);
    }
    return text;
}

}  // namespace

void LevelViewport::copy_selection_to_clipboard_and_clear(Context& ctx) {
    if (!copy_selection_to_clipboard_with_os(selection_, model_, level_, *plan_clipboard_)) return;
    lib_log::Notice("notice-selection-copied").emit(lib_utils::log::Level::Info);
    clear_all_selection(true);
    exit_ui_mode(ctx);
}

void LevelViewport::cut_selection_to_clipboard(Context& ctx) {
    if (!copy_selection_to_clipboard_with_os(selection_, model_, level_, *plan_clipboard_)) return;
    std::optional<ModelCmd> command;
    {
        const auto model = model_.read();
        command =
            build_group_delete_cmd(selection_, *model, level_, CommandDescription::plain("history-cut-selection"));
    }
    if (command) {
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
        const auto& buffer = plan_clipboard_;
        if (buffer->is_empty() || !buffer->bounds || !buffer->centre) return;
        bounds = *buffer->bounds;
        centre = *buffer->centre;
        for (const auto& sign : buffer->signs) sign_types.insert(sign.sign_type_key);
    }
    const Pos2 target = view_.screen_to_model(pane.center());
    const Vec2 offset = clamp_group_delta(bounds, target - centre);
    {
        const auto model = model_.read();
        std::erase_if(sign_types, [&](const lib_model::SignTypeKey& key) { return !model->sign_types.contains(key); });
    }
    PasteCommands paste;
    {
        const auto& buffer = plan_clipboard_;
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
    auto svg = [&] {
        const auto model = model_.read();
        const auto settings = settings_.read();
        return exporter::selection_svg({selection_, level_, view_}, *model, *settings, i18n::context(ctx));
    }();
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
