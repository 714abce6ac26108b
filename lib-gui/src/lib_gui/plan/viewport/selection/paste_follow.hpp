#pragma once
// Following a paste: the items a paste creates are selected once they are all in the
// model, and kept selected for a moment, during which selections announced by other
// views are not followed (the paste's own announcements would undo it). A paste whose
// items never all appear (its command failed) is given up after a while.
//
// The part keeps the paste and the times; the viewport resolves the items against the
// model and selects them.

#include <optional>

#include "lib_gui/plan/viewport/interaction_state.hpp"

namespace lib_gui::plan::viewport {

// How long a paste keeps its items selected.
inline constexpr double kPasteReselectSeconds = 0.75;
// How long a paste may wait for its items before it is given up (the paste failed).
inline constexpr double kPasteResolveTimeoutSeconds = 3.0;

class PasteFollow {
public:
    // A paste creating `items` was sent.
    void start(PasteSelection items);
    // The paste whose items are awaited, if any.
    const PasteSelection* waiting() const { return waiting_ ? &*waiting_ : nullptr; }
    // Its items are all in the model at `now`: they are kept selected until
    // `kPasteReselectSeconds` later.
    void arrived(double now);
    // Its items are not all there at `now`: given up `kPasteResolveTimeoutSeconds` after
    // the first such frame.
    void still_missing(double now);
    // The paste whose items are kept selected at `now`, if any; one whose time is over
    // is let go.
    const PasteSelection* reselecting(double now);
    // Whether a selection announced by another view is followed at `now`.
    bool follows_other_views(double now) const;

private:
    std::optional<PasteSelection> waiting_;
    std::optional<double> waiting_since_;
    std::optional<PasteSelection> reselected_;
    std::optional<double> reselect_until_;
    std::optional<double> ignore_other_views_until_;
};

}  // namespace lib_gui::plan::viewport
