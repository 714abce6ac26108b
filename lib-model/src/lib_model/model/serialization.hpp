#pragma once
// The stored form of the project model: the JSON object the project file carries as
// its "model".
//
// Writing: the 24 stored fields of `Model` in declaration order, every key always
// written ("description" as null when absent), each value in its own stored form
// ("paths" in the graph form of lib_model/path/path_graph.hpp). Every map in it is
// written in key order, so writing the same model twice gives the same bytes, and a
// model read from a text that this writer produced writes that text again.
//
// Reading: keys in any order, unknown keys skipped, a key given twice fails
// ("duplicate field `x`"), the array of the values in reading order accepted (25
// positions: the 24 with the legacy "sign_faces" between "signs" and "sign_messages";
// at least the first 23). A missing "name", "levels", "sign_types", "length_unit",
// "paths" or "sign_messages" fails with "missing field `x`" (the first in that order);
// every other key takes the default of a new `Model` (no description, "Text", no
// fonts, the default sort rules, direction presentation, locale and presentation,
// "Group", 0, 30 and 5 metres, the all-zero enumeration settings, false, true, false,
// no signs, an empty dictionary, not dirty). Older files' forms are read too: "signs"
// as null (no signs), and the signs as legacy "sign_faces" (either of their forms,
// lib_model/sign/legacy_sign_face.hpp), each face becoming a sign of one face under its
// own key; "signs and sign_faces both present" when a file has signs and faces (even an
// empty face collection). Then the font order keeps each font once, at its first
// place; the enumeration settings must pass their check ("Nearby must be a finite,
// nonnegative distance"); the fields that are never stored take their initial values
// (no file path, no bus end, an idle debouncer, both flags clear) and the path id maps
// are rebuilt (`Model::rebuild_path_id_maps`: nil ids become the fixed ids of their
// slots, each element's `idx` its slot, a repeated id a new random one).

#include "lib_model/model/model.hpp"
#include "lib_utils/stored.hpp"

namespace lib_utils::json {
class Value;
class Writer;
}  // namespace lib_utils::json

namespace lib_model::model {

lib_utils::stored::ReadStatus from_json(const lib_utils::json::Value& v, Model& out);
void to_json(lib_utils::json::Writer& w, const Model& model);

}  // namespace lib_model::model
