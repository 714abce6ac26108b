#pragma once
// The dictionary editor's attached-message labels: each destination's or group's manual
// messages that name it as their source, shown as their signs' id codes ("<?>" for a
// sign that is missing; byte order, unique), from the sign messages' index of manual
// messages by source.
//
// `KeptAttachedLabels` keeps them between frames and makes them again only when what
// they are made of changed: the manual messages with a source (the sign-message map's
// stamp) or the id code of a sign they name (one of those signs came, went or took
// another code: looked at only when the sign map's held-codes stamp moved, or its
// id-codes stamp while one of them was missing). A placed sign, or any edit that leaves
// the manual messages alone, collects nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib_gui/editors/dest_dict_editor/view_data.hpp"
#include "lib_model/keys.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::editors::dest_dict_editor {

// A sign the labels name, with the id code they show for it (none: the sign is missing).
struct NamedSign {
    lib_model::SignKey sign;
    std::optional<std::string> id_code;
    bool operator==(const NamedSign&) const = default;
};

struct AttachedLabels {
    ViewLabels::AttachedMessages labels;
    std::vector<NamedSign> signs;  // by key, each once
};

// The labels of `model` (read under its lock), from one walk over the manual messages
// with a source and one over the signs they name.
[[nodiscard]] AttachedLabels collect_attached_labels(const lib_model::model::Model& model);

class KeptAttachedLabels {
public:
    // Brings the labels up to `model` (read under its lock); true when they differ from
    // the ones kept before (always at the first call).
    bool refresh(const lib_model::model::Model& model);
    // The labels of the last `refresh`; none before it.
    [[nodiscard]] const std::shared_ptr<const ViewLabels::AttachedMessages>& labels() const { return labels_; }

private:
    // Whether every sign the labels name still has the code they show.
    [[nodiscard]] bool named_signs_unchanged(const lib_model::model::Model& model) const;

    std::shared_ptr<const ViewLabels::AttachedMessages> labels_;
    std::vector<NamedSign> signs_;
    bool any_missing_ = false;  // a sign the labels name was missing
    std::uint64_t manual_sources_stamp_ = 0;
    std::uint64_t id_codes_stamp_ = 0;
    std::uint64_t held_codes_stamp_ = 0;
};

}  // namespace lib_gui::editors::dest_dict_editor
