/*
 * Turns the order snapshot the model makes for a copied sign into the state a level copy works
 * with, passing a snapshot error on and reducing each face reference to its bare index.
 */
#include "lib_model/model/level_copy_orders.hpp"

#include <utility>

#include "lib_model/model/model.hpp"

namespace lib_model::model {

lib_utils::Result<LevelCopySignOrderState> level_copy_sign_order_state(const Model& model, const SignKey& source_sign,
                                                                       const LevelCopyPointIdMap& point_id_map,
                                                                       const LevelCopyMessageKeyMap& message_key_map) {
    // The copy's key does not enter the state: its faces are named by index.
    auto snapshot = model.level_copy_message_order_snapshot(source_sign, source_sign, point_id_map, message_key_map);
    if (!snapshot) return std::unexpected(std::move(snapshot).error());
    LevelCopySignOrderState state{std::move(snapshot->migration), {}};
    state.faces.reserve(snapshot->faces.size());
    for (auto& face : snapshot->faces) {
        // Orders and seeds are moved out, so the snapshot must not be read afterwards. A face
        // without a manual order still gets its entry.
        state.faces.push_back(
            {face.sign_face.face_idx, std::move(face.manual_message_order), std::move(face.migration)});
    }
    return state;
}

}  // namespace lib_model::model
