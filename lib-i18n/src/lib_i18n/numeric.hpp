#pragma once
// Numeric formats and drafts: how an edited number is shown, and the edit buffer
// of one numeric field.
//
// A `NumericFormat` shows a stored value divided by `scale` (the size of one
// display unit in the stored unit) with `min_decimals`..`max_decimals` fraction
// digits in the regional editing form. A `NumericDraft` holds the text being
// typed, the last committed value and whether an edit is under way; text becomes
// a validated value only on `commit`. Every failing operation leaves the draft
// exactly as it was.
//
// Error texts (all `Error::Formatting`): "Invalid measurement scale", "Invalid
// decimal input", "Number is outside the permitted range", "Finish or cancel the
// numeric edit first".

#include <cstdint>
#include <memory>
#include <string>

#include "lib_i18n/error.hpp"

namespace lib_i18n::formatting {
class RegionalFormatter;
}
namespace lib_i18n {
using formatting::RegionalFormatter;
}

namespace lib_i18n::numeric {

class NumericFormat {
public:
    // Both minimum and maximum fraction digits are `decimals`. The scale must be
    // finite and greater than 0.
    static Result<NumericFormat> with_formatter(std::shared_ptr<const RegionalFormatter> formatter, double scale,
                                                std::uint8_t decimals);
    // The format with `min_decimals` = min(min, max_decimals).
    static NumericFormat with_min_decimals(const NumericFormat& format, std::uint8_t min);

    // value / scale in the editing form.
    Result<std::string> display(double value) const;

    const std::shared_ptr<const RegionalFormatter>& formatter() const { return formatter_; }
    double scale() const { return scale_; }
    std::uint8_t max_decimals() const { return max_decimals_; }
    std::uint8_t min_decimals() const { return min_decimals_; }

    // Same formatting locale, numerically equal scale, same decimals.
    bool operator==(const NumericFormat& other) const;

private:
    NumericFormat(std::shared_ptr<const RegionalFormatter> formatter, double scale, std::uint8_t max_decimals,
                  std::uint8_t min_decimals)
        : formatter_(std::move(formatter)), scale_(scale), max_decimals_(max_decimals), min_decimals_(min_decimals) {}

    std::shared_ptr<const RegionalFormatter> formatter_;
    double scale_;
    std::uint8_t max_decimals_;
    std::uint8_t min_decimals_;
};

// An inclusive range of stored values.
struct InclusiveRange {
    double start;
    double end;
};

class NumericDraft {
public:
    // The draft of `value`, idle, showing its display.
    static Result<NumericDraft> create(std::shared_ptr<const NumericFormat> format, double value);

    const std::string& text() const { return text_; }
    const std::shared_ptr<const NumericFormat>& format() const { return format_; }
    double value() const { return value_; }
    bool editing() const { return editing_; }

    // Replaces the text and starts editing, unless the text is unchanged.
    void edit(std::string text);
    // Back to the display of the committed value; not editing.
    Result<void> cancel();
    // Reads the text, scales it, checks the range and stores it; without an edit,
    // returns the stored value.
    Result<double> commit(InclusiveRange range);
    // Adopts another format; refused while editing unless it equals the current one.
    Result<void> set_format(std::shared_ptr<const NumericFormat> format);

private:
    NumericDraft(std::string text, std::shared_ptr<const NumericFormat> format, double value)
        : text_(std::move(text)), format_(std::move(format)), value_(value) {}

    std::string text_;
    std::shared_ptr<const NumericFormat> format_;
    double value_;
    bool editing_ = false;
};

}  // namespace lib_i18n::numeric
