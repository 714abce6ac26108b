#pragma once
// `Envelope<T>`: the versioned outer record of a stored document: a schema text naming
// the kind of document and the document itself.
//
// Stored form (JSON): {"schema": text, "data": T's stored form}, both required, in any
// order when read (unknown members skipped, "duplicate field `schema`", "missing field
// `data`"), the array [schema, data] accepted too. The schema text is not checked here:
// whoever opens the document decides which schemas it takes.

#include <string>
#include <utility>

#include "lib_utils/json.hpp"

namespace lib_utils::versioning {

template <class T>
struct Envelope {
    std::string schema;
    T data;
};

namespace detail {
inline constexpr stored::Record kEnvelope{"Envelope", [](auto& f, auto& e) {
    f("schema", e.schema);
    f("data", e.data);
}};
}  // namespace detail

template <class T>
json::ReadStatus from_json(const json::Value& v, Envelope<T>& out) {
    return json::read_record(v, detail::kEnvelope, out);
}

template <class T>
void to_json(json::Writer& w, const Envelope<T>& envelope) {
    json::write_record(w, detail::kEnvelope, envelope);
}

}  // namespace lib_utils::versioning
