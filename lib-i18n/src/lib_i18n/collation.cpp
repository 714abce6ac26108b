/*
 * Wraps an ICU collator so that callers see only UTF-8 text, standard orderings and byte keys.
 * Creation reads the locale tag, builds the collator and then applies the options; after that it
 * is only read, and copies of the wrapper share it. Direct comparison and sort keys use the same
 * configured collator, so they follow the same rules.
 */
#include "lib_i18n/collation.hpp"

#include <string>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include "lib_utils/fatal.hpp"

namespace lib_i18n::collation {

// Comparing through a const ICU collator is thread-safe; the collator is never changed
// after it is set up here.
struct Collator::Impl {
    std::unique_ptr<icu::Collator> collator;
};

lib_utils::Result<Collator> Collator::create(std::string_view locale, Options options) {
    // ICU gets the explicit root tag for an empty locale, and error messages then have a name to
    // show.
    const std::string tag = locale.empty() ? std::string("und") : std::string(locale);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icu_locale = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status) || icu_locale.isBogus()) {
        return lib_utils::fail("invalid collation locale {}: {}", tag, u_errorName(status));
    }
    auto impl = std::make_shared<Impl>();
    impl->collator.reset(icu::Collator::createInstance(icu_locale, status));
    if (U_FAILURE(status) || !impl->collator) {
        return lib_utils::fail("no collator for {}: {}", tag, u_errorName(status));
    }
    // Strength and numeric ordering are set on every call, so they replace any such keyword in the
    // tag even when the caller left the defaults. The two optional settings below touch the
    // collator only when they hold a value.
    switch (options.strength) {
    case Strength::Primary: impl->collator->setStrength(icu::Collator::PRIMARY); break;
    case Strength::Secondary: impl->collator->setStrength(icu::Collator::SECONDARY); break;
    case Strength::Tertiary: impl->collator->setStrength(icu::Collator::TERTIARY); break;
    }
    impl->collator->setAttribute(UCOL_NUMERIC_COLLATION, options.numeric ? UCOL_ON : UCOL_OFF, status);
    if (options.alternate_shifted) {
        impl->collator->setAttribute(UCOL_ALTERNATE_HANDLING, *options.alternate_shifted ? UCOL_SHIFTED : UCOL_NON_IGNORABLE,
                                     status);
    }
    if (options.case_level) {
        impl->collator->setAttribute(UCOL_CASE_LEVEL, *options.case_level ? UCOL_ON : UCOL_OFF, status);
    }
    // One check covers all the attribute calls above, because ICU functions do nothing once
    // `status` holds a failure.
    if (U_FAILURE(status)) return lib_utils::fail("collator for {}: {}", tag, u_errorName(status));
    return Collator(std::move(impl));
}

const Collator& Collator::root_numeric() {
    // Initialisation of a local static runs once even when several threads arrive together; the
    // others wait for it.
    static const Collator collator = [] {
        auto made = create("und", Options{.numeric = true});
        if (!made) lib_utils::fatal_error("the root collation is missing from ICU: " + made.error().message);
        return *std::move(made);
    }();
    return collator;
}

std::weak_ordering Collator::compare(std::string_view a, std::string_view b) const {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        impl_->collator->compareUTF8(icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
                                     icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())), status);
    // The result type has no place for an error, so a failed comparison counts as a tie.
    if (U_FAILURE(status)) return std::weak_ordering::equivalent;
    switch (result) {
    case UCOL_LESS: return std::weak_ordering::less;
    case UCOL_GREATER: return std::weak_ordering::greater;
    default: return std::weak_ordering::equivalent;
    }
}

std::string Collator::sort_key(std::string_view text) const {
    // `getSortKey` takes UTF-16 text, unlike `compareUTF8`, hence the conversion.
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // ICU writes the key with a terminating zero byte (no other byte of a key is zero)
    // and reports the length it needs, that byte included, when the buffer is short.
    std::string key(64, '\0');
    // Runs at most twice in the normal case. If a key needs 90 bytes, the first pass returns 90
    // for the 64-byte buffer, the buffer grows to 90, and the second pass fills it and returns 89
    // bytes without the terminator.
    for (;;) {
        const std::int32_t length = impl_->collator->getSortKey(
            source, reinterpret_cast<std::uint8_t*>(key.data()), static_cast<std::int32_t>(key.size()));
        // A length of zero means that ICU could not make a key; the caller gets an empty one.
        if (length <= 0) return {};
        if (static_cast<std::size_t>(length) <= key.size()) {
            key.resize(static_cast<std::size_t>(length) - 1);
            return key;
        }
        key.resize(static_cast<std::size_t>(length));
    }
}

}  // namespace lib_i18n::collation
