#pragma once
// Why a face's messages cannot be reordered, explained above the inspector table.
//
// A face reports when some shown message lacks its routed-message provenance, has an
// empty covered-target set, or shares its identity with another (the face's
// visible-message identity check), or when its previous manual order could not be
// carried over because it formed a cycle. A saved manual order (or a suspended
// migration seed) alone reports nothing, but is mentioned as suspended next to an
// identity problem.
//
// `explanation`: localised lines joined by line breaks under "inspector-order-
// explanation" ("{face}: {lines}"); `message`: the English text shown on hover.

#include <optional>
#include <string>
#include <vector>

#include "lib_gui/editors/sign_messages/message_rows.hpp"

namespace lib_gui::editors::sign_messages {

struct FaceMessageOrderingDiagnostic {
    std::string face_label;  // the face's display code, empty when that fails
    bool missing_provenance = false;
    bool empty_targets = false;
    bool collision = false;
    bool migration_cycle = false;
    bool saved_order_present = false;

    bool has_identity_problem() const { return missing_provenance || empty_targets || collision; }
    [[nodiscard]] std::string explanation(const lib_i18n::UiContext& ui) const;
    [[nodiscard]] std::string message() const;

    bool operator==(const FaceMessageOrderingDiagnostic&) const = default;
};

// The face's diagnostic; none for a missing sign or face and for a face with nothing
// to report.
[[nodiscard]] std::optional<FaceMessageOrderingDiagnostic> face_message_ordering_diagnostic(
    const lib_model::model::Model& model, const SignFaceRef& face);

// The diagnostics of the faces in scope: the scope's face, or every face of the sign
// in the model's face order.
[[nodiscard]] std::vector<FaceMessageOrderingDiagnostic> scoped_message_ordering_diagnostics(
    const lib_model::model::Model& model, const SignMessageTableScope& scope);

}  // namespace lib_gui::editors::sign_messages
