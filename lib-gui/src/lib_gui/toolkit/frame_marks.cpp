/*
 * Implements one-frame marks by storing the current frame number under an id and comparing it on
 * reading, so a mark lapses by itself and needs no clearing. Within a frame the suppressing call
 * has to come before the query, which otherwise answers false.
 */
#include "lib_gui/toolkit/frame_marks.hpp"

#include <cstdint>

#include "lib_gui/toolkit/context.hpp"

namespace lib_gui {
namespace {

Id escape_suppressed_id() { return Id::from_text("floating_window_escape_suppressed_frame"); }
Id delete_suppressed_id() { return Id::from_text("level_viewport_delete_suppressed_frame"); }

bool mark_holds(Context& ctx, Id id) {
    const std::uint64_t* frame = ctx.memory().get<std::uint64_t>(id);
    // A mark written in frame 41 reads true in 41 and false in 42; null means that it was never
    // set.
    return frame != nullptr && *frame == ctx.frame_number();
}

}  // namespace

void suppress_floating_window_escape(Context& ctx) {
    ctx.memory().insert<std::uint64_t>(escape_suppressed_id(), ctx.frame_number());
}

bool is_floating_window_escape_suppressed(Context& ctx) { return mark_holds(ctx, escape_suppressed_id()); }

void suppress_level_viewport_delete(Context& ctx) {
    ctx.memory().insert<std::uint64_t>(delete_suppressed_id(), ctx.frame_number());
}

bool is_level_viewport_delete_suppressed(Context& ctx) { return mark_holds(ctx, delete_suppressed_id()); }

}  // namespace lib_gui
