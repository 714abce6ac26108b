#pragma once
// Several level viewports of one small model as a dock holds them, for the tests of
// the plan's cross-pane operations (clipboard shortcuts, destination drags): shared
// viewport handles on one bus, a listener collecting what they (and any messenger of
// the test) send, one plan clipboard, a headless GUI context, and the dock's plain
// description of its level panes. Every viewport shows its level at 10 screen points
// per metre with the model origin at (100, 500).

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "level_viewport_probe.hpp"
#include "lib_gui/plan/clipboard.hpp"
#include "lib_gui/plan/dock_level_views.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/testing/headless.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/channel.hpp"

namespace plan_views_testing {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_gui::plan::DockLevelViews;
using lib_gui::plan::ShownLevelPane;
using lib_gui::plan::viewport::LevelViewport;
using lib_model::LevelKey;
using lib_model::messenger::Msg;

inline constexpr float kPlanViewsScale = 10.0f;
inline constexpr Vec2 kPlanViewsOffset{100.0f, 500.0f};

class PlanViews {
public:
    PlanViews(lib_model::model::Model model, const std::vector<LevelKey>& levels)
        : model_(std::move(model)), inbox_(dispatcher_.add_sender()), probe_(dispatcher_.add_sender()) {
        auto [tx, rx] = lib_utils::channel<int>();
        passes_ = std::move(rx);
        dispatcher_.set_post_send([tx = std::move(tx)] { (void)tx.send(1); });
        settings_.write()->project.fit_to_screen = false;
        for (const LevelKey& level : levels) {
            auto viewport = LevelViewport::create(level, model_, settings_, dispatcher_);
            {
                LevelViewport* vp = viewport.get();
                set_view(*vp, lib_gui::plan::viewport::ViewTransform{Vec2{kPlanViewsScale, -kPlanViewsScale},
                                                                      kPlanViewsOffset});
                set_needs_initial_fit(*vp, false);
                vp->set_plan_clipboard(plan_clipboard);
            }
            viewports.push_back(viewport.get());
            shown.push_back(ShownLevelPane{level, viewport.get(), Rect{{0, 0}, {1000, 800}}, true});
            owned.push_back(std::move(viewport));
        }
    }

    DockLevelViews views() const { return DockLevelViews{viewports, shown}; }
    LevelViewport& viewport(std::size_t i) { return *viewports[i]; }
    // Hands viewport `i` to a new owner (a dock declared after these views); the views
    // keep pointing at it.
    std::unique_ptr<LevelViewport> give_viewport(std::size_t i) { return std::move(owned[i]); }
    lib_model::commands::ModelHandle& model() { return model_; }
    lib_gui::Context& ctx() { return gui_.ctx(); }
    lib_gui::testing::Headless& gui() { return gui_; }
    lib_model::messenger::Messenger new_messenger() { return dispatcher_.add_sender(); }
    lib_model::messenger::MsgDispatcher& dispatcher() { return dispatcher_; }
    lib_utils::Shared<lib_settings::settings::Settings>& settings() { return settings_; }

    static Pos2 screen(Pos2 model) {
        return Pos2{model.x * kPlanViewsScale + kPlanViewsOffset.x, -model.y * kPlanViewsScale + kPlanViewsOffset.y};
    }

    // Everything sent on the bus since the last call, in order.
    std::vector<Msg> sent() {
        std::vector<Msg> got;
        probe_.notify_dispatcher(Msg{Msg::SignMsgTextSourceUpdated{}});
        for (;;) {
            while (auto envelope = inbox_.try_recv_with_sender()) {
                if (envelope->sender == probe_.id()) {
                    if (envelope->msg.is<Msg::SignMsgTextSourceUpdated>()) return got;
                    continue;
                }
                got.push_back(std::move(envelope->msg));
            }
            if (!passes_.recv_timeout(std::chrono::seconds(20))) {
                ADD_FAILURE() << "the bus did not relay";
                return got;
            }
        }
    }

private:
    lib_model::messenger::MsgDispatcher dispatcher_;
    lib_model::commands::ModelHandle model_;
    lib_utils::Shared<lib_settings::settings::Settings> settings_;
    lib_model::messenger::Messenger inbox_;
    lib_model::messenger::Messenger probe_;
    lib_utils::Receiver<int> passes_ = lib_utils::channel<int>().second;
    lib_gui::testing::Headless gui_;

public:
    // After the bus: the viewports' messengers go before the dispatcher.
    std::shared_ptr<lib_gui::plan::Clipboard> plan_clipboard = std::make_shared<lib_gui::plan::Clipboard>();
    std::vector<std::unique_ptr<LevelViewport>> owned;
    std::vector<LevelViewport*> viewports;
    std::vector<ShownLevelPane> shown;
};

template <class K>
std::vector<K> plan_views_of_kind(const std::vector<Msg>& messages) {
    std::vector<K> out;
    for (const Msg& msg : messages) {
        if (const auto* k = msg.get_if<K>()) out.push_back(*k);
    }
    return out;
}

}  // namespace plan_views_testing
