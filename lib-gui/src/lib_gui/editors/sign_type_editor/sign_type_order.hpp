#pragma once
// The sign types in the order the editors list them (`SignTypeMap::ordered_iter`: the
// codes by the root collation, then their bytes, then the keys), kept per model
// revision: a list is sorted again only after the model changed.

#include <cstdint>
#include <optional>
#include <vector>

#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::editors::sign_type_editor {

class SignTypeOrder {
public:
    // The keys of `model`'s sign types in order. Called under the read lock of `handle`,
    // the handle of `model`.
    const std::vector<lib_model::SignTypeKey>& keys(const lib_model::commands::ModelHandle& handle,
                                                   const lib_model::model::Model& model);

private:
    std::optional<std::uint64_t> revision_;
    std::vector<lib_model::SignTypeKey> keys_;
};

// The same list without a cache (each call sorts).
std::vector<lib_model::SignTypeKey> ordered_keys(const lib_model::model::Model& model);

}  // namespace lib_gui::editors::sign_type_editor
