/*
 * Moves a batch of path points and signs and builds the batch that undoes it. The inverse is first
 * filled with every move reversed, then its targets are corrected from the positions found in the
 * model. Lookups collect all targets before the first position is written, and the message refresh
 * follows once the write lock is gone.
 */
#include "lib_model/commands/selection_layout.hpp"

#include <limits>
#include <utility>
#include <vector>

#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/model/model.hpp"

namespace lib_model::commands::model {

namespace {

// Compares the squared distance with float epsilon, about 1.19e-7, which saves a square root. A
// shift of 0.0003 gives 9e-8 and counts as no move; a shift of 0.001 gives 1e-6 and counts.
template <class Move>
bool moves_something(const Move& move) {
    const float dx = move.to.x - move.from.x;
    const float dy = move.to.y - move.from.y;
    return dx * dx + dy * dy > std::numeric_limits<float>::epsilon();
}

}  // namespace

// With before (0,0) and after (5,0), a held (5,0) gives (0,0), while a held (1,0) gives (1,0). The
// comparison is exact, without a tolerance.
lib_geometry::Pos2 captured_move_origin(lib_geometry::Pos2 held, lib_geometry::Pos2 before, lib_geometry::Pos2 after) {
    return held == after ? before : held;
}

lib_utils::Result<ModelCmd::SelectionLayoutBatch> apply_model_selection_layout_batch(
    const ModelHandle& model, const UserSettings& user_settings, const ModelCmd::SelectionLayoutBatch& batch) {
    ModelCmd::SelectionLayoutBatch inverse{batch.description, {}, {}};
    inverse.pathpoint_moves.reserve(batch.pathpoint_moves.size());
    inverse.sign_moves.reserve(batch.sign_moves.size());
    // The inverse keeps one entry per move, skipped ones included, so index i below addresses the
    // same element in both batches.
    for (const PathPointLayoutMove& move : batch.pathpoint_moves) {
        inverse.pathpoint_moves.push_back({move.point, move.to, move.from});
    }
    for (const SignLayoutMove& move : batch.sign_moves) inverse.sign_moves.push_back({move.sign, move.to, move.from});

    const auto any_moves = [](const auto& moves) {
        for (const auto& move : moves) {
            if (moves_something(move)) return true;
        }
        return false;
    };
    if (!any_moves(batch.pathpoint_moves) && !any_moves(batch.sign_moves)) return inverse;

    bool points_moved = false;
    bool project_has_signs = false;
    {
        const auto project = model.write();
        // Every element and where it stands, before anything moves.
        std::vector<std::pair<graph::NodeIndex, lib_geometry::Pos2>> points;
        for (std::size_t i = 0; i < batch.pathpoint_moves.size(); ++i) {
            const PathPointLayoutMove& move = batch.pathpoint_moves[i];
            if (!moves_something(move)) continue;
            auto index = project->pathpoint_index_by_id(move.point);
            if (!index) return std::unexpected(std::move(index).error());
            auto point = project->pathpoint(*index);
            if (!point) return std::unexpected(std::move(point).error());
            inverse.pathpoint_moves[i].to = captured_move_origin((*point)->pos2, move.from, move.to);
            points.emplace_back(*index, move.to);
        }
        // Holds pointers into the project's signs until the writes below, so no sign may be added
        // or removed in between.
        std::vector<std::pair<lib_model::sign::Sign*, lib_geometry::Pos2>> signs;
        for (std::size_t i = 0; i < batch.sign_moves.size(); ++i) {
            const SignLayoutMove& move = batch.sign_moves[i];
            if (!moves_something(move)) continue;
            lib_model::sign::Sign* sign = project->signs.get_mut(move.sign);
            if (sign == nullptr) return lib_utils::fail("Sign not found");
            inverse.sign_moves[i].to = captured_move_origin(sign->pos2, move.from, move.to);
            signs.emplace_back(sign, move.to);
        }
        for (const auto& [index, to] : points) {
            if (auto moved = project->move_pathpoint(index, to); !moved) return std::unexpected(std::move(moved).error());
        }
        for (const auto& [sign, to] : signs) sign->pos2 = to;
        points_moved = !points.empty();
        project_has_signs = !project->signs.empty();
    }
    // Runs outside the block above because the refresh works through the model handle and the
    // write lock must be released by then.
    if (points_moved && project_has_signs) {
        if (auto refreshed = refresh_signmsgs_for_pathnet_change(model, user_settings); !refreshed) {
            return std::unexpected(std::move(refreshed).error());
        }
    }
    return inverse;
}

}  // namespace lib_model::commands::model
