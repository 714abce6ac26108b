#pragma once
// The reading order in which signs are numbered: `SignEnumerationSettings`, the
// project's choice of axis, directions and band width (the model's `sign_enumeration`).
//
// Signs are taken in rows (bands) along the primary axis; signs whose primary
// coordinate lies within `nearby_m` of a band's first sign share its band. The
// primary direction is `x_direction` when the primary axis is X, else `y_direction`.
//
// Valid settings have a finite `nearby_m` that is not below zero (minus zero passes):
// `validate` fails with "Nearby must be a finite, nonnegative distance" otherwise.
//
// The reading order (`sort`): items are sorted stably by their primary coordinate,
// ascending; the sorted list is cut into bands (an item joins the band while its primary
// coordinate lies at most `nearby_m`, turned into model units, beyond the band's first
// item's, computed in double precision); each band is ordered by the secondary
// coordinate (in the secondary direction), then the primary one (in the primary
// direction), then the sign key (UUID byte order); with a descending primary direction
// the bands come in reverse order. Coordinates compare by the IEEE 754 total order
// (-0 before +0, NaNs at the ends), so every list has one order.
//
// Stored form (JSON, the model's "sign_enumeration"): {"primary_axis": "X" | "Y",
// "x_direction": "Asc" | "Desc", "y_direction": "Asc" | "Desc", "nearby_m": number},
// all four required (the first missing one in this order is named), or the array of the
// four values; names exact (case-sensitive); unknown keys skipped; a key given twice
// fails. Debug form: "SignEnumerationSettings { primary_axis: X, x_direction: Asc,
// y_direction: Asc, nearby_m: 1.0 }".

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_model/keys.hpp"
#include "lib_model/message_sorting/sort_settings.hpp"
#include "lib_model/units.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::json {
class Value;
class Writer;
}  // namespace lib_utils::json

namespace lib_model::sign_enumeration {

using message_sorting::SortDirection;

enum class EnumerationAxis : std::uint8_t { X, Y };

// Where an item of the reading order stands: its position in model units and the key
// of its sign (the last tie-breaker).
struct EnumerationPlace {
    lib_geometry::Pos2 pos;
    SignKey key;
};

struct SignEnumerationSettings {
    EnumerationAxis primary_axis = EnumerationAxis::X;
    SortDirection x_direction = SortDirection::Asc;
    SortDirection y_direction = SortDirection::Asc;
    float nearby_m = 0.0f;  // band width in metres

    // The settings of a new project: X, Asc, Asc, 1 m.
    static SignEnumerationSettings new_project();

    [[nodiscard]] static lib_utils::Status validate(const SignEnumerationSettings& settings);

    // The reading order of `places` (see the banner) as positions into `places`.
    std::vector<std::size_t> reading_order(std::span<const EnumerationPlace> places, units::LengthUnit unit) const;

    // Puts `items` into the reading order; `place_of(item)` gives an item's
    // `EnumerationPlace`.
    template <class Item, class PlaceOf>
    void sort(std::vector<Item>& items, units::LengthUnit unit, PlaceOf place_of) const {
        std::vector<EnumerationPlace> places;
        places.reserve(items.size());
        for (const Item& item : items) places.push_back(place_of(item));
        std::vector<Item> sorted;
        sorted.reserve(items.size());
        for (std::size_t i : reading_order(places, unit)) sorted.push_back(std::move(items[i]));
        items = std::move(sorted);
    }

    bool operator==(const SignEnumerationSettings&) const = default;
};

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, EnumerationAxis& out);
void to_json(lib_utils::json::Writer& w, EnumerationAxis axis);
lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, SignEnumerationSettings& out);
void to_json(lib_utils::json::Writer& w, const SignEnumerationSettings& settings);

std::string debug_text(EnumerationAxis axis);
std::string debug_text(const SignEnumerationSettings& settings);

}  // namespace lib_model::sign_enumeration
