#include "lib_model/model/serialization.hpp"

#include <optional>
#include <utility>

#include "lib_model/sign/legacy_sign_face.hpp"
#include "lib_utils/json.hpp"

namespace lib_model::model {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {

using legacy_sign_face::LegacySignFaceMap;

// The legacy "sign_faces" collection, read in either of its forms.
struct LegacySignFaces {
    LegacySignFaceMap faces;
};

json::ReadStatus from_json(const json::Value& v, LegacySignFaces& out) {
    auto faces = legacy_sign_face::read_legacy_sign_face_map(v);
    if (!faces) return std::unexpected(std::move(faces).error());
    out.faces = std::move(*faces);
    return {};
}

// What the reader fills: the model's stored fields, with "signs" optional (null in older
// files) and the legacy "sign_faces" between "signs" and "sign_messages".
struct ModelRepr {
    Model model;
    std::optional<sign::SignMap> signs;
    std::optional<LegacySignFaces> sign_faces;
};

// The stored fields in their order; `signs` is where "signs" is read from or written
// from, `legacy` adds the members that are only read.
template <class F, class M, class Signs, class Legacy>
void model_fields(F& f, M& m, Signs& signs, Legacy&& legacy) {
    f("name", m.name);
    f("description", m.description);
    f("default_destination_msg_mode", m.default_destination_msg_mode, stored::kDefault);
    f("universal_font_order", m.universal_font_order, stored::kDefault);
    f("message_sort_spec", m.message_sort_spec, stored::kDefault);
    f("direction_presentation_spec", m.direction_presentation_spec, stored::kDefault);
    f("project_locale", m.project_locale, stored::kDefault);
    f("presentation", m.presentation, stored::kDefault);
    f("default_group_name_prefix", m.default_group_name_prefix, stored::kDefault);
    f("default_group_disclosure_distance_m", m.default_group_disclosure_distance_m, stored::kDefault);
    f("default_signing_distance_m", m.default_signing_distance_m, stored::kDefault);
    f("sign_enumeration", m.sign_enumeration, stored::kDefault);
    f("auto_enable_signing_distance", m.auto_enable_signing_distance, stored::kDefault);
    f("default_distance_step_m", m.default_distance_step_m, stored::kDefault);
    f("default_only_keep_best_route_per_target", m.default_only_keep_best_route_per_target, stored::kDefault);
    f("default_first_hop_consistency_aggregation_guard", m.default_first_hop_consistency_aggregation_guard,
      stored::kDefault);
    f("levels", m.levels);
    f("sign_types", m.sign_types);
    f("length_unit", m.length_unit);
    f("paths", m.paths);
    f("signs", signs, stored::kDefault);
    legacy(f);
    f("sign_messages", m.sign_messages);
    f("destination_dictionary", m.destination_dictionary, stored::kDefault);
    f("sign_msgs_state_dirty", m.sign_msgs_state_dirty, stored::kDefault);
}

constexpr stored::Record kModel{"Model", [](auto& f, auto& m) { model_fields(f, m, m.signs, [](auto&) {}); }};

constexpr stored::Record kModelRepr{"Model", [](auto& f, auto& r) {
    model_fields(f, r.model, r.signs, [&r](auto& g) { g("sign_faces", r.sign_faces, stored::kLegacy); });
}};

}  // namespace

json::ReadStatus from_json(const json::Value& v, Model& out) {
    ModelRepr repr;
    if (auto s = json::read_record(v, kModelRepr, repr); !s) return s;
    Model& model = repr.model;
    model.signs = repr.signs ? std::move(*repr.signs) : sign::SignMap{};
    if (repr.sign_faces) {
        if (!model.signs.empty()) return json::error_at(v, "signs and sign_faces both present");
        for (auto& [key, face] : repr.sign_faces->faces) {
            (void)model.signs.insert(SignKey(key.uuid()), legacy_sign_face::to_sign(std::move(face)));
        }
    }
    if (auto s = sign_enumeration::SignEnumerationSettings::validate(model.sign_enumeration); !s) {
        return json::error_at(v, s.error().message);
    }
    model.universal_font_order = text_render::ordered_unique(model.universal_font_order);
    // A freshly made model holds the initial values of the fields that are not stored.
    model.rebuild_path_id_maps();
    out = std::move(model);
    return {};
}

// Room for the whole text at once (an estimate on the generous side: room never
// touched costs nothing), so a large model's text is not copied as it grows.
std::size_t estimated_text_size(const Model& m) {
    std::size_t faces = 0;
    for (const auto& [key, sign] : m.signs) faces += sign.faces.size();
    return 8192 + 1024 * m.levels.size() + 2048 * m.sign_types.size() + 480 * m.paths.node_count() +
           160 * m.paths.edge_bound() + 640 * m.signs.size() + 160 * faces + 1200 * m.sign_messages.size() +
           480 * (m.destination_dictionary.destinations.size() + m.destination_dictionary.groups.size()) +
           128 * (m.destination_dictionary.memberships.size() + m.destination_dictionary.hierarchy_overrides.size());
}

void to_json(json::Writer& w, const Model& model) {
    w.reserve(estimated_text_size(model));
    json::write_record(w, kModel, model);
}

}  // namespace lib_model::model
