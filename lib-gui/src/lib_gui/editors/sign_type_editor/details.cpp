// The Sign Type Manager's details form: the working copy's code, colour, description,
// fixing, connectivity, dimensions, drawing reference, outline specifications and
// navigation sub-category. It only changes the working copy; an edit that leaves a
// value as it was (a field focused and left unchanged) marks nothing.
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <limits>
#include <string>

#include "lib_gui/editors/sign_type_editor/sign_type_editor.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/layout.hpp"
#include "lib_gui/toolkit/widgets/color_button.hpp"
#include "lib_gui/toolkit/widgets/group_frame.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/text_field.hpp"
#include "lib_gui/views/measurement_input.hpp"
#include "lib_gui/views/sign_type_labels.hpp"
#include "lib_i18n/args.hpp"
#include "lib_utils/text.hpp"

namespace lib_gui::editors::sign_type_editor {
namespace {

using lib_model::dyn_property::Boolean;
using lib_model::dyn_property::DimensionWHD;
using lib_model::dyn_property::DynamicProperties;
using lib_model::dyn_property::String;
using lib_model::sign::sign_type::MountingMode;
using lib_model::sign::sign_type::NavigationSubCategory;

// The form hands these two limits to its text fields as max_chars and does no length check of its
// own before it stores the text.
constexpr std::size_t kDescriptionLimit = 25;
constexpr std::size_t kOutlineLimit = 500;

// The signature has to stay a plain function from the enumeration to a message id, because combo
// takes its label source as a function pointer.
lib_i18n::MessageId mounting_label(MountingMode mode) {
    switch (mode) {
        case MountingMode::Wall: return "sign-mounting-wall";
        case MountingMode::Overhead: return "sign-mounting-overhead";
        case MountingMode::Floor: return "sign-mounting-floor";
        case MountingMode::Flag: return "sign-mounting-flag";
        case MountingMode::Door: return "sign-mounting-door";
        case MountingMode::Freestanding: return "sign-mounting-freestanding";
        case MountingMode::Facade: return "sign-mounting-facade";
    }
    // Reached only by a value that matches no case; it is then labelled as wall mounting instead
    // of leaving the function without a result.
    return "sign-mounting-wall";
}

lib_i18n::MessageId sub_category_label(NavigationSubCategory sub_category) {
    switch (sub_category) {
        case NavigationSubCategory::Directory: return "sign-navigation-directory";
        case NavigationSubCategory::Lift: return "sign-navigation-lift";
        case NavigationSubCategory::Map: return "sign-navigation-map";
        case NavigationSubCategory::Staircase: return "sign-navigation-staircase";
    }
    return "sign-navigation-directory";
}

// The list order of the mounting combo (not the enumeration's).
constexpr std::array kMountingOrder{MountingMode::Door,         MountingMode::Flag,     MountingMode::Floor,
                                    MountingMode::Facade,       MountingMode::Freestanding, MountingMode::Overhead,
                                    MountingMode::Wall};
// The combo offers just the entries listed here. A new enumerator therefore needs a place in this
// array as well as a case in sub_category_label, or it can be displayed but not picked.
constexpr std::array kSubCategoryOrder{NavigationSubCategory::Directory, NavigationSubCategory::Lift,
                                       NavigationSubCategory::Map, NavigationSubCategory::Staircase};

// Ties a fixed name to its translated label. The connectivity row uses the name as a property key,
// the dimensions row uses it to tell widget ids apart, so neither use depends on the language
// shown.
struct NamedLabel {
    const char* name;
    lib_i18n::MessageId label;
};

// A missing property and one that does not read as a boolean both come back as false, so the
// checkbox shows them like a stored false.
bool property_bool(const DynamicProperties& props, std::string_view name) {
    const auto* value = props.get(name);
    if (value == nullptr) return false;
    auto read = lib_model::dyn_property::to_bool(*value);
    return read ? *read : false;
}

// Falls back to three zeros when the property is missing or unreadable. The form takes its
// "before" copy from the same result, so the fallback by itself never counts as an edit.
std::array<float, 3> property_dimensions(const DynamicProperties& props) {
    const auto* value = props.get("Dimensions");
    if (value == nullptr) return {0.0f, 0.0f, 0.0f};
    auto read = lib_model::dyn_property::to_dimensions(*value);
    return read ? *read : std::array<float, 3>{0.0f, 0.0f, 0.0f};
}

// Missing and unreadable values both become empty text, which gives the text field something to
// edit in every case.
std::string property_text(const DynamicProperties& props, std::string_view name) {
    const auto* value = props.get(name);
    if (value == nullptr) return {};
    auto read = lib_model::dyn_property::to_text(*value);
    return read ? *read : std::string();
}

// Writes a property the type defines; a missing one is left out silently.
void set_property(SignType& type, std::string_view name, lib_model::dyn_property::DynamicValue value, bool& changed) {
    // Comparing first keeps a rewrite of the same value from raising the flag. Past this point the
    // flag still depends on set reporting success, so a refused write leaves it as it was.
    const auto* current = type.props.get(name);
    if (current != nullptr && *current == value) return;
    if (type.props.set(name, std::move(value))) changed = true;
}

// Turns empty text into "no value", so that a cleared field and one that was never filled compare
// equal in set_optional_text. Without this, an untouched empty field that loses focus would
// replace nullopt with "" and count as a change.
std::optional<std::string> optional_text(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// Only ever raises the flag, as set_property and combo do, so one flag can be passed through the
// whole form and collect the edits of every row.
void set_optional_text(std::optional<std::string>& field, std::optional<std::string> value, bool& changed) {
    if (field == value) return;
    field = std::move(value);
    changed = true;
}

// T is deduced from the value, the order array and the label function together, so all three must
// use the same enumeration. The closed combo shows the label of the current value even if the
// order array does not contain it.
template <class T, std::size_t N>
void combo(Context& ctx, const char* id, T& value, const std::array<T, N>& order, lib_i18n::MessageId (*label)(T),
           bool& changed) {
    const std::string shown = i18n::text(ctx, label(value));
    ImGui::SetNextItemWidth(180.0f);
    // Dear ImGui wants EndCombo only after a BeginCombo that returned true, hence the return
    // without it while the list is closed.
    if (!ImGui::BeginCombo(id, shown.c_str())) return;
    for (const T entry : order) {
        const std::string text = i18n::text(ctx, label(entry));
        // Selectable also reports a click on the entry that is already chosen; the second test
        // keeps such a click from marking the working copy as changed.
        if (ImGui::Selectable(text.c_str(), entry == value) && !(entry == value)) {
            value = entry;
            changed = true;
        }
    }
    ImGui::EndCombo();
}

}  // namespace

// Draws one frame of the form as a two-column table. Code and colour are edited directly in wc,
// while optional texts and properties are copied to locals, edited there and written back through
// the helpers that compare first. The changed flag is raised but never cleared here, so the caller
// decides when it starts again from false.
void SignTypeEditor::ui_signtype_details(Context& ctx, SignType& wc, const StyleSettings& style,
                                         SignDimensionUnit unit, bool& changed) {
    // This push needs a pop on both ways out. When BeginTable returns false, EndTable must not be
    // called, so the early return undoes the style only.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5.0f, 5.0f));
    if (!ImGui::BeginTable("signtype_detail_grid", 2, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX)) {
        ImGui::PopStyleVar();
        return;
    }

    form_row(ctx, "sign-type-code");
    const Response code = widgets::TextField{.id_label = "##code", .text = wc.code, .width = 180.0f}.ui(ctx);
    if (code.changed) changed = true;
    widgets::hover_text(ctx, i18n::text(ctx, "sign-type-code-hint"));
    ImGui::SameLine();
    lib_i18n::FluentArgs kind;
    // Category and face configuration are translated first and then placed in a translated
    // sentence. They are plain text here: no control in this form changes either of them.
    kind.set("category", i18n::text(ctx, views::category_label(wc.category)));
    kind.set("configuration", i18n::text(ctx, views::configuration_label(wc.face_configuration)));
    const std::string kind_text = i18n::text(ctx, "sign-type-category-configuration", kind);
    ImGui::TextUnformatted(kind_text.data(), kind_text.data() + kind_text.size());

    form_row(ctx, "sign-type-colour");
    if (widgets::color_button(ctx, "##colour", wc.color)) changed = true;
    ImGui::SameLine();
    if (ImGui::Button(i18n::text(ctx, "common-reset").c_str())) {
        // Picks the default by category from the style settings. create_new_signtype uses the same
        // mapping, so Reset gives a type the colour a new one of its category would get under the
        // current settings.
        wc.color = wc.category == SignCategory::Direction        ? style.color_dp
                   : wc.category == SignCategory::Identification ? style.color_tp
                                                                 : style.color_nav;
        changed = true;
    }

    form_row(ctx, "sign-type-description");
    // The field edits this copy, which is rebuilt from wc each frame; wc itself changes only
    // through set_optional_text below.
    std::string description = wc.short_description.value_or(std::string());
    const Response described = widgets::TextField{
        .id_label = "##description", .text = description, .max_chars = kDescriptionLimit, .width = 180.0f}
                                   .ui(ctx);
    widgets::hover_text(ctx, i18n::text(ctx, "sign-type-description-hint"));
    // While the user types, the text is stored untrimmed. Trimming at each keystroke would remove
    // the space after "Main" before "Main hall" could be finished.
    if (described.changed) {
        set_optional_text(wc.short_description, optional_text(description), changed);
    } else if (described.lost_focus) {
        // Leaving the field trims what is stored: "Exit " becomes "Exit" and raises the flag,
        // "Exit" stays as it is, and a text of spaces alone ends up as no value.
        set_optional_text(wc.short_description,
                          optional_text(std::string(lib_utils::text::trim_white_space(description))), changed);
    }

    form_row(ctx, "sign-type-fixing");
    combo(ctx, "##mounting_combo", wc.mounting, kMountingOrder, mounting_label, changed);

    form_row(ctx, "sign-type-connectivity");
    const std::array<NamedLabel, 2> connectivity{NamedLabel{"Power", "sign-type-power"},
                                                 NamedLabel{"Data", "sign-type-data"}};
    for (std::size_t i = 0; i < connectivity.size(); ++i) {
        bool on = property_bool(wc.props, connectivity[i].name);
        const std::string text = i18n::text(ctx, connectivity[i].label);
        if (i > 0) ImGui::SameLine();
        // The checkbox toggles the local copy, and only a click leads to a write.
        if (ImGui::Checkbox(text.c_str(), &on)) set_property(wc, connectivity[i].name, Boolean{on}, changed);
    }

    lib_i18n::FluentArgs unit_args;
    unit_args.set("unit", std::string(unit == SignDimensionUnit::Inches ? "in" : "mm"));
    // This row is laid out by hand because its label needs the unit as an argument, while the
    // other rows give form_row nothing but a message id.
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    const std::string dimensions_label = i18n::text(ctx, "sign-dimensions", unit_args);
    ImGui::TextUnformatted(dimensions_label.data(), dimensions_label.data() + dimensions_label.size());
    ImGui::TableNextColumn();
    std::array<float, 3> dimensions = property_dimensions(wc.props);
    // The three numbers form one property, so they are compared and written together. Changing
    // only the width of 300 × 200 × 5 to 450 writes 450, 200 and 5 in a single call.
    const std::array<float, 3> before = dimensions;
    // The three inputs share this base id and each adds its own part name, which keeps their ids
    // distinct within the row.
    const Id dimension_id{ImGui::GetID("sign_dimension")};
    const std::array<NamedLabel, 3> parts{NamedLabel{"width", "sign-dimension-width"},
                                          NamedLabel{"height", "sign-dimension-height"},
                                          NamedLabel{"depth", "sign-dimension-depth"}};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            ImGui::SameLine();
            ImGui::TextUnformatted("\xC3\x97");  // ×
            ImGui::SameLine();
        }
        // The unit suffix is switched off because the row label already names the unit. Values run
        // from zero upwards and are shown without decimals.
        views::MeasurementInput{.prefix = i18n::text(ctx, parts[i].label) + " ", .speed = 1.0,
                                .id = dimension_id.with(parts[i].name), .value = dimensions[i], .min = 0.0f,
                                .max = std::numeric_limits<float>::max(), .decimals = 0, .unit = unit,
                                .show_unit_suffix = false}
            .ui(ctx);
    }
    if (dimensions != before) {
        set_property(wc, "Dimensions", DimensionWHD{dimensions[0], dimensions[1], dimensions[2]}, changed);
    }

