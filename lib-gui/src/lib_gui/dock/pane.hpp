#pragma once
// The panes of the project window's dock: one plan canvas per open level, the message
// schedule, the destination dictionary, the retired planner view, the sign bill of
// quantities and the sign-face pane. The order of the kinds is fixed: the stored
// layout and the default layout rely on it.

#include <cstdint>
#include <string_view>
#include <variant>

#include "lib_model/keys.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_gui::dock {

struct Pane {
    struct PathNetwork {
        lib_model::LevelKey level;
        bool operator==(const PathNetwork&) const = default;
    };
    struct MessageSchedule {
        bool operator==(const MessageSchedule&) const = default;
    };
    struct DestinationDictionary {
        bool operator==(const DestinationDictionary&) const = default;
    };
    // Shows nothing; removed whenever a stored layout is restored.
    struct DestinationPlannerView {
        bool operator==(const DestinationPlannerView&) const = default;
    };
    struct SignBoq {
        bool operator==(const SignBoq&) const = default;
    };
    struct SignEditorVC {
        bool operator==(const SignEditorVC&) const = default;
    };

    std::variant<PathNetwork, MessageSchedule, DestinationDictionary, DestinationPlannerView, SignBoq, SignEditorVC>
        kind;
    OVX_VARIANT_HOLDER(kind)

    bool operator==(const Pane&) const = default;
};

// The stored name of each kind, in tag order.
inline constexpr std::string_view kPaneKindNames[] = {"PathNetwork", "MessageSchedule",        "DestinationDictionary",
                                                      "DestinationPlannerView", "SignBoq", "SignEditorVC"};

}  // namespace lib_gui::dock
