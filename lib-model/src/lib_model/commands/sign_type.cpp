/*
 * Creates, copies, removes and reinserts the model's sign types, with small helpers that read a
 * type's short name and empty its code. Each change is made under a write lock that ends before a
 * read lock is taken to announce it. A failed check returns before the announcement, so listeners
 * hear only of changes that were made.
 */
#include "lib_model/commands/sign_type.hpp"

#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"

namespace lib_model::commands::sign_type {

using messenger::Msg;

lib_utils::Result<SignTypeKey> apply_model_signtype_create(const ModelHandle& model, SignCategory category,
                                                          std::string_view code, FaceConfiguration face_configuration,
                                                          lib_geometry::Color32 color) {
    SignTypeKey key;
    {
        const auto project = model.write();
        // Validated before the type is created, so a refused code leaves no half-filled type
        // behind. What gets stored is the string the validation returns, not the `code` passed in.
        auto accepted = project->validate_sign_type_code(std::nullopt, code);
        if (!accepted) return std::unexpected(accepted.error().to_error());
        key = project->sign_types.create_new(std::nullopt, category, face_configuration, std::nullopt);
        SignType* created = project->sign_types.get_mut(key);
        created->code = std::move(*accepted);
        created->color = color;
    }
    model.read()->messenger.announce(Msg{Msg::ModelSignTypeCreated{key}});
    return key;
}

lib_utils::Result<SignTypeKey> apply_model_signtype_duplicate(const ModelHandle& model, const SignTypeKey& source) {
    SignTypeKey key;
    {
        const auto project = model.write();
        const SignType* definition = project->sign_types.get(source);
        if (definition == nullptr) return lib_utils::fail("SignType not found");
        // The explicit copy is finished before the container takes the new type, so nothing is
        // read from an entry while its container changes.
        key = project->sign_types.new_by_copying(SignType(*definition));
    }
    model.read()->messenger.announce(Msg{Msg::ModelSignTypeCreated{key}});
    return key;
}

lib_utils::Result<SignType> apply_model_signtype_remove(const ModelHandle& model, const SignTypeKey& key) {
    std::optional<SignType> removed;
    {
        const auto project = model.write();
        // Use is checked before existence, under the same write lock as the removal, so no sign
        // can take the type in between.
        for (const auto& [sign_key, sign] : project->signs.iter()) {
            if (sign.id.stk == key) return lib_utils::fail("SignType is used and can't be removed.");
        }
        removed = project->sign_types.remove(key);
        if (!removed) return lib_utils::fail("SignType not found");
    }
    model.read()->messenger.announce(Msg{Msg::ModelSignTypeRemoved{key}});
    return std::move(*removed);
}

void apply_model_signtype_reinsert(const ModelHandle& model, const SignTypeKey& key, const SignType& definition) {
    (void)model.write()->sign_types.insert(key, definition);
    // The write guard of the statement above was a temporary and is already released, so this read
    // lock can be taken.
    model.read()->messenger.announce(Msg{Msg::ModelSignTypeUpdated{key}});
}

std::optional<std::string> signtype_name(const ModelHandle& model, const SignTypeKey& key) {
    const auto project = model.read();
    const SignType* definition = project->sign_types.get(key);
    if (definition == nullptr) return std::nullopt;
    return definition->name_short();
}

// Takes the definition by value, so the caller's own keeps its code.
SignType removal_placeholder(SignType definition) {
    definition.code.clear();
    return definition;
}

}  // namespace lib_model::commands::sign_type
