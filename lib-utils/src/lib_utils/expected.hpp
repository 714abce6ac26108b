#pragma once
// `Expected<T, E>`: a value or an error, which must not be ignored.
//
// It is std::expected<T, E> in every respect (constructors, `has_value`, `*`, `->`,
// `value`, `error`, comparisons, conversion between error types that convert), but
// marked [[nodiscard]]: calling a function that returns one and dropping the result
// is a compile error in this project (-Werror=unused-result). Where a failure may
// truly be ignored, say so: `(void)call();  // why it may fail silently`.
//
// Every result type of the project is one: `lib_utils::Result<T>` and `Status`
// (lib_utils/error.hpp), `stored::ReadResult<T>` and `ReadStatus`, `lib_i18n::Result<T>`
// and the results with errors of their own (channels, logger set-up, sign type codes).

#include <expected>
#include <type_traits>
#include <utility>

namespace lib_utils {

template <class T, class E>
class [[nodiscard]] Expected : public std::expected<T, E> {
public:
    using Base = std::expected<T, E>;
    using Base::Base;

    Expected() = default;
    // From a plain std::expected of the same types.
    Expected(const Base& other) : Base(other) {}   // NOLINT: implicit on purpose
    Expected(Base&& other) : Base(std::move(other)) {}  // NOLINT: implicit on purpose
};

namespace detail {
template <class T>
struct IsExpectedLike : std::false_type {};
template <class T, class E>
struct IsExpectedLike<Expected<T, E>> : std::true_type {};
template <class T, class E>
struct IsExpectedLike<std::expected<T, E>> : std::true_type {};
template <class E>
struct IsExpectedLike<std::unexpected<E>> : std::true_type {};
}  // namespace detail

// Comparisons as std::expected compares: two results (equal values or equal errors),
// a result and an error, a result and a value. Declared here because the standard
// library's own comparisons, reached through the base class, do not resolve for a
// derived type in every order of the operands.
template <class T, class E, class U, class G>
constexpr bool operator==(const Expected<T, E>& x, const Expected<U, G>& y) {
    return static_cast<const std::expected<T, E>&>(x) == static_cast<const std::expected<U, G>&>(y);
}

template <class T, class E, class G>
constexpr bool operator==(const Expected<T, E>& x, const std::unexpected<G>& error) {
    return static_cast<const std::expected<T, E>&>(x) == error;
}

template <class T, class E, class U>
    requires(!std::is_void_v<T> && !detail::IsExpectedLike<U>::value)
constexpr bool operator==(const Expected<T, E>& x, const U& value) {
    return x.has_value() && static_cast<bool>(*x == value);
}

}  // namespace lib_utils
