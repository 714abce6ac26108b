#pragma once
// The project's message sorting settings: the sort rules, the direction presentation
// (the project's order of the fourteen directions and the icon of each) and the
// collation locale (lib_model/message_sorting/collation_locales.hpp), carried together
// as `ProjectMessageSorting`.
//
// Normal form, established by `create`, by the defaults and by every reader:
// - `MessageSortSpec::rules`: exactly one rule per field, the first given rule for a
//   field winning, the `Direction` rule always `Asc`; missing fields appended in the
//   order Weight (Desc), Direction, Message, Distance (Asc). Default: Weight Desc,
//   Direction Asc, Message Asc, Distance Asc.
// - `DirectionPresentationSpec::entries`: exactly one entry per direction, the first
//   given entry for a direction winning (any icon, icons may repeat); missing
//   directions appended in enumeration order with their default icons. Default: the
//   fourteen directions in order with their default icons.
//
// Stored forms (members of the model object, written in this order of keys):
//   "message_sort_spec": {"rules": [{"field": "Weight", "direction": "Desc"}, ...]}
//   "direction_presentation_spec": {"entries": [{"direction": "Forward", "icon": "ArrowUp"}, ...]}
// Reading goes through mirrors that accept more than is written (their names appear in
// errors): `RawMessageSortSpec` (`rules` may be missing: none), `RawMessageSortRule`
// (`field` and `direction` required), `RawDirectionPresentationSpec`, and
// `RawDirectionPresentation` (`direction` and `icon` required); the array form of each
// record is accepted. Variant names are matched exactly, as a string or {"Name": null};
// an unknown name never fails: a rule whose field is "Visibility" or unknown is dropped,
// an unknown sort direction becomes the field's default (Direction always Asc), an entry
// with an unknown direction is dropped and an unknown icon becomes the direction's
// default. The result is then brought to normal form.
// `SortDirection` read on its own (the axes of the sign enumeration) is strict: only
// "Asc" and "Desc".
// Debug forms: the record's name with its fields, enumerations by name,
// "MessageSortRule { field: Weight, direction: Desc }".

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lib_model/message_sorting/collation_locales.hpp"
#include "lib_model/sign/sign_type/enums.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::json {
class Value;
class Writer;
}  // namespace lib_utils::json

namespace lib_model::message_sorting {

using sign::sign_type::enums::Direction;

enum class MessageSortField : std::uint8_t { Weight, Direction, Message, Distance };
enum class SortDirection : std::uint8_t { Asc, Desc };
enum class DirectionIcon : std::uint8_t {
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    ArrowUpLeft,
    ArrowUpRight,
    ArrowDownLeft,
    ArrowDownRight,
    ArrowForwardThenRight,
    ArrowForwardThenLeft,
    ArrowRightThenForward,
    ArrowLeftThenForward,
    ArrowTurnAroundClockwise,
    ArrowTurnAroundCounterClockwise,
};

inline constexpr std::array kMessageSortFields{MessageSortField::Weight, MessageSortField::Direction,
                                               MessageSortField::Message, MessageSortField::Distance};

// The icon a direction shows unless the presentation says otherwise (Backward:
// ArrowDown; every other direction the arrow of its own name).
DirectionIcon default_icon(Direction direction);
// Weight: Desc; the others: Asc.
SortDirection default_sort_direction(MessageSortField field);

struct MessageSortRule {
    MessageSortField field = MessageSortField::Weight;
    SortDirection direction = SortDirection::Asc;

    bool operator==(const MessageSortRule&) const = default;
};

// The four default rules, in priority order.
std::vector<MessageSortRule> default_message_sort_rules();

struct MessageSortSpec {
    // In priority order: the first rule decides first.
    std::vector<MessageSortRule> rules = default_message_sort_rules();

    // The rules in normal form (see the banner).
    static MessageSortSpec create(std::vector<MessageSortRule> rules);

    bool operator==(const MessageSortSpec&) const = default;
};

struct DirectionPresentation {
    Direction direction = Direction::Forward;
    DirectionIcon icon = DirectionIcon::ArrowUp;

    bool operator==(const DirectionPresentation&) const = default;
};

// The fourteen directions in enumeration order with their default icons.
std::vector<DirectionPresentation> default_direction_presentations();

struct DirectionPresentationSpec {
    // The project's direction order: an entry's position is its direction's rank.
    std::vector<DirectionPresentation> entries = default_direction_presentations();

    // The entries in normal form (see the banner).
    static DirectionPresentationSpec create(std::vector<DirectionPresentation> entries);

    // The icon of the first entry for `direction`, or its default icon.
    DirectionIcon icon_for(Direction direction) const;

    bool operator==(const DirectionPresentationSpec&) const = default;
};

// The three settings as one value, as the message display editor and the command that
// updates them carry it. No stored form of its own.
struct ProjectMessageSorting {
    MessageSortSpec message_sort_spec;
    DirectionPresentationSpec direction_presentation_spec;
    ProjectLocale project_locale;

    // Normalises copies of the rules and entries; takes the locale as it is.
    static ProjectMessageSorting create(const MessageSortSpec& message_sort_spec,
                                        const DirectionPresentationSpec& direction_presentation_spec,
                                        const ProjectLocale& project_locale);

    bool operator==(const ProjectMessageSorting&) const = default;
};

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, MessageSortField& out);
void to_json(lib_utils::json::Writer& w, MessageSortField field);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SortDirection& out);
void to_json(lib_utils::json::Writer& w, SortDirection direction);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, DirectionIcon& out);
void to_json(lib_utils::json::Writer& w, DirectionIcon icon);
void to_json(lib_utils::json::Writer& w, const MessageSortRule& rule);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, MessageSortSpec& out);
void to_json(lib_utils::json::Writer& w, const MessageSortSpec& order);
void to_json(lib_utils::json::Writer& w, const DirectionPresentation& entry);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, DirectionPresentationSpec& out);
void to_json(lib_utils::json::Writer& w, const DirectionPresentationSpec& presentation);

std::string debug_text(MessageSortField field);
std::string debug_text(SortDirection direction);
std::string debug_text(DirectionIcon icon);
std::string debug_text(const MessageSortRule& rule);
std::string debug_text(const MessageSortSpec& order);
std::string debug_text(const DirectionPresentation& entry);
std::string debug_text(const DirectionPresentationSpec& presentation);
std::string debug_text(const ProjectMessageSorting& sorting);

}  // namespace lib_model::message_sorting
