/*
 * Puts signs into reading order for numbering, much as text is read line by line. Places are
 * sorted along the primary axis, cut into bands of nearby positions, sorted across each band, and
 * the bands are then returned forwards or backwards. The result holds indices into the caller's
 * places, which are not changed. The rest checks the settings and converts them to and from their
 * stored and debug forms.
 */
#include "lib_model/sign/sign_enumeration.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>
#include <string_view>

#include "lib_utils/json.hpp"
#include "lib_utils/stored_debug.hpp"

namespace lib_model::sign_enumeration {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;

namespace {

// debug_text indexes this array with the enumerator's value, so the names must follow the enum's
// order.
constexpr std::array<std::string_view, 2> kAxisNames{"X", "Y"};

constexpr stored::Record kSettings{"SignEnumerationSettings", [](auto& f, auto& s) {
    f("primary_axis", s.primary_axis);
    f("x_direction", s.x_direction);
    f("y_direction", s.y_direction);
    f("nearby_m", s.nearby_m);
}};

// A float's rank in the IEEE 754 total order, as a signed integer: negative values
// (their magnitude bits reversed) before positive ones, -0 just before +0.
std::int32_t total_order_rank(float value) {
    // Flipping the magnitude bits makes larger negative magnitudes rank lower, so -2 comes before
    // -1; -0 ranks as -1 and +0 as 0. Comparing integers also gives not-a-number values a fixed
    // place, which the sorts below need for a consistent order.
    const auto bits = std::bit_cast<std::int32_t>(value);
    return bits < 0 ? bits ^ 0x7FFF'FFFF : bits;
}

// a before b in `direction`.
bool before(std::int32_t a, std::int32_t b, SortDirection direction) {
    return direction == SortDirection::Asc ? a < b : b < a;
}

}  // namespace

std::vector<std::size_t> SignEnumerationSettings::reading_order(std::span<const EnumerationPlace> places,
                                                                units::LengthUnit unit) const {
    const bool primary_is_x = primary_axis == EnumerationAxis::X;
    const SortDirection primary_direction = primary_is_x ? x_direction : y_direction;
    const SortDirection secondary_direction = primary_is_x ? y_direction : x_direction;
    auto primary = [&](std::size_t i) { return primary_is_x ? places[i].pos.x : places[i].pos.y; };
    auto secondary = [&](std::size_t i) { return primary_is_x ? places[i].pos.y : places[i].pos.x; };

    std::vector<std::size_t> order(places.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Ascending whatever the chosen direction, because bands grow from the smallest value upwards;
    // a descending primary axis is dealt with at the end.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return total_order_rank(primary(a)) < total_order_rank(primary(b));
    });

    // Positions are in plan units, so the distance in metres is converted once: at 0.01 metres per
    // unit, 1 metre becomes about 100 units.
    const double threshold =
        static_cast<double>(nearby_m) / static_cast<double>(units::meters_per_unit(unit));
    auto in_band = [&](std::size_t a, std::size_t b) {
        const auto rank_a = total_order_rank(secondary(a));
        const auto rank_b = total_order_rank(secondary(b));
        if (rank_a != rank_b) return before(rank_a, rank_b, secondary_direction);
        const auto primary_a = total_order_rank(primary(a));
        const auto primary_b = total_order_rank(primary(b));
        if (primary_a != primary_b) return before(primary_a, primary_b, primary_direction);
        // The key settles places at the same position, so with distinct keys their order does not
        // depend on the input order.
        return places[a].key < places[b].key;
    };
    std::vector<std::pair<std::size_t, std::size_t>> bands;  // [begin, end) into `order`
    for (std::size_t begin = 0; begin < order.size();) {
        // The band is measured from its first place, not from the previous one, so a chain of
        // close places cannot stretch it. With a threshold of 1, positions 0, 0.8 and 1.6 give the
        // bands {0, 0.8} and {1.6}.
        const double first = primary(order[begin]);
        std::size_t end = begin + 1;
        while (end < order.size() && static_cast<double>(primary(order[end])) - first <= threshold) ++end;
        std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(begin),
                         order.begin() + static_cast<std::ptrdiff_t>(end), in_band);
        bands.emplace_back(begin, end);
        begin = end;
    }
    if (primary_direction == SortDirection::Asc) return order;
    std::vector<std::size_t> reversed;
    reversed.reserve(order.size());
    // Whole bands are reversed, not single places, so the order across each band stays as sorted.
    // Bands [0, 2) and [2, 3) yield entries 2, 0, 1.
    for (auto band = bands.rbegin(); band != bands.rend(); ++band) {
        reversed.insert(reversed.end(), order.begin() + static_cast<std::ptrdiff_t>(band->first),
                        order.begin() + static_cast<std::ptrdiff_t>(band->second));
    }
    return reversed;
}

SignEnumerationSettings SignEnumerationSettings::new_project() {
    return SignEnumerationSettings{EnumerationAxis::X, SortDirection::Asc, SortDirection::Asc, 1.0f};
}

lib_utils::Status SignEnumerationSettings::validate(const SignEnumerationSettings& settings) {
    // The finite test is needed beside the sign test, since a not-a-number value is not less than
    // zero. Zero is allowed and bands only places with equal primary coordinates.
    if (!std::isfinite(settings.nearby_m) || settings.nearby_m < 0.0f) {
        return lib_utils::fail("Nearby must be a finite, nonnegative distance");
    }
    return {};
}

json::ReadStatus from_json(const json::Value& v, EnumerationAxis& out) {
    return json::read_unit_variant(v, kAxisNames, out);
}
void to_json(json::Writer& w, EnumerationAxis axis) { json::write_unit_variant(w, kAxisNames, axis); }

json::ReadStatus from_json(const json::Value& v, SignEnumerationSettings& out) {
    return json::read_record(v, kSettings, out);
}
void to_json(json::Writer& w, const SignEnumerationSettings& settings) { json::write_record(w, kSettings, settings); }

std::string debug_text(EnumerationAxis axis) { return std::string(kAxisNames[static_cast<std::size_t>(axis)]); }
std::string debug_text(const SignEnumerationSettings& settings) { return stored::debug_record(kSettings, settings); }

}  // namespace lib_model::sign_enumeration
