/*
 * Maps the user's preferences to and from JSON and the notation through one field list. The same
 * list decides which keys may be missing. The notation reader also checks that the padding
 * multiplier and the zoom sensitivity are finite, the only floats of the record.
 */
#include "lib_settings/user.hpp"

#include "lib_settings/record_io.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/notation.hpp"

namespace lib_settings::user {
namespace json = lib_utils::json;
namespace notation = lib_utils::notation;
namespace stored = lib_utils::stored;

namespace {
// The two fields with a default stand between required ones, so the array form cannot leave them
// out; only a record with named keys can.
constexpr stored::Record kUserSettings{"UserSettings", [](auto& f, auto& u) {
    f("csv_delimiter", u.csv_delimiter);
    f("csv_include_utf8_bom", u.csv_include_utf8_bom, stored::kDefault);
    f("boq_suffix", u.boq_suffix);
    f("message_schedule_suffix", u.message_schedule_suffix);
    f("signface_messages_suffix", u.signface_messages_suffix);
    f("destination_dictionary_suffix", u.destination_dictionary_suffix, stored::kDefault);
    f("location_plan_suffix", u.location_plan_suffix);
    f("screen_padding_multiplier", u.screen_padding_multiplier);
    f("zoom_sensitivity", u.zoom_sensitivity);
    f("debouncer_delay", u.debouncer_delay);
    f("auto_update_sign_msgs", u.auto_update_sign_msgs);
}};
}  // namespace

// The member initializer in the header calls this too, so a default record and one read without
// the key get the same suffix.
std::string destination_dictionary_suffix_default() { return "-dd"; }

json::ReadStatus from_json(const json::Value& v, UserSettings& out) { return json::read_record(v, kUserSettings, out); }
void to_json(json::Writer& w, const UserSettings& user) { json::write_record(w, kUserSettings, user); }
notation::ReadStatus from_notation(const notation::Value& v, UserSettings& out) {
    return detail::read_notation(v, kUserSettings, out);
}
void to_notation(notation::Writer& w, const UserSettings& user) { notation::write_record(w, kUserSettings, user); }

}  // namespace lib_settings::user
