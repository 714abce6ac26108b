/*
 * Delivers the finished bytes of an export, either to a file picked in a save panel or to the
 * clipboard. Neither path returns a result to the caller: a failed write and a successful copy end
 * in a notice, a failed copy only in the log. The copy first passes through `tsv_clipboard_text`,
 * which makes the text without touching the clipboard.
 */
#include "lib_gui/toolkit/sorted_table/export.hpp"

#include <fmt/core.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_log/notice.hpp"
#include "lib_utils/atomic_write.hpp"
#include "lib_utils/clipboard.hpp"
#include "lib_utils/file_loader.hpp"
#include "lib_utils/file_names.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_gui::sorted_table {
namespace {

constexpr std::string_view kLogTarget = "lib_gui::sorted_table";
constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

}  // namespace

ClipboardText tsv_clipboard_text(std::span<const std::uint8_t> bytes) {
    std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The mark goes before the check because its three bytes are valid UTF-8 themselves and would
    // pass as text: EF BB BF 61 becomes "a".
    if (raw.starts_with(kByteOrderMark)) raw.remove_prefix(kByteOrderMark.size());
    if (lib_utils::is_valid_utf8(raw)) return ClipboardText{std::string(raw), false};
    return ClipboardText{lib_utils::lossy_utf8(raw), true};
}

void save_csv_export(Context& ctx, std::span<const std::uint8_t> bytes, std::string_view file_name) {
    const std::string suggested = lib_utils::sanitize_file_name_part(file_name);
    auto path = lib_utils::file_loader::pick_save_path(suggested, std::nullopt, i18n::text(ctx, "table-csv-files"),
                                                       {"csv"});
    if (!path || !*path) return;  // no start folder is asked for, so only a cancel gets here
    // The bytes reach the file unchanged, a leading byte-order mark included, unlike the clipboard
    // copy.
    if (auto written = lib_utils::write_file_atomically(**path, bytes); !written) {
        // The path is repaired for the message only, since a file name need not be valid UTF-8.
        lib_log::Notice("notice-operation-failed")
            .with_diagnostic(fmt::format("Can't write the file {}: {}",
                                         lib_utils::lossy_utf8((*path)->string()), written.error().message))
            .emit(lib_utils::log::Level::Error);
    }
}

void copy_tsv_to_clipboard(std::span<const std::uint8_t> bytes) {
    const ClipboardText copy = tsv_clipboard_text(bytes);
    if (copy.repaired) {
        OVX_WARN("The copied table was not valid UTF-8; the invalid bytes were replaced by U+FFFD");
    }
    if (auto set = lib_utils::clipboard::installed_clipboard()->set_text(copy.text); !set) {
        OVX_ERROR("Can't copy the table to the clipboard: {}", set.error().message);
        return;
    }
    lib_log::Notice("notice-tsv-copied").emit(lib_utils::log::Level::Info);
}

}  // namespace lib_gui::sorted_table
