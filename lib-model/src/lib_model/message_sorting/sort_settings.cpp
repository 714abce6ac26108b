/*
 * Keeps the message sort rules and the direction icons in a normal form, and reads, writes and
 * prints them. Reading a whole list goes through lenient raw mirrors: names that are not known
 * become empty values, conversion drops entries without a usable field or direction, and `create`
 * then removes repeats and appends what is missing. Malformed shapes still fail, and the target is
 * assigned only at the end. Writing uses separate field tables over the final types, and the
 * single enums also have strict readers of their own.
 */
#include "lib_model/message_sorting/sort_settings.hpp"

#include <bitset>
#include <optional>
#include <span>
#include <string_view>

#include "lib_utils/json.hpp"
#include "lib_utils/stored_debug.hpp"

namespace lib_model::message_sorting {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;
using sign::sign_type::enums::kDirections;

namespace {

// Positions match the numeric values of `MessageSortField`, which `debug_text` uses as the index.
constexpr std::array<std::string_view, 4> kFieldNames{"Weight", "Direction", "Message", "Distance"};
// What a stored rule's field may say: "Visibility" (a field that no longer sorts) first.
constexpr std::array<std::string_view, 5> kRawFieldNames{"Visibility", "Weight", "Direction", "Message", "Distance"};
constexpr std::array<std::string_view, 2> kSortDirectionNames{"Asc", "Desc"};
// Must stay in the order of the `DirectionIcon` enumerators, since positions are cast to icons
// when reading and icons to positions when printing. This is not the direction order of
// `kDefaultIcons`: ArrowDown is second here and eighth there.
constexpr std::array<std::string_view, 14> kIconNames{
    "ArrowUp",
    "ArrowDown",
    "ArrowLeft",
    "ArrowRight",
    "ArrowUpLeft",
    "ArrowUpRight",
    "ArrowDownLeft",
    "ArrowDownRight",
    "ArrowForwardThenRight",
    "ArrowForwardThenLeft",
    "ArrowRightThenForward",
    "ArrowLeftThenForward",
    "ArrowTurnAroundClockwise",
    "ArrowTurnAroundCounterClockwise",
};
// The default icon of each direction, in direction order.
constexpr std::array<DirectionIcon, 14> kDefaultIcons{
    DirectionIcon::ArrowUp,
    DirectionIcon::ArrowLeft,
    DirectionIcon::ArrowRight,
    DirectionIcon::ArrowUpLeft,
    DirectionIcon::ArrowUpRight,
    DirectionIcon::ArrowDownLeft,
    DirectionIcon::ArrowDownRight,
    DirectionIcon::ArrowDown,
    DirectionIcon::ArrowForwardThenRight,
    DirectionIcon::ArrowForwardThenLeft,
    DirectionIcon::ArrowRightThenForward,
    DirectionIcon::ArrowLeftThenForward,
    DirectionIcon::ArrowTurnAroundClockwise,
    DirectionIcon::ArrowTurnAroundCounterClockwise,
};

const std::array<std::string_view, 14>& direction_names() {
    // Built on the first call and kept for the rest of the program, so spans over the returned
    // array stay valid. Each name sits at the same index as its direction in `kDirections`, which
    // the reader relies on to map back.
    static const std::array<std::string_view, 14> names = [] {
        std::array<std::string_view, 14> out{};
        for (std::size_t i = 0; i < kDirections.size(); ++i) out[i] = variant_name(kDirections[i]);
        return out;
    }();
    return names;
}

// A variant name read leniently: the position of a known name, none for any other name
// (never an error). The shape is checked as for every stored variant: a string or a
// one-member object whose value is null.
json::ReadStatus read_lenient_name(const json::Value& v, std::span<const std::string_view> names,
                                   std::optional<std::size_t>& out) {
    std::string_view name;
    // Stays null for a plain string, which has no payload to check.
    const json::Value* payload = nullptr;
    if (v.is_string()) {
        name = v.as_string();
    } else if (v.is_object() && v.members().size() == 1) {
        name = v.members()[0].key;
        payload = &v.members()[0].value;
    } else {
        // For any other shape the ordinary variant reader is called for its error, which is passed
        // on, so leniency covers names but not shapes.
        auto shape = json::read_variant(v, names);
        if (!shape) return std::unexpected(std::move(shape).error());
    }
    if (payload != nullptr) {
        // Checked before the name is looked up, so an unknown name with a payload other than null
        // is still an error.
        if (auto s = json::Variant{0, payload, &v}.unit(); !s) return s;
    }
    // Cleared first, so a name without a match reports none even if the caller passed in an older
    // index.
    out.reset();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) out = i;
    }
    return {};
}

