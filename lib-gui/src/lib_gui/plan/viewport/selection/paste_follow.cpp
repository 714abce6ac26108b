/*
 * Moves a paste from awaited to held selected, on times the caller passes in. After start, the
 * caller reports each frame through arrived or still_missing, then polls reselecting.
 */
#include "lib_gui/plan/viewport/selection/paste_follow.hpp"

#include <utility>

namespace lib_gui::plan::viewport {

void PasteFollow::start(PasteSelection items) {
    waiting_ = std::move(items);
    waiting_since_.reset();
}

void PasteFollow::arrived(double now) {
    reselected_ = std::exchange(waiting_, std::nullopt);
    waiting_since_.reset();
    reselect_until_ = now + kPasteReselectSeconds;
    ignore_other_views_until_ = now + kPasteReselectSeconds;
}

void PasteFollow::still_missing(double now) {
    // Counted from the first miss, not from start: first missing at 10.0, given up at 13.0.
    if (!waiting_since_) waiting_since_ = now;
    if (now - *waiting_since_ >= kPasteResolveTimeoutSeconds) {
        waiting_.reset();
        waiting_since_.reset();
    }
}

const PasteSelection* PasteFollow::reselecting(double now) {
    if (!reselected_) return nullptr;
    if (!reselect_until_ || now >= *reselect_until_) {
        reselected_.reset();
        reselect_until_.reset();
        return nullptr;
    }
    return &*reselected_;
}

bool PasteFollow::follows_other_views(double now) const {
    // An expired hold still blocks until reselecting clears it.
    if (waiting_ || reselected_) return false;
    return !ignore_other_views_until_ || !(now < *ignore_other_views_until_);
}

}  // namespace lib_gui::plan::viewport
