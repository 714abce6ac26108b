#pragma once
// Named message arguments.
//
// `FluentArgs` is a small ordered list of named values, each a text or a number
// (64-bit float). Setting a name that is already present replaces its value in
// place. Typical use:
//
//     ui.text("level-caption", {{"code", code}, {"elevation", elevation}, {"unit", "m"}});
//     ui.text("dictionary-groups-selected", {{"count", selected.size()}});
//
// Numbers reach the catalogue as numbers, so plural selection and FORMAT_NUMBER
// apply to them; values with a fixed precision are formatted by the caller and
// passed as text.

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace lib_i18n {

class FluentValue {
public:
    FluentValue(std::string text) : value_(std::move(text)) {}
    FluentValue(std::string_view text) : value_(std::string(text)) {}
    FluentValue(const char* text) : value_(std::string(text)) {}
    template <class N>
        requires(std::is_arithmetic_v<N> && !std::same_as<N, bool> && !std::same_as<N, char>)
    FluentValue(N number) : value_(static_cast<double>(number)) {}

    bool is_text() const { return std::holds_alternative<std::string>(value_); }
    bool is_number() const { return std::holds_alternative<double>(value_); }
    // Only valid for the matching kind.
    const std::string& text() const { return std::get<std::string>(value_); }
    double number() const { return std::get<double>(value_); }

    bool operator==(const FluentValue&) const = default;

private:
    std::variant<std::string, double> value_;
};

class FluentArgs {
public:
    struct Entry {
        std::string name;
        FluentValue value;
        bool operator==(const Entry&) const = default;
    };

    FluentArgs() = default;
    FluentArgs(std::initializer_list<std::pair<std::string_view, FluentValue>> entries) {
        entries_.reserve(entries.size());
        for (const auto& [name, value] : entries) set(name, value);
    }

    FluentArgs& set(std::string_view name, FluentValue value) {
        for (Entry& entry : entries_) {
            if (entry.name == name) {
                entry.value = std::move(value);
                return *this;
            }
        }
        entries_.push_back(Entry{std::string(name), std::move(value)});
        return *this;
    }

    // The value of a name, or null.
    const FluentValue* get(std::string_view name) const {
        for (const Entry& entry : entries_) {
            if (entry.name == name) return &entry.value;
        }
        return nullptr;
    }

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    bool operator==(const FluentArgs&) const = default;

private:
    std::vector<Entry> entries_;
};

}  // namespace lib_i18n
