#include "lib_project/project/document.hpp"

#include <utility>

#include "lib_project/file/project_file.hpp"

namespace lib_project::project {

namespace {

// Steps 2 to 4 of the banner; `maps_read`: the model was read from a file, whose reading
// rebuilt its path id maps already (lib_model/model/serialization.hpp), and no step here
// changes a path id.
lib_utils::Result<ProjectDocument> document_of(wire::ProjectEnvelope envelope, bool maps_read) {
    if (envelope.schema != wire::kProjectSchema) return lib_utils::fail(std::string(kInvalidSchemaError));
    wire::ProjectPayload& payload = envelope.data.payload;
    const bool legacy = wire::is_legacy(envelope.data.version);
    {
        const auto model = payload.model.write();
        if (legacy) {
            auto migrated = model->migrate_legacy_v1_v2_destination_wiring_to_v3();
            if (!migrated) return std::unexpected(std::move(migrated).error());
        }
        // The project built from the document on the main thread takes the maps as they are.
        if (!maps_read) model->rebuild_path_id_maps();
    }
    return ProjectDocument{std::move(payload.meta), std::move(payload.model), std::move(payload.settings), legacy};
}

}  // namespace

lib_utils::Result<ProjectDocument> read_project_document(std::span<const std::uint8_t> bytes) {
    if (auto start = wire::check_project_file_start(bytes); !start) return std::unexpected(std::move(start).error());
    auto envelope = wire::read_project_file(bytes);
    if (!envelope) return std::unexpected(std::move(envelope).error());
    return document_of(std::move(*envelope), true);
}

lib_utils::Result<ProjectDocument> document_from_envelope(wire::ProjectEnvelope envelope) {
    return document_of(std::move(envelope), false);
}

lib_utils::Result<lib_utils::Bytes> ProjectSaveSnapshot::to_bytes() const {
    auto text = wire::write_project_file(envelope);
    if (!text) return std::unexpected(std::move(text).error());
    return lib_utils::Bytes(text->begin(), text->end());
}

lib_utils::Status ProjectSaveSnapshot::write_to(const std::filesystem::path& path) const {
    return wire::save_project_file(path, envelope);
}

}  // namespace lib_project::project
