#pragma once
// The versioned payload of a project file (`ProjectWire`) and the payload record it
// carries: the project's metadata, model and settings.
//
// A project file is an `Envelope<ProjectWire>` (lib_utils/versioning.hpp) whose schema
// is "co.qeldr.ovx.project"; lib_project/file/project_file.hpp reads and writes whole
// files.
//
// Stored form of `ProjectWire` (JSON): {"v": label, "payload": record}, the label one of
// "1", "2", "3", "4" (exactly; "04", "5", 4 fail with the reader's unknown-variant or
// type error; the one-key form {"4": null} and the array [label, payload] are read too).
// The members may come in either order; each is read where it stands (the payload has
// the same form under every label), and a fault in the label is reported before one in
// the payload. Unknown members are skipped; a second "v" or "payload" fails.
//
// Payload record, the same under every label: {"meta", "model", "settings"}, all three
// required (the first missing one in that order is named), any order, unknown members
// skipped, the array of the three accepted. Each read payload owns a new model and a
// new settings record, each in a handle of its own. Writing reads the model under its
// read lock, releases it, then reads the settings under theirs.
//
// Labels "1" and "2" are the legacy versions (their destination wiring still has to be
// migrated when the project is opened), "3" and "4" the current ones, handled alike;
// only "4" is ever written by the planner.

#include <cstdint>
#include <string_view>

#include "lib_model/model/model.hpp"
#include "lib_project/file/meta.hpp"
#include "lib_settings/settings.hpp"
#include "lib_utils/shared.hpp"
#include "lib_utils/stored.hpp"
#include "lib_utils/versioning.hpp"

namespace lib_project::wire {

using lib_model::model::Model;
using lib_settings::settings::Settings;

// The schema text of a project file.
inline constexpr std::string_view kProjectSchema = "co.qeldr.ovx.project";

// The payload record of every version: handles, not copies.
struct ProjectPayload {
    meta::Meta meta;
    lib_utils::Shared<Model> model;
    lib_utils::Shared<Settings> settings;
};
// The three payload records of the file versions share one form.
using ProjectV1 = ProjectPayload;
using ProjectV2 = ProjectPayload;
using ProjectV3 = ProjectPayload;

enum class ProjectVersion : std::uint8_t { V1, V2, V3, V4 };

// "1" to "4".
std::string_view label(ProjectVersion version);
// Versions "1" and "2".
bool is_legacy(ProjectVersion version);

struct ProjectWire {
    ProjectVersion version = ProjectVersion::V4;
    ProjectPayload payload;
};

using ProjectEnvelope = lib_utils::versioning::Envelope<ProjectWire>;

// The newest envelope of a project: schema "co.qeldr.ovx.project", label "4", the given
// metadata and further handles to the given model and settings.
ProjectEnvelope latest_envelope(meta::Meta meta, lib_utils::Shared<Model> model,
                                lib_utils::Shared<Settings> settings);

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, ProjectPayload& out);
void to_json(lib_utils::json::Writer& w, const ProjectPayload& payload);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, ProjectWire& out);
void to_json(lib_utils::json::Writer& w, const ProjectWire& wire);

// Writes the payload record; returns the name of the member whose writing failed
// ("meta", "model" or "settings"), or an empty text.
std::string_view write_payload(lib_utils::json::Writer& w, const ProjectPayload& payload);

}  // namespace lib_project::wire
