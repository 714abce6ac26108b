/*
 * Works out why a sign face's messages cannot be reordered by hand and turns the findings into
 * text. A per-face check folds the model's identity validation and the face's migration record
 * into a set of flags, or returns nothing when neither has a problem. The scoped variant runs that
 * check over one face or over the faces of a sign. The flags then feed two renderings, one
 * localised and one in fixed English, which test them in the same order, so a new flag has to be
 * added to both.
 */
#include "lib_gui/editors/sign_messages/ordering_diagnostics.hpp"

#include "lib_i18n/context.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::editors::sign_messages {

namespace {

using lib_model::sign_msg::MessageOrderIdentityDiagnostic;
using lib_model::sign_msg::MessageOrderIdentityIssue;

// The separator goes in only once `out` holds text: "a" and "b" with ", " give "a, b", and an
// empty list gives an empty string.
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

}  // namespace

std::string FaceMessageOrderingDiagnostic::explanation(const lib_i18n::UiContext& ui) const {
    std::vector<std::string> lines;
    if (has_identity_problem()) {
        // The general line comes first and the causes follow; several flags can be set at once, so
        // these are separate tests rather than a chain.
        lines.push_back(ui.text("inspector-order-disabled"));
        if (missing_provenance) lines.push_back(ui.text("inspector-order-missing"));
        if (empty_targets) lines.push_back(ui.text("inspector-order-empty-targets"));
        if (collision) lines.push_back(ui.text("inspector-order-collision"));
        if (saved_order_present) lines.push_back(ui.text("inspector-order-suspended"));
    }
    if (migration_cycle) lines.push_back(ui.text("inspector-order-cycle"));
    return ui.text("inspector-order-explanation", {{"face", face_label}, {"explanation", join(lines, "\n")}});
}

std::string FaceMessageOrderingDiagnostic::message() const {
    std::vector<std::string> parts;
    if (has_identity_problem()) {
        std::vector<std::string> reasons;
        if (missing_provenance) reasons.emplace_back("missing routed-message provenance");
        if (empty_targets) reasons.emplace_back("an empty covered-target set");
        if (collision) reasons.emplace_back("colliding message identities");
        // The text about regenerating alone is chosen only when missing provenance is the sole
        // cause; an empty target set or a collision, even next to missing provenance, selects the
        // other one.
        const std::string remedy = empty_targets || collision ? "Correct the affected messages or regenerate them."
                                                              : "Regenerate messages to restore complete identities.";
        parts.push_back("Reordering is disabled because of " + join(reasons, ", ") +
                        "; automatic ordering is in use. " + remedy);
        if (saved_order_present) parts.emplace_back("Saved manual ordering is retained but suspended.");
    }
    if (migration_cycle) {
        parts.emplace_back(
            "The previous manual order could not be migrated because its constraints formed a cycle; automatic "
            "ordering is in use.");
    }
    return face_label + ": " + join(parts, " ");
}

std::optional<FaceMessageOrderingDiagnostic> face_message_ordering_diagnostic(const lib_model::model::Model& model,
                                                                              const SignFaceRef& face) {
    const auto* sign = model.signs.get(face.sign);
    // Both tests must come before the subscript below, which needs a non-null sign and an index
    // less than the face count.
    if (sign == nullptr || face.face_idx >= sign->faces.size()) return std::nullopt;
    const auto& record = sign->faces[face.face_idx];
    FaceMessageOrderingDiagnostic d;
    const auto validation = model.signface_visible_message_order_identity_validation(face);
    // Flags are only ever set here, so three collisions on one face still give a single collision
    // line.
    for (const MessageOrderIdentityDiagnostic& problem : validation.diagnostics) {
        if (problem.is<MessageOrderIdentityDiagnostic::IdentityCollision>()) {
            d.collision = true;
        } else if (const auto* unavailable = problem.get_if<MessageOrderIdentityDiagnostic::IdentityUnavailable>()) {
            if (unavailable->issue == MessageOrderIdentityIssue::MissingOrderProvenance) {
                d.missing_provenance = true;
            } else {
                // Every other unavailability issue lands here, so a new enum value would be
                // reported as empty targets until it gets its own branch.
                d.empty_targets = true;
            }
        }
    }
    d.migration_cycle = record.message_order_migration.terminal_diagnostic.has_value();
    d.saved_order_present =
        record.manual_message_order.has_value() || record.message_order_migration.suspended_seed.has_value();
    if (!d.has_identity_problem() && !d.migration_cycle) return std::nullopt;
    d.face_label = model.signface_display_code_with_suffix(face).value_or(std::string{});
    return d;
}

std::vector<FaceMessageOrderingDiagnostic> scoped_message_ordering_diagnostics(const lib_model::model::Model& model,
                                                                               const SignMessageTableScope& scope) {
    std::vector<FaceMessageOrderingDiagnostic> out;
    std::vector<SignFaceRef> faces;
    if (const SignFaceRef* face = scope.face()) {
        faces.push_back(*face);
    } else {
        faces = model.sign_face_refs_for_sign(scope.sign_key());
    }
    for (const auto& face : faces) {
        // Faces with no finding are dropped, so positions in the result do not correspond to face
        // indexes; the label tells the entries apart.
        if (auto d = face_message_ordering_diagnostic(model, face)) out.push_back(std::move(*d));
    }
    return out;
}

}  // namespace lib_gui::editors::sign_messages
