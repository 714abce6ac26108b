/*
 * Converts between stored values and the scaled text shown in a numeric field. A format divides by
 * its scale for display, and a draft multiplies typed text by it on commit. The draft holds value,
 * text and an editing flag; operations that can fail build the new text first, so an error leaves
 * the draft unchanged.
 */
#include "lib_i18n/numeric.hpp"

#include <algorithm>
#include <cmath>

#include "lib_i18n/formatting.hpp"

namespace lib_i18n::numeric {

Result<NumericFormat> NumericFormat::with_formatter(std::shared_ptr<const RegionalFormatter> formatter, double scale,
                                                    std::uint8_t decimals) {
    if (!std::isfinite(scale) || !(scale > 0.0)) return fail(Error::formatting("Invalid measurement scale"));
    return NumericFormat(std::move(formatter), scale, decimals, decimals);
}

// The minimum is capped at the format's maximum, keeping min <= max.
NumericFormat NumericFormat::with_min_decimals(const NumericFormat& format, std::uint8_t min) {
    return NumericFormat(format.formatter_, format.scale_, format.max_decimals_, std::min(min, format.max_decimals_));
}

// With scale 10, a value of 25 is shown as 2.5.
Result<std::string> NumericFormat::display(double value) const {
    return formatter_->editor_number_with_precision(value / scale_, min_decimals_, max_decimals_);
}

bool NumericFormat::operator==(const NumericFormat& other) const {
    return formatter_->locale() == other.formatter_->locale() && scale_ == other.scale_ &&
           max_decimals_ == other.max_decimals_ && min_decimals_ == other.min_decimals_;
}

Result<NumericDraft> NumericDraft::create(std::shared_ptr<const NumericFormat> format, double value) {
    auto text = format->display(value);
    if (!text) return fail(text.error());
    return NumericDraft(std::move(*text), std::move(format), value);
}

void NumericDraft::edit(std::string text) {
    // Setting the same text again doesn't start an edit.
    if (text == text_) return;
    text_ = std::move(text);
    editing_ = true;
}

Result<void> NumericDraft::cancel() {
    auto text = format_->display(value_);
    if (!text) return fail(text.error());
    text_ = std::move(*text);
    editing_ = false;
    return {};
}

Result<double> NumericDraft::commit(InclusiveRange range) {
    // Without an edit the stored value is returned at full precision, not reread from the rounded
    // text, and the range isn't consulted.
    if (!editing_) return value_;
    auto parsed = format_->formatter()->parse_editor_number(text_);
    if (!parsed) return fail(parsed.error());
    const double candidate = *parsed * format_->scale();
    if (!std::isfinite(candidate) || candidate < range.start || candidate > range.end) {
        return fail(Error::formatting("Number is outside the permitted range"));
    }
    auto text = format_->display(candidate);
    if (!text) return fail(text.error());
    // The value keeps the typed precision while the text is rounded: with scale 1 and one decimal,
    // "2.345" stores 2.345 and shows 2.3.
    value_ = candidate;
    text_ = std::move(*text);
    editing_ = false;
    return candidate;
}

Result<void> NumericDraft::set_format(std::shared_ptr<const NumericFormat> format) {
    // Formats compare by content, so an equal one is accepted even during an edit.
    if (*format == *format_) return {};
    if (editing_) return fail(Error::formatting("Finish or cancel the numeric edit first"));
    auto text = format->display(value_);
    if (!text) return fail(text.error());
    text_ = std::move(*text);
    format_ = std::move(format);
    return {};
}

}  // namespace lib_i18n::numeric
