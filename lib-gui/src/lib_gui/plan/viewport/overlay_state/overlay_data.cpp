// The sign and target-message overlays' data, kept while the model has not changed
// (overlay_caches.hpp), and the sign pulses of a selected target.
#include <algorithm>
#include <memory>

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/plan/viewport/overlay_state/overlay_caches.hpp"
#include "lib_gui/plan/viewport/overlay_state/target_overlay_builds.hpp"
#include "lib_gui/views/inspection/overlay_rows.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/fatal.hpp"

namespace lib_gui::plan::viewport {

OverlayCaches::OverlayCaches(lib_model::commands::ModelHandle model, lib_model::LevelKey level)
    : model_(std::move(model)), level_(level) {}

std::shared_ptr<const views::inspection::TargetMessageOverlayData> OverlayCaches::target(const PathPointId& target,
                                                                                         bool pinned) {
    // Rebuilt only when the model changed since it was built (every sign of the level
    // is scanned); the frames between share the data built, and a change of the pin
    // alone costs one copy.
    const std::uint64_t revision = model_.revision();
    if (!target_ || target_->target != target || target_->revision != revision) {
        std::optional<views::inspection::TargetMessageOverlayData> built;
        {
            const auto model = model_.read();
            built = views::inspection::build_target_message_overlay_data(*model, level_, target, pinned);
        }
        std::shared_ptr<const views::inspection::TargetMessageOverlayData> data;
        if (built) data = std::make_shared<const views::inspection::TargetMessageOverlayData>(std::move(*built));
        target_ = TargetCache{target, pinned, revision, std::move(data)};
    }
    return pinned_target(pinned);
}

std::shared_ptr<const views::inspection::TargetMessageOverlayData> OverlayCaches::pinned_target(bool pinned) {
    TargetCache& cache = *target_;
    if (cache.data && cache.data->pinned != pinned) {
        auto repinned = std::make_shared<views::inspection::TargetMessageOverlayData>(*cache.data);
        repinned->pinned = pinned;
        cache.data = std::move(repinned);
    }
    cache.pinned = pinned;
    return cache.data;
}

void OverlayCaches::install(BuiltTargetOverlay built) {
    const bool pinned = built.data && built.data->pinned;
    std::shared_ptr<const views::inspection::TargetMessageOverlayData> replaced;
    if (target_) replaced = std::move(target_->data);
    target_ = TargetCache{built.target, pinned, built.revision, std::move(built.data)};
    // The replaced overlay (thousands of rows on a large level) is let go off the
    // frame; here only when no thread can be had.
    if (replaced && replaced.use_count() == 1) {
        (void)lib_utils::spawn_detached([replaced = std::move(replaced)]() mutable {
            run_overlay_build_thread_in_background();
            replaced.reset();
        });
    }
}

OverlayCaches::ForFrame OverlayCaches::target_for_frame(const PathPointId& target, bool pinned) {
    if (!off_frame_) return {this->target(target, pinned), false};
    if (auto built = builds_.take_finished()) install(std::move(*built));
    const std::uint64_t revision = model_.revision();
    const bool same_target = target_ && target_->target == target;
    if (same_target && target_->revision == revision) return {pinned_target(pinned), false};
    // Not current: built off the frame, shown when done (a repaint brings that frame);
    // meanwhile the same target's earlier overlay stays.
    builds_.request(model_, level_, target, revision, pinned, repaint_);
    if (!same_target) return {nullptr, true};
    return {pinned_target(pinned), true};
}

void OverlayCaches::wait_for_build() {
    if (auto built = builds_.wait_finished()) install(std::move(*built));
}

std::optional<views::inspection::SignOverlayData> OverlayCaches::sign(const SignKey& sign) {
    // Rebuilt only when the model changed since it was built or another sign is
    // shown; the frames between cost a copy.
    const std::uint64_t revision = model_.revision();
    if (!sign_ || sign_->sign != sign || sign_->revision != revision) {
        std::optional<views::inspection::SignOverlayData> built;
        {
            const auto model = model_.read();
            built = views::inspection::build_sign_overlay_data(*model, sign);
        }
        sign_ = SignCache{sign, revision, std::move(built)};
    }
    return sign_->data;
}

}  // namespace lib_gui::plan::viewport
