#pragma once
// What the toolbar's two buttons do with the bytes a data source wrote.
//
// "Export as CSV" offers the source's file name in the save panel (with path
// separators and control characters replaced, so a name made from user text stays
// one name in the chosen folder) under the one filter "table-csv-files" / "csv",
// and writes the bytes atomically to the chosen path. A cancelled panel does
// nothing; a write that fails (a full disk, a folder the user may not write) is
// shown to the user as an error notice with the system's reason, never dropped.
//
// "Copy as TSV" puts the bytes on the installed clipboard as text, without a
// leading byte-order mark (a spreadsheet would paste it into the first cell) and
// with any bytes that are not UTF-8 replaced by U+FFFD (logged as a warning), then
// confirms with the information notice "notice-tsv-copied". A clipboard that
// refuses the text shows no confirmation; its failure is logged as an error.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lib_gui {
class Context;
}

namespace lib_gui::sorted_table {

struct ClipboardText {
    std::string text;
    bool repaired = false;  // bytes that were not UTF-8 were replaced

    bool operator==(const ClipboardText&) const = default;
};

// The clipboard text of a TSV copy (see the banner).
ClipboardText tsv_clipboard_text(std::span<const std::uint8_t> bytes);

void save_csv_export(Context& ctx, std::span<const std::uint8_t> bytes, std::string_view file_name);
void copy_tsv_to_clipboard(std::span<const std::uint8_t> bytes);

}  // namespace lib_gui::sorted_table
