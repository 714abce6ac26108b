// The destination drag session's frame steps.
#include "lib_gui/plan/destination_drag/drag_session.hpp"

#include <imgui.h>

#include <algorithm>
#include <utility>

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/frame_marks.hpp"
#include "lib_gui/toolkit/keys.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::plan::destination_drag {
namespace {

using lib_model::DestinationId;
using lib_model::messenger::Msg;

// The ids whose destinations exist, in their order.
std::vector<DestinationId> existing_destinations(const lib_model::model::Model& model,
                                                 const std::vector<DestinationId>& ids) {
    // Building a new list leaves `ids` untouched, so `step` can pass the session's own list and
    // assign the result back over it.
    std::vector<DestinationId> kept;
    for (const auto& id : ids) {
        if (model.destination_dictionary.find_destination(id) != nullptr) kept.push_back(id);
    }
    return kept;
}

}  // namespace

DestinationDragController::DestinationDragController(lib_model::commands::ModelHandle model,
                                                     lib_model::messenger::Messenger messenger)
    : model_(std::move(model)), messenger_(std::move(messenger)) {}

void DestinationDragController::start_destination_drag(const std::vector<DestinationId>& ids,
                                                       const DockLevelViews& views) {
    // Ending the old session first finishes a command batch it may still have open; overwriting
    // `session_` directly would lose the `batch_open` flag that records it.
    cancel_destination_drag(views);
    std::vector<DestinationId> kept;
    {
        // The inner block ends the model read before the session is set up. The ids are copied
        // into `kept`, so nothing refers to the model afterwards.
        const auto model = model_.read();
        kept = existing_destinations(*model, ids);
    }
    if (kept.empty()) return;
    session_ = DestinationDragSession{std::move(kept), false, false};
}

void DestinationDragController::cancel_destination_drag(const DockLevelViews& views) {
    // The session is taken out before the dispatcher is told, so `session_` is already empty
    // during that call, and a second cancel finds nothing and sends no second finish message.
    const std::optional<DestinationDragSession> ended = std::exchange(session_, std::nullopt);
    if (ended && ended->batch_open) messenger_.notify_dispatcher(Msg{Msg::FinishModelCommandBatch{}});
    // Runs even when no session was active, so stale drag flags and hover targets are cleared
    // either way.
    end_session(views);
}

void DestinationDragController::end_session(const DockLevelViews& views) {
    for (viewport::LevelViewport* viewport : views.viewports) {
        viewport->destination_drop().set_drag_active(false);
        viewport->destination_drop().set_hover_target(std::nullopt);
    }
}

bool DestinationDragController::handle_destination_drag_shortcuts(Context& ctx, const DockLevelViews& views) {
    // Tested before the key is consumed, so Escape stays available to other handlers while nothing
    // is dragged.
    if (!session_) return false;
    if (!consume_key(ctx, Modifiers::none(), Key::Escape)) return false;
    lib_gui::suppress_floating_window_escape(ctx);
    cancel_destination_drag(views);
    return true;
}

std::optional<lib_model::LevelKey> hovered_level_at(const DockLevelViews& views, Pos2 pointer) {
    for (const auto& pane : views.shown) {
        // A pane that has no rectangle yet, or whose area is covered by a window, is skipped, and
        // the first match in the dock's order wins.
        if (pane.rect && pane.area_hovered && pane.rect->contains(pointer)) return pane.level;
    }
    return std::nullopt;
}

