/*
 * Follows fallback fonts from request to installation: first the queue's states alone, then the
 * queue kept in a GUI context, then FontStep, which takes the wanted lists, runs the loader and
 * installs the result. A font moves from Requested through Loading to Loaded or Failed, and a
 * retry puts a failed one back. Whether work was done is read indirectly, from the loader's call
 * count and the context's repaint deadline.
 */
#include "lib_gui/toolkit/fonts/font_load_queue.hpp"

#include <gtest/gtest.h>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/toolkit/fonts/install.hpp"

namespace font_load_queue_test {

using lib_gui::fonts::FontLoadQueue;
using lib_gui::fonts::FontLoadStatus;
using State = FontLoadStatus::State;
using F = lib_gui::fonts::UniversalFallbackFont;

TEST(FontLoadQueue, StatusesAndOrder) {
    FontLoadQueue queue;
    EXPECT_TRUE(queue.request(F::KR));
    EXPECT_TRUE(queue.request(F::Arabic));
    EXPECT_TRUE(queue.request(F::JP));
    EXPECT_FALSE(queue.request(F::KR));
    EXPECT_EQ(queue.size(), 3u);
    // Requested as KR, Arabic, JP but handed out as Arabic, JP, KR, so the order is not that of
    // the requests. The call also moves the fonts to Loading, which is why the next one returns
    // nothing.
    EXPECT_EQ(queue.start_pending(), (std::vector{F::Arabic, F::JP, F::KR}));
    EXPECT_EQ(queue.status(F::JP)->state, State::Loading);
    EXPECT_TRUE(queue.start_pending().empty());

    queue.complete(F::Arabic, lib_utils::ok());
    queue.complete(F::JP, lib_utils::fail("unreadable"));
    queue.complete(F::SC, lib_utils::ok());  // absent: added
    EXPECT_EQ(queue.status(F::Arabic)->state, State::Loaded);
    EXPECT_EQ(*queue.status(F::JP), (FontLoadStatus{State::Failed, "unreadable"}));
    EXPECT_EQ(queue.status(F::SC)->state, State::Loaded);
    EXPECT_TRUE(queue.has_failures());
    EXPECT_FALSE(queue.request(F::Arabic));  // loaded is final

    queue.retry_failed();
    EXPECT_FALSE(queue.has_failures());
    EXPECT_EQ(*queue.status(F::JP), FontLoadStatus{});
    EXPECT_EQ(queue.status(F::Arabic)->state, State::Loaded);
}

TEST(FontLoadQueue, SharedPerContextRepaintsAndSurvivesTheProjectReset) {
    lib_gui::testing::Headless gui;
    lib_gui::Context& ctx = gui.ctx();
    // Reading the deadline and then beginning a frame clears the request, so each call reports
    // only what was asked since the previous one. The first call below drops whatever setting up
    // left behind.
    const auto repaint_asked = [&] {
        const bool asked = ctx.repaint()->deadline().has_value();
        ctx.repaint()->begin_frame(lib_gui::Repaint::Clock::now());
        return asked;
    };
    repaint_asked();
    lib_gui::fonts::request(ctx, F::TC);
    EXPECT_TRUE(repaint_asked());
    lib_gui::fonts::request(ctx, F::TC);
    EXPECT_FALSE(repaint_asked());
    lib_gui::fonts::retry_failed(ctx);  // nothing failed, still a repaint
    EXPECT_TRUE(repaint_asked());

    // The project's UI reset keeps the queue; clearing the memory alone does not.
    const lib_gui::fonts::FontLoadQueue kept = lib_gui::fonts::queue(ctx);
    ctx.reset_project_ui();
    EXPECT_EQ(lib_gui::fonts::queue(ctx).status(F::TC)->state, State::Requested);
    ctx.memory().clear();
    EXPECT_EQ(lib_gui::fonts::queue(ctx).size(), 0u);
    // The kept queue is a copy taken before the clear, so it still holds the TC request.
    lib_gui::fonts::restore(ctx, kept);
    EXPECT_EQ(lib_gui::fonts::queue(ctx).status(F::TC)->state, State::Requested);
    EXPECT_EQ(lib_gui::fonts::queue(ctx).size(), kept.size());
}

TEST(FontStep, LoadsRequestedFontsAndInstallsOnlyWhenSomethingChanged) {
    lib_gui::testing::Headless gui;
    lib_gui::Context& ctx = gui.ctx();
    int loads = 0;
    bool sc_available = false;
    lib_gui::fonts::FontStep step([&](F font) -> lib_utils::Result<lib_gui::fonts::FontBytes> {
        ++loads;
        if (font == F::SC && !sc_available) return lib_utils::fail("collection missing");
        return lib_gui::fonts::fallback_font(font);
    });
    const auto universal = [&] {
        return *ctx.fonts().definitions().family(lib_gui::fonts::FontFamily::named("Universal Text"));
    };

    step.run(ctx, {}, {});
    ASSERT_TRUE(step.installed_project_fonts());
    EXPECT_EQ(universal().back(), "Noto Sans Symbols2");

    const std::vector project{F::Arabic, F::SC};
    step.run(ctx, project, {});
    // A reference, not a copy: the checks after the later runs read the live queue through it.
    const auto& queue = lib_gui::fonts::queue(ctx);
    EXPECT_EQ(queue.status(F::Arabic)->state, State::Loaded);
    EXPECT_EQ(queue.status(F::SC)->state, State::Failed);
    EXPECT_EQ(universal().back(), "Noto Sans Arabic");

    // Unchanged lists: no loading, no installation (which would ask for a repaint).
    const int loads_before = loads;
    ctx.repaint()->begin_frame(lib_gui::Repaint::Clock::now());
    step.run(ctx, project, {});
    // The failed SC is not tried again by itself, otherwise the count would rise here.
    EXPECT_EQ(loads, loads_before);
    EXPECT_FALSE(ctx.repaint()->deadline());

    // The user retries once the collection is there: the font loads and is installed
    // although the lists did not change.
    sc_available = true;
    lib_gui::fonts::retry_failed(ctx);
    step.run(ctx, project, {});
    EXPECT_EQ(queue.status(F::SC)->state, State::Loaded);
    // SC follows Arabic in the project list, so once loaded it takes the end of the chain that
    // Arabic held before.
    EXPECT_EQ(universal().back(), "Noto Sans SC");
}

}  // namespace font_load_queue_test
