#pragma once
// What the inspection overlays of a level viewport show, as plain data handed to the
// plan painter: the open sign overlay (a sign's face sections, each with its message
// rows) and the open target-message overlay (the signs whose messages lead to one
// target point). Rows are built from the stored sign messages by the overlay row
// builders; the painter lays them out.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lib_model/keys.hpp"
#include "lib_model/routing/route_choice.hpp"

namespace lib_gui::pathnet {

// One message of a sign as an overlay row.
struct SignOverlayRow {
    lib_model::SignMsgKey message;
    // The points of the route behind the message, when it has one.
    std::optional<std::vector<lib_model::PathPointId>> route;
    // Whether the message is shown on the sign.
    bool shown = false;
    // How the route was chosen among its alternatives, when known.
    std::optional<lib_model::routing::RouteChoiceDiagnostics> route_choice;

    bool operator==(const SignOverlayRow&) const = default;
};

struct SignOverlayFaceSection {
    std::string label;
    std::vector<SignOverlayRow> rows;
    std::size_t shown_count = 0;

    bool operator==(const SignOverlayFaceSection&) const = default;
};

struct SignOverlayData {
    std::string display_code;
    std::vector<SignOverlayFaceSection> faces;
    lib_model::SignKey sign;
    bool pinned = false;

    bool operator==(const SignOverlayData&) const = default;
};

struct TargetMessageOverlaySignData {
    std::string display_code;
    lib_model::SignKey sign;
    std::vector<SignOverlayFaceSection> faces;

    bool operator==(const TargetMessageOverlaySignData&) const = default;
};

struct TargetMessageOverlayData {
    std::vector<TargetMessageOverlaySignData> signs;
    lib_model::PathPointId target;
    bool pinned = false;

    bool operator==(const TargetMessageOverlayData&) const = default;
};

}  // namespace lib_gui::pathnet
