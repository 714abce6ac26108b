/*
 * Checks the bookkeeping behind pending numeric edits directly on a context, without drawing a
 * field. A scope sets the current owner while its code runs, and set_pending files a field under
 * whichever owner is current at that moment. Queries and cancellation then work per owner or for
 * the whole GUI, so the order of scope and set_pending calls decides what a later cancel reaches.
 */
#include "lib_gui/toolkit/widgets/numeric_input.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "lib_gui/testing/headless.hpp"

namespace numeric_input_test {

using lib_gui::Id;
using lib_gui::widgets::NumericInput;

TEST(PendingNumericEdits, ScopesRecordTheirOwners) {
    lib_gui::testing::Headless gui;
    lib_gui::Context& ctx = gui.ctx();
    const Id calibration = Id::from_text("viewport_ui_mode").with("calibration-numeric");
    const Id settings = Id::from_text("settings_manager_window");
    const Id width_field = Id::from_text("width");
    const Id height_field = Id::from_text("height");
    const Id loose_field = Id::from_text("loose");

    EXPECT_FALSE(NumericInput::has_pending_edits(ctx));
    NumericInput::scope(ctx, calibration, [&] {
        NumericInput::set_pending(ctx, true, width_field);
        // Scopes nest; the innermost owner wins and the outer one comes back.
        NumericInput::scope(ctx, settings, [&] { NumericInput::set_pending(ctx, true, height_field); });
        EXPECT_EQ(NumericInput::current_owner(ctx), calibration);
    });
    EXPECT_FALSE(NumericInput::current_owner(ctx));
    NumericInput::set_pending(ctx, true, loose_field);  // outside any scope

    EXPECT_TRUE(NumericInput::scope_has_pending_edits(ctx, calibration));
    EXPECT_TRUE(NumericInput::scope_has_pending_edits(ctx, settings));
    // Stands in for a drag and an activation left under way on the width field; cancelling its
    // scope has to remove both along with the pending mark.
    ctx.memory().insert<double>(width_field.with("drag"), 2.5);
    ctx.memory().insert<std::uint64_t>(width_field.with("activate"), 9);

    NumericInput::cancel_scope(ctx, calibration);
    EXPECT_FALSE(NumericInput::scope_has_pending_edits(ctx, calibration));
    // The height field was marked while the settings scope was nested in the calibration scope,
    // yet it belongs to settings alone and survives this cancel.
    EXPECT_TRUE(NumericInput::scope_has_pending_edits(ctx, settings));
    EXPECT_EQ(ctx.memory().get<double>(width_field.with("drag")), nullptr);
    EXPECT_EQ(ctx.memory().get<std::uint64_t>(width_field.with("activate")), nullptr);

    // The field outside a scope counts for the whole GUI only.
    NumericInput::cancel_scope(ctx, settings);
    EXPECT_TRUE(NumericInput::has_pending_edits(ctx));
    NumericInput::cancel_pending_edits(ctx);
    EXPECT_FALSE(NumericInput::has_pending_edits(ctx));
}

TEST(PendingNumericEdits, TheOwnerIsRestoredWhenTheScopedCodeThrows) {
    lib_gui::testing::Headless gui;
    lib_gui::Context& ctx = gui.ctx();
    const Id outer = Id::from_text("outer");
    // Sets an owner without a scope, so that there is something to come back to after the throw.
    NumericInput::set_owner(ctx, outer);
    EXPECT_THROW(NumericInput::scope(ctx, Id::from_text("inner"), [] { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(NumericInput::current_owner(ctx), outer);
    EXPECT_EQ(NumericInput::owner_id(), Id::from_text("ovx-numeric-edit-owner"));
}

}  // namespace numeric_input_test
