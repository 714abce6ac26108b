#pragma once
// The inspection overlays' data a level viewport shows, kept per model revision: the
// sign overlay of one sign (its route plans take far longer than a frame) and the target
// overlay of one target point, which frames share uncopied and which is built off the
// frame (target_overlay_builds.hpp) unless told otherwise. A replaced target overlay
// (thousands of rows on a large level) is let go on a thread of its own. Main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "lib_gui/plan/viewport/overlay_state/target_overlay_builds.hpp"
#include "lib_gui/toolkit/repaint.hpp"
#include "lib_gui/views/inspection/overlay_data.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"

namespace lib_gui::plan::viewport {

class OverlayCaches {
public:
    OverlayCaches(lib_model::commands::ModelHandle model, lib_model::LevelKey level);

    // The target overlay's data with the pin `pinned` (none: it cannot be built), built
    // here unless the model is unchanged since the cached one of the same target (a
    // change of the pin alone costs one copy).
    std::shared_ptr<const views::inspection::TargetMessageOverlayData> target(const lib_model::PathPointId& target,
                                                                              bool pinned);
    // What a frame shows of the target overlay: the cached data when current; else,
    // while it is built off the frame, the cached data of the same target built from an
    // earlier model, or none, with `building` set. Built in the frame when building off
    // the frame is switched off.
    struct ForFrame {
        std::shared_ptr<const views::inspection::TargetMessageOverlayData> data;
        bool building = false;
    };
    ForFrame target_for_frame(const lib_model::PathPointId& target, bool pinned);
    // The sign overlay's data, rebuilt only when the model changed or another sign is
    // asked for.
    std::optional<views::inspection::SignOverlayData> sign(const lib_model::SignKey& sign);

    // The toolkit's repaint handle, for builds that end between frames (the frame hands
    // it over).
    void set_repaint(std::shared_ptr<Repaint> repaint) { repaint_ = std::move(repaint); }
    // Whether frames build the target overlay off the frame (on by default).
    void set_built_off_frame(bool off_frame) { off_frame_ = off_frame; }
    // The threads a build off the frame takes.
    void set_build_threads(std::size_t threads) { builds_.set_threads(threads); }
    // Waits for the build off the frame, if any, and installs it.
    void wait_for_build();
    // Waits until the running build, if any, has ended; the next frame installs it.
    void wait_for_build_end() { builds_.wait_ended(); }

private:
    struct TargetCache {
        lib_model::PathPointId target;
        bool pinned = false;
        std::uint64_t revision = 0;
        std::shared_ptr<const views::inspection::TargetMessageOverlayData> data;
    };
    struct SignCache {
        lib_model::SignKey sign;
        std::uint64_t revision = 0;
        std::optional<views::inspection::SignOverlayData> data;
    };
    // The cache's data with the pin asked for (one copy when the pin changed).
    std::shared_ptr<const views::inspection::TargetMessageOverlayData> pinned_target(bool pinned);
    // Installs a build finished off the frame.
    void install(BuiltTargetOverlay built);

    lib_model::commands::ModelHandle model_;
    lib_model::LevelKey level_;
    std::optional<TargetCache> target_;
    std::optional<SignCache> sign_;
    TargetOverlayBuilds builds_;
    bool off_frame_ = true;
    std::shared_ptr<Repaint> repaint_;
};

}  // namespace lib_gui::plan::viewport
