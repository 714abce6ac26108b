#include "lib_model/commands/selection_layout.hpp"

#include <limits>
#include <utility>
#include <vector>

#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/model/model.hpp"

namespace lib_model::commands::model {

namespace {

template <class Move>
bool moves_something(const Move& move) {
    const float dx = move.to.x - move.from.x;
    const float dy = move.to.y - move.from.y;
    return dx * dx + dy * dy > std::numeric_limits<float>::epsilon();
}

template <class Move>
std::vector<Move> effective(std::span<const Move> moves) {
    std::vector<Move> kept;
    for (const Move& move : moves) {
        if (moves_something(move)) kept.push_back(move);
    }
    return kept;
}

}  // namespace

lib_utils::Status apply_model_selection_layout_batch(const ModelHandle& model, const UserSettings& user_settings,
                                                     std::span<const PathPointLayoutMove> pathpoint_moves,
                                                     std::span<const SignLayoutMove> sign_moves) {
    const std::vector<PathPointLayoutMove> points = effective(pathpoint_moves);
    const std::vector<SignLayoutMove> signs = effective(sign_moves);
    if (points.empty() && signs.empty()) return {};
    bool project_has_signs = false;
    {
        const auto project = model.write();
        for (const PathPointLayoutMove& move : points) {
            auto index = project->pathpoint_index_by_id(move.point);
            if (!index) return std::unexpected(std::move(index).error());
            if (auto moved = project->move_pathpoint(*index, move.to); !moved) {
                return std::unexpected(std::move(moved).error());
            }
        }
        for (const SignLayoutMove& move : signs) {
            lib_model::sign::Sign* sign = project->signs.get_mut(move.sign);
            if (sign == nullptr) return lib_utils::fail("Sign not found");
            sign->pos2 = move.to;
        }
        project_has_signs = !project->signs.empty();
    }
    if (!points.empty() && project_has_signs) return refresh_signmsgs_for_pathnet_change(model, user_settings);
    return {};
}

ModelCmd::SelectionLayoutBatch reversed_layout(const ModelCmd::SelectionLayoutBatch& batch) {
    ModelCmd::SelectionLayoutBatch reversed{batch.description, {}, {}};
    reversed.pathpoint_moves.reserve(batch.pathpoint_moves.size());
    for (const PathPointLayoutMove& move : batch.pathpoint_moves) {
        reversed.pathpoint_moves.push_back({move.point, move.to, move.from});
    }
    reversed.sign_moves.reserve(batch.sign_moves.size());
    for (const SignLayoutMove& move : batch.sign_moves) reversed.sign_moves.push_back({move.sign, move.to, move.from});
    return reversed;
}

}  // namespace lib_model::commands::model
