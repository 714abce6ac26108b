#pragma once
// A record's debug form from the same field list that reads and writes it
// (`stored::Record`, lib_utils/stored.hpp):
//
//     SignFace { face_idx: 0, manual_message_order: None, message_order_migration: ... }
//
// The record's name, then each field in declaration order as "name: value" between
// "{ " and " }" ("Name" alone when no field is shown). Fields marked
// `.shown_as("other")` show that name instead of the stored key, fields marked
// `.not_shown()` are left out; legacy (read-only) fields are shown like any other.
// A value's debug form is `debug_text(value)`: the plain values' forms of
// lib_utils/debug_text.hpp, or a `debug_text` beside the field's type, found by
// argument-dependent lookup.
//
//     std::string debug_text(const SignFace& face) { return stored::debug_record(kSignFace, face); }
//
// A record whose stored name differs from the name its debug form shows (a reading
// mirror such as "RawRoutedMessageOrderProvenance", a variant's payload) passes the
// shown name: `stored::debug_record("DirAuto", kDirAuto, payload)`.

#include <string>
#include <string_view>

#include "lib_utils/debug_text.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::stored {

namespace detail {

// The `f` a record's field list is called with for its debug form.
class DebugFields {
public:
    template <class M>
    void operator()(std::string_view name, const M& member, FieldOptions options = {}) {
        if (!options.in_debug) return;
        using lib_utils::debug::debug_text;
        text_ += shown_ == 0 ? " { " : ", ";
        text_ += options.debug_name.empty() ? name : options.debug_name;
        text_ += ": ";
        text_ += debug_text(member);
        ++shown_;
    }

    std::string finish() && {
        if (shown_ > 0) text_ += " }";
        return std::move(text_);
    }

    explicit DebugFields(std::string_view type_name) : text_(type_name) {}

private:
    std::string text_;
    std::size_t shown_ = 0;
};

}  // namespace detail

template <class Fields, class T>
std::string debug_record(std::string_view type_name, const Record<Fields>& record, const T& value) {
    detail::DebugFields fields(type_name);
    record.fields(fields, value);
    return std::move(fields).finish();
}

template <class Fields, class T>
std::string debug_record(const Record<Fields>& record, const T& value) {
    return debug_record(record.name, record, value);
}

}  // namespace lib_utils::stored
