#include "lib_project/file/project_file.hpp"

#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "lib_utils/atomic_write.hpp"
#include "lib_utils/json.hpp"

namespace lib_project::wire {
namespace json = lib_utils::json;
using lib_utils::Result;

Result<ProjectEnvelope> read_project_file(std::string_view text) {
    auto envelope = json::from_text<ProjectEnvelope>(text);
    if (!envelope) return std::unexpected(lib_utils::Error(envelope.error()));
    return std::move(*envelope);
}

Result<ProjectEnvelope> read_project_file(std::span<const std::uint8_t> bytes) {
    return read_project_file(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Result<std::string> write_project_file(const ProjectEnvelope& envelope) {
    json::Writer w;
    w.begin_object();
    w.member("schema", envelope.schema);
    w.key("data");
    w.begin_object();
    w.member("v", label(envelope.data.version));
    w.key("payload");
    const std::string_view failed_in = write_payload(w, envelope.data.payload);
    w.end_object();
    w.end_object();
    auto text = std::move(w).finish();
    if (!text && !failed_in.empty()) {
        return lib_utils::fail("Can't write the project's {}: {}", failed_in, text.error().message);
    }
    return text;
}

lib_utils::Status save_project_file(const std::filesystem::path& path, const ProjectEnvelope& envelope) {
    auto text = write_project_file(envelope);
    if (!text) return std::unexpected(std::move(text).error());
    return lib_utils::write_file_atomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
}

}  // namespace lib_project::wire
