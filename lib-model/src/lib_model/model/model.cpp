#include "lib_model/model/model.hpp"

#include <cmath>
#include <utility>
#include <variant>

#include "lib_utils/overloaded.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_model::model {
using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_utils::fail;
using lib_utils::Status;
using units::LengthUnit;

namespace {

constexpr std::string_view kUnsavedStem = "ovx-project";

bool finite(Pos2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// `p` converted as every measurement-space position is: x × metres per `from` ÷
// metres per `to`, in 32-bit floats.
Pos2 convert(Pos2 p, LengthUnit from, LengthUnit to) {
    return {units::convert(p.x, from, to), units::convert(p.y, from, to)};
}

// The rectangle widened to hold `p`; a NaN coordinate yields to the other value.
void widen(Rect& rect, Pos2 p) {
    rect.min.x = std::fmin(rect.min.x, p.x);
    rect.min.y = std::fmin(rect.min.y, p.y);
    rect.max.x = std::fmax(rect.max.x, p.x);
    rect.max.y = std::fmax(rect.max.y, p.y);
}

std::unexpected<lib_utils::Error> not_finite_in(LengthUnit unit) {
    return fail("Positions and distances cannot be expressed in {}: a value would not be a finite number",
                units::name(unit));
}

}  // namespace

std::string default_group_name_prefix_default() { return "Group"; }

Status Model::set_length_unit(LengthUnit unit) {
    if (unit == length_unit) return {};
    const LengthUnit from = length_unit;

    // Everything is converted into copies first, so a failure changes nothing.
    level::levels::Levels converted_levels;
    for (const auto& [key, level] : levels.iter()) {
        level::levels::Level copy = level;
        if (auto s = copy.set_length_unit(unit); !s) return s;
        converted_levels.insert_with_key(key, std::move(copy));
    }

    path::PathGraph converted_paths = paths;
    for (auto node : converted_paths.nodes_mut()) {
        Pos2& pos = node.weight.pos2;
        const Pos2 to = convert(pos, from, unit);
        if (finite(pos) && !finite(to)) return not_finite_in(unit);
        pos = to;
    }
    if (auto s = path_network::update_all_pathsegment_length(converted_paths); !s) return s;
    for (const auto& edge : converted_paths.edges()) {
        if (!std::isfinite(edge.weight.length)) return not_finite_in(unit);
    }

    sign::SignMap converted_signs = signs;
    for (auto& [key, sign] : converted_signs) {
        const Pos2 to = convert(sign.pos2, from, unit);
        if (finite(sign.pos2) && !finite(to)) return not_finite_in(unit);
        sign.pos2 = to;
    }

    const float ratio = units::meters_per_unit(from) / units::meters_per_unit(unit);
    sign_msg::SignMsgMap converted_messages = sign_messages;
    bool messages_finite = true;
    converted_messages.modify_each([&](const SignMsgKey&, sign_msg::SignMsgType& message) {
        std::visit(lib_utils::overloaded{
                       [](sign_msg::SignMsgIdAuto&) {},  // no distance
                       [&](auto& m) {
                           const float to = m.distance * ratio;
                           if (std::isfinite(m.distance) && !std::isfinite(to)) messages_finite = false;
                           m.distance = to;
                       },
                   },
                   message.kind);
    });
    if (!messages_finite) return not_finite_in(unit);

    levels = std::move(converted_levels);
    paths = std::move(converted_paths);
    signs = std::move(converted_signs);
    sign_messages = std::move(converted_messages);
    length_unit = unit;
    return {};
}

std::string Model::file_stem() const {
    if (!file_path) return std::string(kUnsavedStem);
    const std::filesystem::path name = file_path->filename();
    if (name.empty() || name == "." || name == "..") return std::string(kUnsavedStem);
    std::string stem = name.stem().string();
    if (stem.empty() || !lib_utils::is_valid_utf8(stem)) return std::string(kUnsavedStem);
    return stem;
}

Rect Model::bounding_rect(const LevelKey& level) const {
    Rect rect{Pos2{0.0f, 0.0f}, Pos2{0.0f, 0.0f}};
    for (const auto& node : paths.nodes()) {
        if (node.weight.level_key == level) widen(rect, node.weight.pos2);
    }
    if (const auto* found = levels.find(level)) {
        widen(rect, found->ms_rect.min);
        widen(rect, found->ms_rect.max);
    }
    return rect;
}

}  // namespace lib_model::model
