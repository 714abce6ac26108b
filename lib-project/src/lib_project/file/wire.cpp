/*
 * Reads and writes the versioned project payload. A read first takes in the label and the payload
 * wherever they stand, parks their faults, then reports them in a fixed order before anything
 * reaches the caller's object. The payload's three parts land in a plain record and only then move
 * into newly made handles. A write takes the opposite path through write_payload, which locks the
 * model and the settings one after the other and stops at the first part that fails.
 */
#include "lib_project/file/wire.hpp"

#include <array>
#include <optional>
#include <utility>

#include "lib_model/model/serialization.hpp"
#include "lib_utils/json.hpp"

namespace lib_project::wire {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {

// Indexed by the numeric value of ProjectVersion, so the order must match the enum: V3 has the
// value 2 and gives "3".
constexpr std::array<std::string_view, 4> kLabels{"1", "2", "3", "4"};

// What the payload's reader fills before the model and the settings get their handles.
struct PayloadRepr {
    meta::Meta meta;
    Model model;
    Settings settings;
};

// One record serves every label, so a version "1" payload is read under this name too. The order
// of the calls matters to the array form.
constexpr stored::Record kPayload{"ProjectV3", [](auto& f, auto& p) {
    f("meta", p.meta);
    f("model", p.model);
    f("settings", p.settings);
}};

// The versioned payload as met: the label and the payload, each read where it stands
// (the payload has the same form under every label), their faults kept until both are
// known.
struct LabelRead {
    ProjectVersion version = ProjectVersion::V4;
    std::optional<stored::ReadError> error;
};

struct PayloadRead {
    std::optional<ProjectPayload> payload;
    std::optional<stored::ReadError> error;
};

// A bad label still returns success: the record reader then goes on to the payload, and the fault
// waits in `out.error`.
json::ReadStatus from_json(const json::Value& v, LabelRead& out) {
    if (auto s = json::read_unit_variant(v, kLabels, out.version); !s) out.error = std::move(s).error();
    return {};
}

json::ReadStatus from_json(const json::Value& v, PayloadRead& out);

struct WireRepr {
    LabelRead v;
    PayloadRead payload;
};

constexpr stored::Record kWire{"ProjectWire", [](auto& f, auto& r) {
    f("v", r.v);
    f("payload", r.payload);
}};

}  // namespace

std::string_view label(ProjectVersion version) { return kLabels[static_cast<std::size_t>(version)]; }

bool is_legacy(ProjectVersion version) { return version == ProjectVersion::V1 || version == ProjectVersion::V2; }

ProjectEnvelope latest_envelope(meta::Meta meta, lib_utils::Shared<Model> model, lib_utils::Shared<Settings> settings) {
    return ProjectEnvelope{std::string(kProjectSchema),
                           ProjectWire{ProjectVersion::V4, ProjectPayload{std::move(meta), std::move(model),
                                                                           std::move(settings)}}};
}

json::ReadStatus from_json(const json::Value& v, ProjectPayload& out) {
    // Filled first so that a failed read leaves `out` untouched.
    PayloadRepr repr;
    if (auto s = json::read_record(v, kPayload, repr); !s) return s;
    out.meta = std::move(repr.meta);
    out.model = lib_utils::Shared<Model>::make(std::move(repr.model));
    out.settings = lib_utils::Shared<Settings>::make(std::move(repr.settings));
    return {};
}

std::string_view write_payload(json::Writer& w, const ProjectPayload& payload) {
    w.begin_object();
    w.member("meta", payload.meta);
    // Checked after each member, since the writer's failed state alone does not tell which part
    // caused it.
    if (w.failed()) return "meta";
    {
        // The guard lives only to the end of this block, so the model's lock is gone before the
        // settings' lock is taken.
        const auto model = payload.model.read();
        w.member("model", *model);
    }
    if (w.failed()) return "model";
    {
        const auto settings = payload.settings.read();
        w.member("settings", *settings);
    }
    if (w.failed()) return "settings";
    w.end_object();
    return {};
}

// The failing part's name is dropped here; the failure itself stays in the writer.
void to_json(json::Writer& w, const ProjectPayload& payload) { (void)write_payload(w, payload); }

namespace {

json::ReadStatus from_json(const json::Value& v, PayloadRead& out) {
    ProjectPayload payload;
    if (auto s = lib_project::wire::from_json(v, payload); !s) {
        out.error = std::move(s).error();
        return {};
    }
    out.payload = std::move(payload);
    return {};
}

}  // namespace

json::ReadStatus from_json(const json::Value& v, ProjectWire& out) {
    WireRepr repr;
    if (auto s = json::read_record(v, kWire, repr); !s) return s;
    // The record's own faults first, then the label's, then the payload's.
    if (repr.v.error) return std::unexpected(std::move(*repr.v.error));
    if (repr.payload.error) return std::unexpected(std::move(*repr.payload.error));
    // Relies on the record read failing when "payload" is absent: a payload that was read without
    // an error holds a value.
    out = ProjectWire{repr.v.version, std::move(*repr.payload.payload)};
    return {};
}

void to_json(json::Writer& w, const ProjectWire& wire) {
    w.begin_object();
    w.member("v", label(wire.version));
    w.key("payload");
    to_json(w, wire.payload);
    w.end_object();
}

}  // namespace lib_project::wire
