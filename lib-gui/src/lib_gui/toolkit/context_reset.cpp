// The project's UI reset (project_ui_reset.hpp): the GUI memory and the toolkit state.
#include <imgui.h>
#include <imgui_internal.h>

#include <utility>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/fonts/font_load_queue.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/project_ui_reset.hpp"

namespace lib_gui {

void reset_project_ui(Context& ctx) { ctx.reset_project_ui(); }

void Context::reset_project_ui() {
    lib_i18n::UiContext texts = i18n::context(*this);
    fonts::FontLoadQueue font_loads = std::move(fonts::queue(*this));
    memory_.clear();
    if (imgui_->WithinFrameScope) {
        toolkit_reset_pending_ = true;
    } else {
        reset_toolkit_state();
    }
    fonts::restore(*this, std::move(font_loads));
    i18n::install(*this, std::move(texts));
    request_repaint();
}

// A fresh toolkit context in place of the current one: no windows, popups, focus,
// active or hovered items, tables or tab bars. It shares the font atlas and takes
// over the input and output state (the window back ends' data among it), the style
// and the frame counter, so frame numbers keep growing.
void Context::reset_toolkit_state() {
    toolkit_reset_pending_ = false;
    ImGuiContext* previous = imgui_;
    ImGuiContext* fresh = ImGui::CreateContext(font_atlas_);
    fresh->IO = previous->IO;
    fresh->Style = previous->Style;
    fresh->Time = previous->Time;
    fresh->FrameCount = previous->FrameCount;
    fresh->FrameCountEnded = previous->FrameCountEnded;
    fresh->FrameCountRendered = previous->FrameCountRendered;
    ImGui::DestroyContext(previous);
    imgui_ = fresh;
    make_current();
}

}  // namespace lib_gui
