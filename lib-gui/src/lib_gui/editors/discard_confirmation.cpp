/*
 * Draws a modal question for one frame and turns its ways out into two results: the return value
 * reports a click on Discard, and `open` goes false for any way out. The discarding itself is left
 * to the caller.
 */
#include "lib_gui/editors/discard_confirmation.hpp"

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/modal.hpp"

namespace lib_gui::editors {

bool show_discard_confirmation(Context& ctx, std::string_view modal_id, lib_i18n::MessageId title,
                               lib_i18n::MessageId prompt, bool& open) {
    bool discard = false;
    bool keep = false;
    lib_gui::Modal dialog(ctx, modal_id);
    const auto outcome = dialog.with_width(lib_gui::width(360.0f)).show([&] {
        lib_gui::header(ctx, i18n::text(ctx, title));
        lib_gui::vertical_body(ctx, [&] { ImGui::TextWrapped("%s", i18n::text(ctx, prompt).c_str()); });
        lib_gui::footer(ctx);
        discard = ImGui::Button(i18n::text(ctx, "configurator-discard").c_str());
        keep = lib_gui::right_button(i18n::text(ctx, "configurator-keep-editing"));
        if (discard || keep) dialog.request_close();
    });
    // `open` is cleared here but not read, so calling while it holds is up to the caller.
    if (discard || keep || outcome.should_close) open = false;
    return discard;
}

}  // namespace lib_gui::editors
