#include "lib_project/file/project_file.hpp"

#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "lib_utils/atomic_write.hpp"
#include "lib_utils/file_loader.hpp"
#include "lib_utils/json.hpp"

namespace lib_project::wire {
namespace json = lib_utils::json;
using lib_utils::Result;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

Result<lib_utils::file_loader::HeadVerdict> check_project_file_start(std::span<const std::uint8_t> head,
                                                                      bool whole) {
    using lib_utils::file_loader::HeadVerdict;
    std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos && !whole) return HeadVerdict::SeeMore;
    if (first == std::string_view::npos || text[first] != '{') return lib_utils::fail("it is not a project file");
    return HeadVerdict::Accept;
}

Result<ProjectEnvelope> read_project_file(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    auto envelope = json::from_text<ProjectEnvelope>(text);
    if (!envelope) return std::unexpected(lib_utils::Error(envelope.error()));
    return std::move(*envelope);
}

Result<ProjectEnvelope> read_project_file(std::span<const std::uint8_t> bytes) {
    return read_project_file(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {

// Pieces a save hands to the file: large enough that writing them costs little, small
// enough to stay in the processor's caches.
constexpr std::size_t kSavePieceBytes = std::size_t{1} << 20;

// Writes the envelope; the part of the payload whose writing failed, or "".
std::string_view write_envelope(json::Writer& w, const ProjectEnvelope& envelope) {
    w.begin_object();
    w.member("schema", envelope.schema);
    w.key("data");
    w.begin_object();
    w.member("v", label(envelope.data.version));
    w.key("payload");
    const std::string_view failed_in = write_payload(w, envelope.data.payload);
    w.end_object();
    w.end_object();
    return failed_in;
}

lib_utils::Error writing_error(std::string_view failed_in, lib_utils::Error error) {
    if (failed_in.empty()) return error;
    return lib_utils::Error(fmt::format("Can't write the project's {}: {}", failed_in, error.message));
}

}  // namespace

Result<std::string> write_project_file(const ProjectEnvelope& envelope) {
    json::Writer w;
    const std::string_view failed_in = write_envelope(w, envelope);
    auto text = std::move(w).finish();
    if (!text) return std::unexpected(writing_error(failed_in, std::move(text).error()));
    return text;
}

lib_utils::Status save_project_file(const std::filesystem::path& path, const ProjectEnvelope& envelope) {
    // The text goes to the file piece by piece as it is made. A text that cannot be
    // made leaves the file as it was, and its error comes before any error of the
    // file's: the writing goes on to its end even when the file has failed.
    lib_utils::AtomicFileWriter file(path);
    json::Writer w(
        [&file](std::string_view piece) {
            if (!file.failed()) file.write(piece);
        },
        kSavePieceBytes);
    const std::string_view failed_in = write_envelope(w, envelope);
    if (auto written = std::move(w).finish_into_sink(); !written) {
        return std::unexpected(writing_error(failed_in, std::move(written).error()));
    }
    if (auto committed = std::move(file).commit(); !committed) {
        return lib_utils::fail(lib_utils::file_loader::write_failure_text(path, committed.error().message));
    }
    return {};
}

}  // namespace lib_project::wire
