#pragma once
// The sign type edits of the model commands: creating a type, duplicating one, and
// removing one or putting a removed definition back under its key. Each apply function
// takes the model write lock for its whole change and announces after releasing it.
//
// Keys survive undo and redo: a created type is removed under its key and re-inserted
// under the same key with the same definition.

#include <string_view>

#include "lib_geometry/types.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/sign/sign_type.hpp"

namespace lib_model::commands::sign_type {

using ::lib_model::sign::sign_type::FaceConfiguration;
using ::lib_model::sign::sign_type::SignCategory;
using ::lib_model::sign::sign_type::SignType;

// A new type under a new random key with the checked (trimmed) code and the colour;
// announces ModelSignTypeCreated. The code check's error, nothing changed.
[[nodiscard]] lib_utils::Result<SignTypeKey> apply_model_signtype_create(const ModelHandle& model,
                                                                        SignCategory category, std::string_view code,
                                                                        FaceConfiguration face_configuration,
                                                                        lib_geometry::Color32 color);
// A copy of the source under a new key; announces ModelSignTypeCreated. "SignType not found".
[[nodiscard]] lib_utils::Result<SignTypeKey> apply_model_signtype_duplicate(const ModelHandle& model,
                                                                           const SignTypeKey& source);
// Removes the type and returns its definition; announces ModelSignTypeRemoved. "SignType
// is used and can't be removed." while a sign's id names it; "SignType not found".
[[nodiscard]] lib_utils::Result<SignType> apply_model_signtype_remove(const ModelHandle& model, const SignTypeKey& key);
// Puts the definition under the key (replacing what is there, no code check) and
// announces ModelSignTypeUpdated.
void apply_model_signtype_reinsert(const ModelHandle& model, const SignTypeKey& key, const SignType& definition);

// The type's short name under the read lock; none when the key names no type.
[[nodiscard]] std::optional<std::string> signtype_name(const ModelHandle& model, const SignTypeKey& key);
// The definition that asks `SignTypeRemoved` for a removal: `definition` with an empty code.
[[nodiscard]] SignType removal_placeholder(SignType definition);

}  // namespace lib_model::commands::sign_type