// The mirrors' lenient variants: the known value, or none for "Unknown".
struct RawMessageSortField {
    std::optional<MessageSortField> field;  // none: "Visibility" or unknown
};
struct RawSortDirection {
    std::optional<SortDirection> direction;
};
struct RawDirection {
    std::optional<Direction> direction;
};
struct RawDirectionIcon {
    std::optional<DirectionIcon> icon;
};

json::ReadStatus from_json(const json::Value& v, RawMessageSortField& out) {
    std::optional<std::size_t> index;
    if (auto s = read_lenient_name(v, kRawFieldNames, index); !s) return s;
    out.field.reset();
    // Index 0 is "Visibility" and ends up as none, just like an unknown name. The others shift
    // down by one to meet the enum: "Message" is at 3 in the raw names and at 2 in `kFieldNames`.
    if (index && *index > 0) out.field = static_cast<MessageSortField>(*index - 1);
    return {};
}

json::ReadStatus from_json(const json::Value& v, RawSortDirection& out) {
    std::optional<std::size_t> index;
    if (auto s = read_lenient_name(v, kSortDirectionNames, index); !s) return s;
    out.direction.reset();
    if (index) out.direction = static_cast<SortDirection>(*index);
    return {};
}

json::ReadStatus from_json(const json::Value& v, RawDirection& out) {
    std::optional<std::size_t> index;
    if (auto s = read_lenient_name(v, direction_names(), index); !s) return s;
    out.direction.reset();
    // Goes through `kDirections` instead of a cast, because the names were generated from that
    // array.
    if (index) out.direction = kDirections[*index];
    return {};
}

json::ReadStatus from_json(const json::Value& v, RawDirectionIcon& out) {
    std::optional<std::size_t> index;
    if (auto s = read_lenient_name(v, kIconNames, index); !s) return s;
    out.icon.reset();
    if (index) out.icon = static_cast<DirectionIcon>(*index);
    return {};
}

struct RawMessageSortRule {
    RawMessageSortField field;
    RawSortDirection direction;
};
struct RawMessageSortSpec {
    std::vector<RawMessageSortRule> rules;
};
struct RawDirectionPresentation {
    RawDirection direction;
    RawDirectionIcon icon;
};
struct RawDirectionPresentationSpec {
    std::vector<RawDirectionPresentation> entries;
};

constexpr stored::Record kRawRule{"RawMessageSortRule", [](auto& f, auto& r) {
    f("field", r.field);
    f("direction", r.direction);
}};
constexpr stored::Record kRawSortSpec{"RawMessageSortSpec", [](auto& f, auto& r) {
    // A missing list reads as empty, and `create` then fills in the complete default rules.
    f("rules", r.rules, stored::kDefault);
}};
constexpr stored::Record kRawPresentation{"RawDirectionPresentation", [](auto& f, auto& r) {
    f("direction", r.direction);
    f("icon", r.icon);
}};
constexpr stored::Record kRawPresentationSpec{"RawDirectionPresentationSpec", [](auto& f, auto& r) {
    // As with the sort rules, a missing list ends up as the default icon for each direction.
    f("entries", r.entries, stored::kDefault);
}};

json::ReadStatus from_json(const json::Value& v, RawMessageSortRule& out) { return json::read_record(v, kRawRule, out); }
json::ReadStatus from_json(const json::Value& v, RawDirectionPresentation& out) {
    return json::read_record(v, kRawPresentation, out);
}

// The records as written and shown.
constexpr stored::Record kRule{"MessageSortRule", [](auto& f, auto& r) {
    f("field", r.field);
    f("direction", r.direction);
}};
constexpr stored::Record kSortSpec{"MessageSortSpec", [](auto& f, auto& r) { f("rules", r.rules); }};
constexpr stored::Record kPresentation{"DirectionPresentation", [](auto& f, auto& r) {
    f("direction", r.direction);
    f("icon", r.icon);
}};
constexpr stored::Record kPresentationSpec{"DirectionPresentationSpec", [](auto& f, auto& r) {
    f("entries", r.entries);
}};
// Only for the debug form: the three settings are stored as members of the model.
constexpr stored::Record kProjectMessageSorting{"ProjectMessageSorting", [](auto& f, auto& r) {
    f("message_sort_spec", r.message_sort_spec);
    f("direction_presentation_spec", r.direction_presentation_spec);
    f("project_locale", r.project_locale);
}};

