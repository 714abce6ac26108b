#pragma once
// The destination dictionary editor's view state that outlives the editor: the
// destination groups shown collapsed in its group tree. Member
// `destination_dictionary_ui` of the settings record.
//
// The list holds the groups' ids as text (36-character lower-case hyphenated UUIDs
// when the editor wrote them) and is kept verbatim: not parsed, checked, sorted or
// de-duplicated here; the editor skips entries that do not name an existing group.
//
// Stored form: {"collapsed_group_ids":["…",…]} (a list of quoted texts in the
// notation); a missing key reads as the empty list. The JSON array form: [] is the
// default, [list] the list, more elements fail.

#include <string>
#include <vector>

#include "lib_settings/stored_fwd.hpp"

namespace lib_settings::destination_dictionary {

struct DestinationDictionaryUiSettings {
    std::vector<std::string> collapsed_group_ids;

    bool operator==(const DestinationDictionaryUiSettings&) const = default;
};

lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, DestinationDictionaryUiSettings& out);
void to_json(lib_utils::json::Writer& w, const DestinationDictionaryUiSettings& settings);
// The record `DestinationDictionaryUiSettings(...)`, its name optional when read.
lib_utils::notation::ReadStatus from_notation(const lib_utils::notation::Value& v,
                                              DestinationDictionaryUiSettings& out);
void to_notation(lib_utils::notation::Writer& w, const DestinationDictionaryUiSettings& settings);

}  // namespace lib_settings::destination_dictionary