std::optional<DragCardPaint> DestinationDragController::step(const DragPointerInput& input,
                                                             const DockLevelViews& views) {
    if (!session_) {
        end_session(views);
        return std::nullopt;
    }
    {
        const auto model = model_.read();
        // Destinations can be deleted between two frames of a drag. The filter keeps the order, so
        // the front id is still the next one to place.
        session_->destination_ids = existing_destinations(*model, session_->destination_ids);
    }
    // Keeps the rule that a session's list is never empty; `front()` below depends on it.
    if (session_->destination_ids.empty()) {
        cancel_destination_drag(views);
        return std::nullopt;
    }

    const std::optional<lib_model::LevelKey> hovered =
        input.pointer ? hovered_level_at(views, *input.pointer) : std::nullopt;
    const ShownLevelPane* hovered_pane = hovered ? views.shown_pane(*hovered) : nullptr;
    // Null also when the hovered pane has no viewport. When it is set, `input.pointer` has a value
    // too, because a level is only looked up from a pointer; the dereferences below rely on that.
    viewport::LevelViewport* const hovered_viewport = hovered_pane ? hovered_pane->viewport : nullptr;
    const DestinationId first = session_->destination_ids.front();
    std::optional<lib_model::PathPointId> drop_target;
    // Kept apart from `drop_target`: the plan may accept the destination although no target point
    // was found under the pointer. The release of several tests `droppable`, while the card text
    // is told about `drop_target`.
    bool droppable = false;
    if (hovered_viewport) {
        droppable = viewport::can_drop_destination(*hovered_viewport, first);
        if (droppable) {
            drop_target =
                viewport::destination_drop_target_at_screen_pos(*hovered_viewport, input.pointer->x, input.pointer->y);
        }
    }
    for (viewport::LevelViewport* viewport : views.viewports) {
        // Written to every viewport on every step, so the plan the pointer has just left loses its
        // highlight.
        viewport->destination_drop().set_hover_target(hovered && viewport->level_key() == *hovered ? drop_target
                                                                                                    : std::nullopt);
    }

    // Needs a hovered viewport, which the callers test first. A failed drop leaves the session as
    // it was.
    const auto place = [&](bool in_batch) -> bool {
        auto placed =
            viewport::apply_destination_drop(*hovered_viewport, first, in_batch, input.pointer->x, input.pointer->y);
        if (!placed) return false;  // the user may try elsewhere
        hovered_viewport->destination_drop().pulse_point(*placed, input.time);
        return true;
    };
    if (session_->placement_mode) {
        // `place` stands last because it performs the drop: the click and the viewport must be
        // settled before it runs. With three ids, the first two clicks shorten the list to two and
        // then one; the third empties it, and the cancel finishes the batch.
        if (input.primary_clicked && hovered_viewport && place(true)) {
            session_->destination_ids.erase(session_->destination_ids.begin());
            if (session_->destination_ids.empty()) {
                cancel_destination_drag(views);
                return std::nullopt;
            }
        }
    } else if (input.any_released) {
        // A single destination ends its session on release whether or not it was placed, and its
        // drop is made without a surrounding batch.
        if (session_->destination_ids.size() == 1) {
            if (hovered_viewport) (void)place(false);
            cancel_destination_drag(views);
            return std::nullopt;
        }
        if (!hovered || !droppable) {
            cancel_destination_drag(views);
            return std::nullopt;
        }
        // The release that enters placement mode places nothing itself; the first destination
        // waits for a click in a later frame.
        session_->placement_mode = true;
        if (!session_->batch_open) {
            messenger_.notify_dispatcher(Msg{Msg::BeginModelCommandBatch{
                lib_model::commands::CommandDescription::plain("history-drop-target-destinations")}});
            session_->batch_open = true;
        }
    }

    // The session goes on without a known pointer; only the card is left out.
    if (!input.pointer) return std::nullopt;
    std::optional<DragCardPaint> card;
    {
        const auto model = model_.read();
        card = DragCardPaint{*input.pointer, drag_card_text(*model, session_->destination_ids, session_->placement_mode,
                                                            hovered, drop_target.has_value())};
    }
    return card;
}

DragPointerInput read_drag_pointer_input() {
    const ImGuiIO& io = ImGui::GetIO();
    DragPointerInput input;
    // ImGui marks a missing mouse with an invalid position, which leaves `pointer` empty here.
    if (ImGui::IsMousePosValid(&io.MousePos)) input.pointer = Pos2{io.MousePos.x, io.MousePos.y};
    // A click: the primary button went up without the press having moved past the
    // drag threshold.
    input.primary_clicked = ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
                            io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] <
                                io.MouseDragThreshold * io.MouseDragThreshold;
    // Covers ImGui's left, right and middle buttons, so a drag ends whichever of them is let go.
    for (int button = 0; button < 3; ++button) input.any_released = input.any_released || ImGui::IsMouseReleased(button);
    input.time = ImGui::GetTime();
    return input;
}

void DestinationDragController::handle_destination_drag_session(Context& ctx, const DockLevelViews& views) {
    const std::optional<DragCardPaint> card = step(read_drag_pointer_input(), views);
    if (!card) return;
    std::vector<lib_model::text_render::UniversalFallbackFont> font_order;
    {
        const auto model = model_.read();
        // The font order is copied so that the model read can end before the painting starts.
        font_order = model->universal_font_order;
    }
    paint_drag_card(ctx, *card, font_order);
    ctx.request_repaint();
}

}  // namespace lib_gui::plan::destination_drag