// A stored rule as a rule: the field's default direction for an unknown one, and the
// direction rule always ascending.
std::optional<MessageSortRule> convert(const RawMessageSortRule& raw) {
    // Dropping the rule does not lose a field for good: `create` appends each field that no
    // remaining rule mentions.
    if (!raw.field.field) return std::nullopt;
    const MessageSortField field = *raw.field.field;
    // A stored Direction rule with "Desc" becomes ascending, and a Weight rule with an unknown
    // direction becomes descending, the default for Weight.
    const SortDirection direction = field == MessageSortField::Direction
                                        ? SortDirection::Asc
                                        : raw.direction.direction.value_or(default_sort_direction(field));
    return MessageSortRule{field, direction};
}

}  // namespace

// Indexes by the direction's numeric value, so `kDefaultIcons` has to follow the order of the
// `Direction` enumerators.
DirectionIcon default_icon(Direction direction) { return kDefaultIcons[static_cast<std::size_t>(direction)]; }

SortDirection default_sort_direction(MessageSortField field) {
    return field == MessageSortField::Weight ? SortDirection::Desc : SortDirection::Asc;
}

// With no rules given, `create` appends every entry of `kMessageSortFields` with its default
// direction, so the defaults and the completion of partial lists cannot drift apart.
std::vector<MessageSortRule> default_message_sort_rules() { return MessageSortSpec::create({}).rules; }

// Keeps the given order, which is the sort priority, lets the first rule for a field win, and
// appends the fields that are missing. Message Desc, Message Asc, Direction Desc becomes Message
// Desc, Direction Asc, followed by Weight Desc and Distance Asc in the order of
// `kMessageSortFields`.
MessageSortSpec MessageSortSpec::create(std::vector<MessageSortRule> rules) {
    std::bitset<4> seen;
    MessageSortSpec order{{}};
    for (MessageSortRule rule : rules) {
        const auto index = static_cast<std::size_t>(rule.field);
        // The range test must stay in front: `operator[]` of a bitset does not check its index,
        // and a field value outside the four known ones is skipped here.
        if (index >= seen.size() || seen[index]) continue;
        seen[index] = true;
        // Direction rules are forced to ascending here as well as in `convert`, because callers
        // can pass rules that were never read from storage.
        if (rule.field == MessageSortField::Direction) rule.direction = SortDirection::Asc;
        order.rules.push_back(rule);
    }
    for (const MessageSortField field : kMessageSortFields) {
        if (!seen[static_cast<std::size_t>(field)]) order.rules.push_back({field, default_sort_direction(field)});
    }
    return order;
}

std::vector<DirectionPresentation> default_direction_presentations() {
    return DirectionPresentationSpec::create({}).entries;
}

// The same scheme as for the sort rules: the first entry of a direction wins with its own icon,
// later ones are ignored, and directions without an entry follow at the end in `kDirections` order
// with their default icon. Icons need not be unique, so two directions may share one.
DirectionPresentationSpec DirectionPresentationSpec::create(std::vector<DirectionPresentation> entries) {
    std::bitset<14> seen;
    DirectionPresentationSpec presentation{{}};
    for (const DirectionPresentation& entry : entries) {
        const auto index = static_cast<std::size_t>(entry.direction);
        if (index >= seen.size() || seen[index]) continue;
        seen[index] = true;
        presentation.entries.push_back(entry);
    }
    for (const Direction direction : kDirections) {
        if (!seen[static_cast<std::size_t>(direction)]) presentation.entries.push_back({direction, default_icon(direction)});
    }
    return presentation;
}

DirectionIcon DirectionPresentationSpec::icon_for(Direction direction) const {
    for (const DirectionPresentation& entry : entries) {
        if (entry.direction == direction) return entry.icon;
    }
    // Reached when the entries do not mention the direction, which is possible for a value filled
    // in without `create`.
    return default_icon(direction);
}

