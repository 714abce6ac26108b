#include "lib_gui/editors/sign_type_editor/sign_type_order.hpp"

namespace lib_gui::editors::sign_type_editor {

std::vector<lib_model::SignTypeKey> ordered_keys(const lib_model::model::Model& model) {
    std::vector<lib_model::SignTypeKey> keys;
    const auto ordered = model.sign_types.ordered_iter();
    keys.reserve(ordered.size());
    for (const auto& [key, type] : ordered) keys.push_back(key);
    return keys;
}

const std::vector<lib_model::SignTypeKey>& SignTypeOrder::keys(const lib_model::commands::ModelHandle& handle,
                                                              const lib_model::model::Model& model) {
    // Under the read lock no write is under way, so the revision belongs to `model`.
    const std::uint64_t revision = handle.revision();
    if (revision_ != revision) {
        keys_ = ordered_keys(model);
        revision_ = revision;
    }
    return keys_;
}

}  // namespace lib_gui::editors::sign_type_editor
