#pragma once
// The preferences of the person working with the planner (as opposed to the project's
// properties): the CSV dialect, the suffixes of exported file names, the fit padding,
// the zoom step, the regeneration delay and automatic regeneration. Member `user` of
// the settings record; commands, undo and redo receive a copy of it.
//
// Stored form: all eleven fields in declaration order. Reading defaults a missing
// `csv_include_utf8_bom` (true) and `destination_dictionary_suffix` ("-dd") and
// requires the other nine; the JSON array form needs all eleven values.

#include <cstdint>
#include <string>

#include "lib_settings/stored_fwd.hpp"

namespace lib_settings::user {

// The suffix a reader takes when `destination_dictionary_suffix` is missing: "-dd".
std::string destination_dictionary_suffix_default();

struct UserSettings {
    // The field separator of written CSV files, as a byte (44 is the comma).
    std::uint8_t csv_delimiter = 44;
    bool csv_include_utf8_bom = true;
    std::string boq_suffix = "-BoQ";
    std::string message_schedule_suffix = "-msg-schedule";
    std::string signface_messages_suffix = "-messages";
    std::string destination_dictionary_suffix = destination_dictionary_suffix_default();
    std::string location_plan_suffix = "-location-plan";
    // The level's bounding rectangle is enlarged by this factor when fitted to a view.
    float screen_padding_multiplier = 1.1f;
    // One zoom step scales by 1 ± this value.
    float zoom_sensitivity = 0.05f;
    // Quiet time after an edit before debounced sign-message regeneration, in ms.
    std::uint64_t debouncer_delay = 1800;
    bool auto_update_sign_msgs = true;

    bool operator==(const UserSettings&) const = default;
};

lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, UserSettings& out);
void to_json(lib_utils::json::Writer& w, const UserSettings& user);
// The record `UserSettings(...)`, its name optional when read.
lib_utils::notation::ReadStatus from_notation(const lib_utils::notation::Value& v, UserSettings& out);
void to_notation(lib_utils::notation::Writer& w, const UserSettings& user);

}  // namespace lib_settings::user
