/*
 * Reads and writes the editor's view state as JSON and as notation. One record description names
 * the stored field, and the four functions pass it to the matching library reader or writer, so
 * both formats keep the same shape.
 */
#include "lib_settings/destination_dictionary.hpp"

#include "lib_utils/json.hpp"
#include "lib_utils/notation.hpp"

namespace lib_settings::destination_dictionary {
namespace json = lib_utils::json;
namespace notation = lib_utils::notation;
namespace stored = lib_utils::stored;

namespace {
// A field added to the struct must be listed here too, or it is neither saved nor loaded.
// `kDefault` lets stored data without the key read as an empty list.
constexpr stored::Record kDestinationDictionaryUiSettings{"DestinationDictionaryUiSettings", [](auto& f, auto& s) {
    f("collapsed_group_ids", s.collapsed_group_ids, stored::kDefault);
}};
}  // namespace

json::ReadStatus from_json(const json::Value& v, DestinationDictionaryUiSettings& out) {
    return json::read_record(v, kDestinationDictionaryUiSettings, out);
}
void to_json(json::Writer& w, const DestinationDictionaryUiSettings& settings) {
    json::write_record(w, kDestinationDictionaryUiSettings, settings);
}
notation::ReadStatus from_notation(const notation::Value& v, DestinationDictionaryUiSettings& out) {
    return notation::read_record(v, kDestinationDictionaryUiSettings, out);
}
void to_notation(notation::Writer& w, const DestinationDictionaryUiSettings& settings) {
    notation::write_record(w, kDestinationDictionaryUiSettings, settings);
}

}  // namespace lib_settings::destination_dictionary
