/*
 * Edits the settings record as a set of fields: a table pairs a comparison and a copy for each
 * editable member, and a field's position in that table is its bit in the sets. An edit passes
 * from comparing two copies to copying the differing fields into the live record, and those bits
 * gather in the baseline state until a save or a restore clears them. Nothing here locks, so the
 * caller must keep the live record to itself during a call.
 */
#include "lib_gui/editors/settings_fields.hpp"

#include <array>

namespace lib_gui::editors {
namespace {

// Plain function pointers suffice because the lambdas capture nothing, which also lets the table
// be constexpr.
struct FieldAccess {
    bool (*differs)(const Settings& a, const Settings& b);
    void (*copy)(const Settings& from, Settings& to);
};

#define OVX_SETTINGS_FIELD(record, member)                                                           \
    FieldAccess{[](const Settings& a, const Settings& b) { return !(a.record.member == b.record.member); }, \
                [](const Settings& from, Settings& to) { to.record.member = from.record.member; }}

// Row order sets the bit numbers: project takes 0 to 6, style 7 to 16, user 17 to 27,
// report_export 28 to 37. A member without a row is never seen as changed or written by
// copy_fields.
constexpr std::array kFields{
    OVX_SETTINGS_FIELD(project, show_sf_labels),
    OVX_SETTINGS_FIELD(project, show_pp_labels),
    OVX_SETTINGS_FIELD(project, fit_to_screen),
    OVX_SETTINGS_FIELD(project, base_size_factor),
    OVX_SETTINGS_FIELD(project, line_width_factor),
    OVX_SETTINGS_FIELD(project, point_size_factor),
    OVX_SETTINGS_FIELD(project, label_size_factor),
    OVX_SETTINGS_FIELD(style, color_pp),
    OVX_SETTINGS_FIELD(style, color_dp),
    OVX_SETTINGS_FIELD(style, color_tp),
    OVX_SETTINGS_FIELD(style, color_nav),
    OVX_SETTINGS_FIELD(style, destination_group_color),
    OVX_SETTINGS_FIELD(style, destination_group_alpha),
    OVX_SETTINGS_FIELD(style, destination_group_saturation_top),
    OVX_SETTINGS_FIELD(style, destination_group_saturation_low),
    OVX_SETTINGS_FIELD(style, destination_group_radius_top),
    OVX_SETTINGS_FIELD(style, destination_group_radius_low),
    OVX_SETTINGS_FIELD(user, csv_delimiter),
    OVX_SETTINGS_FIELD(user, csv_include_utf8_bom),
    OVX_SETTINGS_FIELD(user, boq_suffix),
    OVX_SETTINGS_FIELD(user, message_schedule_suffix),
    OVX_SETTINGS_FIELD(user, signface_messages_suffix),
    OVX_SETTINGS_FIELD(user, destination_dictionary_suffix),
    OVX_SETTINGS_FIELD(user, location_plan_suffix),
    OVX_SETTINGS_FIELD(user, screen_padding_multiplier),
    OVX_SETTINGS_FIELD(user, zoom_sensitivity),
    OVX_SETTINGS_FIELD(user, debouncer_delay),
    OVX_SETTINGS_FIELD(user, auto_update_sign_msgs),
    OVX_SETTINGS_FIELD(report_export, export_to_svg),
    OVX_SETTINGS_FIELD(report_export, export_to_pdf),
    OVX_SETTINGS_FIELD(report_export, include_signs),
    OVX_SETTINGS_FIELD(report_export, include_target_points),
    OVX_SETTINGS_FIELD(report_export, include_target_labels),
    OVX_SETTINGS_FIELD(report_export, include_target_associations),
    OVX_SETTINGS_FIELD(report_export, include_decision_points),
    OVX_SETTINGS_FIELD(report_export, include_decision_labels),
    OVX_SETTINGS_FIELD(report_export, include_decision_associations),
    OVX_SETTINGS_FIELD(report_export, include_paths),
};

#undef OVX_SETTINGS_FIELD

// Adding or removing a row must go with a change of kSettingsFieldCount, since std::bitset::set
// throws for an index past its size. This checks the number of rows only, not that each member
// appears once.
static_assert(kFields.size() == kSettingsFieldCount);

}  // namespace

SettingsFields changed_fields(const Settings& a, const Settings& b) {
    SettingsFields fields;
    for (std::size_t i = 0; i < kFields.size(); ++i) fields.set(i, kFields[i].differs(a, b));
    return fields;
}

void copy_fields(const Settings& from, Settings& to, const SettingsFields& fields) {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (fields.test(i)) kFields[i].copy(from, to);
    }
}

SettingsFields all_fields() { return SettingsFields().set(); }

// The comparison ignores `live`, so a value changed there by other code survives unless the same
// field was edited here. Bits are only added to `applied`: a field set from 1 to 2 and back to 1
// stays marked, and restoring it is harmless.
bool apply_changes(SettingsBaseline& state, const Settings& before, const Settings& after, Settings& live) {
    const SettingsFields fields = changed_fields(before, after);
    if (fields.none()) return false;
    copy_fields(after, live, fields);
    state.applied |= fields;
    state.has_applied_changes = true;
    return true;
}

// Takes the whole record, including members outside the table and changes made elsewhere.
void save(SettingsBaseline& state, const Settings& live) {
    state.baseline = live;
    state.applied.reset();
    state.has_applied_changes = false;
}

void restore_original(SettingsBaseline& state, Settings& live) {
    // The copy needs the bits of `applied`, so it must come before the reset.
    copy_fields(state.baseline, live, state.applied);
    state.applied.reset();
    state.has_applied_changes = false;
}

void restore_defaults(SettingsBaseline& state, Settings& live) {
    // Defaults go into `live` first, so the baseline saved next holds them together with the
    // untouched members outside the table.
    copy_fields(Settings{}, live, all_fields());
    save(state, live);
}

}  // namespace lib_gui::editors
