#pragma once
// Reading the settings records from the application-storage notation, with one rule
// the generic record reader leaves out: a 32-bit float field must be finite.
//
// The notation spells `inf` and `NaN`, so a hand-edited stored value can hold them;
// the JSON writer refuses such a value, so a record holding one could no longer be
// saved into a project file. The reader therefore refuses it: "invalid value: floating
// point `inf`, expected a finite f32", at the field's value. (The JSON reader refuses
// a number that is not a finite 32-bit float by itself.)
//
// Used only by the settings records' own sources.

#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "lib_utils/notation.hpp"
#include "lib_utils/stored.hpp"

namespace lib_settings::detail {

// The first float field of a record that is not finite.
struct NonFiniteField {
    std::string_view name;
};

class FiniteCheck {
public:
    template <class M>
    void operator()(std::string_view name, const M& member, lib_utils::stored::FieldOptions = {}) {
        if constexpr (std::is_same_v<M, float> || std::is_same_v<M, double>) {
            if (!found_ && !std::isfinite(member)) found_ = NonFiniteField{name};
        }
    }
    const std::optional<NonFiniteField>& found() const { return found_; }

private:
    std::optional<NonFiniteField> found_;
};

template <class T, class Fields>
std::optional<NonFiniteField> first_non_finite(const lib_utils::stored::Record<Fields>& record, const T& value) {
    FiniteCheck check;
    record.fields(check, value);
    return check.found();
}

// The error for a non-finite field, at the stored value of that field.
lib_utils::stored::ReadStatus non_finite_error(const lib_utils::notation::Value& record_value,
                                               NonFiniteField field);

template <class T, class Fields>
lib_utils::notation::ReadStatus read_notation(const lib_utils::notation::Value& v,
                                              const lib_utils::stored::Record<Fields>& record, T& out) {
    T value{};
    if (auto s = lib_utils::notation::read_record(v, record, value); !s) return s;
    if (auto bad = first_non_finite(record, value)) return non_finite_error(v, *bad);
    out = std::move(value);
    return {};
}

}  // namespace lib_settings::detail