    form_row(ctx, "sign-type-drawing-reference");
    std::string reference = property_text(wc.props, "Drawing reference");
    if (widgets::TextField{.id_label = "##drawing_reference", .text = reference, .width = 180.0f}.ui(ctx).changed) {
        // A cleared reference is stored as an empty String value; unlike the description, it does
        // not turn into an absent one.
        set_property(wc, "Drawing reference", String{reference}, changed);
    }
    widgets::hover_text(ctx, i18n::text(ctx, "sign-type-drawing-reference-hint"));

    form_row(ctx, "sign-type-outline-specifications");
    std::string outline = wc.long_description.value_or(std::string());
    // The scroll area is six text lines high plus twice the vertical frame padding and 4, capped
    // at 200. With a line height of 16 and a padding of 3 that is 96 + 6 + 4 = 106.
    widgets::group_frame(ctx, 4.0f, [&] {
        // Its field takes its turn with the form's own under Tab and Shift+Tab.
        ImGui::BeginChild("outline_scroll", ImVec2(330.0f, std::min(200.0f, ImGui::GetTextLineHeight() * 6.0f +
                                                                              ImGui::GetStyle().FramePadding.y * 2.0f +
                                                                              4.0f)),
                          false, ImGuiWindowFlags_NavFlattened);
        const Response edited = widgets::MultilineTextField{
            .id_label = "##outline", .text = outline, .max_chars = kOutlineLimit, .width = 320.0f, .rows = 6,
            .placeholder = i18n::text(ctx, "sign-type-long-description-hint")}
                                    .ui(ctx);
        // The outline is stored as typed, with no trimming on leaving the field; only a completely
        // empty text becomes nullopt.
        if (edited.changed) set_optional_text(wc.long_description, optional_text(outline), changed);
        // Unlike EndCombo and EndTable, EndChild is due whatever BeginChild returned, so its
        // result is not tested.
        ImGui::EndChild();
    });

    if (wc.category == SignCategory::Navigation) {
        form_row(ctx, "sign-type-navigation-subcategory");
        // The combo binds to a reference to the stored value, so it needs one to exist. A
        // navigation type without a sub-category gets the row label alone.
        if (wc.navigation_sub_category) {
            combo(ctx, "##navigation_sub_category_combo", *wc.navigation_sub_category, kSubCategoryOrder,
                  sub_category_label, changed);
        }
    }
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

}  // namespace lib_gui::editors::sign_type_editor