ProjectMessageSorting ProjectMessageSorting::create(const MessageSortSpec& message_sort_spec,
                                                    const DirectionPresentationSpec& direction_presentation_spec,
                                                    const ProjectLocale& project_locale) {
    // Both specs are normalised again because their lists are open members that can be filled
    // directly. A list already in normal form comes out unchanged, so repeating the step does no
    // harm; the locale is taken over as given.
    return {MessageSortSpec::create(message_sort_spec.rules),
            DirectionPresentationSpec::create(direction_presentation_spec.entries), project_locale};
}

// The strict counterpart of the raw reader: it knows only the four current names, so "Visibility"
// is not accepted here.
json::ReadStatus from_json(const json::Value& v, MessageSortField& out) {
    return json::read_unit_variant(v, kFieldNames, out);
}
void to_json(json::Writer& w, MessageSortField field) { json::write_unit_variant(w, kFieldNames, field); }

json::ReadStatus from_json(const json::Value& v, SortDirection& out) {
    return json::read_unit_variant(v, kSortDirectionNames, out);
}
void to_json(json::Writer& w, SortDirection direction) { json::write_unit_variant(w, kSortDirectionNames, direction); }

json::ReadStatus from_json(const json::Value& v, DirectionIcon& out) { return json::read_unit_variant(v, kIconNames, out); }
void to_json(json::Writer& w, DirectionIcon icon) { json::write_unit_variant(w, kIconNames, icon); }

void to_json(json::Writer& w, const MessageSortRule& rule) { json::write_record(w, kRule, rule); }

json::ReadStatus from_json(const json::Value& v, MessageSortSpec& out) {
    RawMessageSortSpec raw;
    if (auto s = json::read_record(v, kRawSortSpec, raw); !s) return s;
    std::vector<MessageSortRule> rules;
    for (const RawMessageSortRule& stored_rule : raw.rules) {
        // Skipped rules leave the order of the others intact. A stored Visibility rule followed by
        // Distance Desc gives Distance Desc first, then the three remaining fields with their
        // defaults.
        if (auto rule = convert(stored_rule)) rules.push_back(*rule);
    }
    out = MessageSortSpec::create(std::move(rules));
    return {};
}
void to_json(json::Writer& w, const MessageSortSpec& order) { json::write_record(w, kSortSpec, order); }

void to_json(json::Writer& w, const DirectionPresentation& entry) { json::write_record(w, kPresentation, entry); }

json::ReadStatus from_json(const json::Value& v, DirectionPresentationSpec& out) {
    RawDirectionPresentationSpec raw;
    if (auto s = json::read_record(v, kRawPresentationSpec, raw); !s) return s;
    std::vector<DirectionPresentation> entries;
    for (const RawDirectionPresentation& entry : raw.entries) {
        // Without a known direction there is nothing to attach the icon to, so the whole entry
        // goes. An unknown icon costs only the icon: the entry keeps its place in the list and
        // gets the default of its direction.
        if (!entry.direction.direction) continue;
        const Direction direction = *entry.direction.direction;
        entries.push_back({direction, entry.icon.icon.value_or(default_icon(direction))});
    }
    // Repeats are resolved only now, after unknown icons were replaced. A first entry with an
    // unknown icon therefore still beats a later entry for the same direction with a known one.
    out = DirectionPresentationSpec::create(std::move(entries));
    return {};
}
void to_json(json::Writer& w, const DirectionPresentationSpec& presentation) { json::write_record(w, kPresentationSpec, presentation); }

// Like the other enum forms below, this indexes the name table without a range check and needs a
// declared enumerator.
std::string debug_text(MessageSortField field) { return std::string(kFieldNames[static_cast<std::size_t>(field)]); }
std::string debug_text(SortDirection direction) {
    return std::string(kSortDirectionNames[static_cast<std::size_t>(direction)]);
}
std::string debug_text(DirectionIcon icon) { return std::string(kIconNames[static_cast<std::size_t>(icon)]); }
std::string debug_text(const MessageSortRule& rule) { return stored::debug_record(kRule, rule); }
std::string debug_text(const MessageSortSpec& order) { return stored::debug_record(kSortSpec, order); }
std::string debug_text(const DirectionPresentation& entry) { return stored::debug_record(kPresentation, entry); }
std::string debug_text(const DirectionPresentationSpec& presentation) { return stored::debug_record(kPresentationSpec, presentation); }
std::string debug_text(const ProjectMessageSorting& sorting) {
    return stored::debug_record(kProjectMessageSorting, sorting);
}

}  // namespace lib_model::message_sorting
