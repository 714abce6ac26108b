/*
 * Builds the starter bundle for a destination dictionary: a destinations CSV with sample rows, a
 * memberships CSV with a header only, and a text of instructions. Both CSV files go through one
 * template function that writes the header, then the rows, then an optional byte-order mark. The
 * bundle function calls the two CSV functions and passes on the first error, so a caller gets the
 * whole set of files or none.
 */
#include "lib_model/dest_dict/csv/templates.hpp"

#include <array>
#include <span>

#include "lib_utils/byte_order_mark.hpp"
#include "lib_utils/csv/writer.hpp"

namespace lib_model::dest_dict::csv {

namespace {

using Row = std::array<std::string_view, kDestinationColumns.size()>;

// id, kind, level_code, msg_mode, msg, msg_1_mode, msg_1, msg_2_mode, msg_2, weight,
// signing_distance_m, expand_distance_m, expand_on_ambiguity_override, is_active.
constexpr std::array<Row, 3> kSampleRows{{
    {"", "dest", "L1", "text", "Gate A | \u5317\u53e3 | \u0645\u062f\u062e\u0644", "text", "\u5317\u53e3", "text",
     "A \u0645\u062f\u062e\u0644", "50", "30", "", "", "yes"},
    {"", "dest", "L1", "number", "12", "", "", "", "", "50", "20", "", "", "yes"},
    {"", "group", "", "text", "Amenities", "", "", "", "", "50", "30", "15", "expand", "yes"},
}};

// Column names and accepted values are written out by hand here, so a change to either in the
// import has to be repeated in this text. As a constant with static storage it can be handed out
// as a view.
constexpr std::string_view kInstructions =
    "Destination dictionary CSV bundle\n"
    "\n"
    "Destinations CSV\n"
    "- Use one row per destination or group and keep the header row unchanged.\n"
    "- Mandatory fields: kind and msg.\n"
    "- Kind accepts `dest` or `group`.\n"
    "- For `dest` kind add a level code that you will use in the project to enable binding.\n"
    "- Leave id empty for new rows created from the template.\n"
    "- msg_mode, msg_1_mode, and msg_2_mode accept text/t or number/n.\n"
    "\n"
    "Memberships CSV\n"
    "- The template memberships file contains only headers.\n"
    "- Add membership and override rows only after exporting a dictionary from OVX so you can reuse real ids.\n"
    "- relation_kind accepts membership or override.\n"
    "- Membership rows must point from a group to a destination.\n"
    "- Override rows may point from a group to a destination or another group.\n"
    "\n"
    "Import and update notes\n"
    "- Field order does not matter, but the column names must stay unchanged.\n"
    "- Keep the ZIP bundle structure unchanged when importing.\n"
    "- Start from an exported bundle when updating existing dictionary rows or adding membership data.\n";

// Header and rows share N, so a row type with another number of cells than the header does not
// compile.
template <std::size_t N>
lib_utils::Result<std::string> write_template(const std::array<std::string_view, N>& header,
                                              std::span<const std::array<std::string_view, N>> rows, char delimiter,
                                              bool include_utf8_bom) {
    lib_utils::csv::Writer writer({.delimiter = delimiter});
    // The header passes through the same writer as the rows and so gets the same delimiter and
    // quoting. The first record that fails ends the work, and no partial text is returned.
    if (auto s = writer.write_record(std::span<const std::string_view>(header)); !s) return std::unexpected(s.error());
    for (const auto& row : rows) {
        if (auto s = writer.write_record(std::span<const std::string_view>(row)); !s) {
            return std::unexpected(s.error());
        }
    }
    // Finishing consumes the writer, so no record may be written after this.
    auto text = std::move(writer).finish();
    if (!text) return text;
    // The mark is added once the text is complete, which puts it ahead of the header and keeps it
    // out of the first cell the writer handles.
    return lib_utils::with_optional_utf8_bom(std::move(*text), include_utf8_bom);
}

}  // namespace

lib_utils::Result<std::string> destination_dictionary_template_destinations_csv_bytes(char delimiter,
                                                                                      bool include_utf8_bom) {
    // The size is given explicitly because it cannot be deduced from an array passed where a span
    // is expected.
    return write_template<kDestinationColumns.size()>(kDestinationColumns, kSampleRows, delimiter, include_utf8_bom);
}

lib_utils::Result<std::string> destination_dictionary_template_memberships_csv_bytes(char delimiter,
                                                                                     bool include_utf8_bom) {
    // The empty braces make a span of no rows, so the loop in the template does not run and the
    // header is the only record.
    return write_template<kHierarchyColumns.size()>(kHierarchyColumns, {}, delimiter, include_utf8_bom);
}

// The view refers to a constant and stays valid for the whole run of the program.
std::string_view destination_dictionary_template_instructions() { return kInstructions; }

lib_utils::Result<std::vector<CsvFile>> destination_dictionary_template_files(std::string_view stem,
                                                                              std::string_view suffix, char delimiter,
                                                                              bool include_utf8_bom) {
    // Both CSV texts are made before the list is started, so a failure in either returns its error
    // without any files.
    auto destinations = destination_dictionary_template_destinations_csv_bytes(delimiter, include_utf8_bom);
    if (!destinations) return std::unexpected(std::move(destinations).error());
    auto memberships = destination_dictionary_template_memberships_csv_bytes(delimiter, include_utf8_bom);
    if (!memberships) return std::unexpected(std::move(memberships).error());
    std::vector<CsvFile> files;
    // The order is fixed: destinations, memberships, instructions. The two CSV names are built
    // from the stem and suffix, and the finished texts are moved in, not copied.
    files.push_back({destinations_file_name(stem, suffix), std::move(*destinations)});
    files.push_back({memberships_file_name(stem, suffix), std::move(*memberships)});
    // The instructions keep a fixed name and go in unchanged, so the stem, the suffix, the
    // delimiter and the byte-order mark option have no effect on them.
    files.push_back({std::string(kInstructionsFileName), std::string(kInstructions)});
    return files;
}

}  // namespace lib_model::dest_dict::csv
