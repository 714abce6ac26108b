// The plan clipboard's text form: the payload records, the writer and the reader.
#include "lib_gui/plan/clipboard.hpp"

#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "lib_geometry/stored.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/uuid.hpp"

namespace lib_gui::plan {
namespace {

namespace json = lib_utils::json;
namespace stored = lib_utils::stored;
using lib_geometry::from_json;
using lib_geometry::to_json;
using lib_model::path::PathPointKind;
using lib_model::sign::sign_type::enums::SignCategory;

// A point as written to text. `idx` stands in for its id, and segments and signs refer to the
// point by that number.
struct PayloadPathPoint {
    std::uint32_t idx = 0;
    Pos2 pos;
    PathPointKind kind = PathPointKind::PathPoint;
    std::string name;
    std::string comment;
    Vec2 label_rayon;
};

// `from` and `to` hold the `idx` of points, not positions in the segment list.
struct PayloadPathSegment {
    std::uint32_t idx = 0;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    float weight = 1.0f;
};

struct PayloadSign {
    std::uint32_t idx = 0;
    std::uint32_t decision_point = 0;
    SignCategory category = SignCategory::Navigation;
    lib_utils::Uuid sign_type_key;
    Pos2 pp_pos;
    Pos2 pos;
    float rot = 0.0f;
    Vec2 label_rayon;
};

// The root of the text form; its lists are linked through point numbers, so no path point, segment
// or sign id gets into the text.
struct ClipboardPayload {
    std::uint8_t version = 1;
    std::vector<PayloadPathPoint> pathpoints;
    std::vector<PayloadPathSegment> pathsegments;
    std::vector<PayloadSign> signs;
};

}  // namespace

// The records' JSON forms, declared where argument-dependent lookup finds them.
namespace {

// One field list serves both reading and writing, so the two directions cannot drift apart. The
// quoted names are the text format: changing one makes text written earlier read differently.
constexpr stored::Record kPayloadPathPoint{"PayloadPathPoint", [](auto& f, auto& p) {
    f("idx", p.idx);
    f("pos", p.pos);
    f("kind", p.kind);
    f("name", p.name);
    f("comment", p.comment);
    f("label_rayon", p.label_rayon);
}};
constexpr stored::Record kPayloadPathSegment{"PayloadPathSegment", [](auto& f, auto& s) {
    f("idx", s.idx);
    f("from", s.from);
    f("to", s.to);
    f("weight", s.weight);
}};
constexpr stored::Record kPayloadSign{"PayloadSign", [](auto& f, auto& s) {
    f("idx", s.idx);
    // The key in the text differs from the member's name; renaming the member leaves the format
    // alone.
    f("dp_idx", s.decision_point);
    f("category", s.category);
    f("sign_type_key", s.sign_type_key);
    f("pp_pos", s.pp_pos);
    f("pos", s.pos);
    f("rot", s.rot);
    f("label_rayon", s.label_rayon);
}};
constexpr stored::Record kClipboardPayload{"ClipboardPayload", [](auto& f, auto& p) {
    f("version", p.version);
    f("pathpoints", p.pathpoints);
    f("pathsegments", p.pathsegments);
    f("signs", p.signs);
}};

json::ReadStatus from_json(const json::Value& v, PayloadPathPoint& out) {
    return json::read_record(v, kPayloadPathPoint, out);
}
void to_json(json::Writer& w, const PayloadPathPoint& p) { json::write_record(w, kPayloadPathPoint, p); }
json::ReadStatus from_json(const json::Value& v, PayloadPathSegment& out) {
    return json::read_record(v, kPayloadPathSegment, out);
}
void to_json(json::Writer& w, const PayloadPathSegment& s) { json::write_record(w, kPayloadPathSegment, s); }
json::ReadStatus from_json(const json::Value& v, PayloadSign& out) { return json::read_record(v, kPayloadSign, out); }
void to_json(json::Writer& w, const PayloadSign& s) { json::write_record(w, kPayloadSign, s); }
json::ReadStatus from_json(const json::Value& v, ClipboardPayload& out) {
    return json::read_record(v, kClipboardPayload, out);
}
void to_json(json::Writer& w, const ClipboardPayload& p) { json::write_record(w, kClipboardPayload, p); }

// The buffer of a payload read from text: fresh ids throughout.
Clipboard into_clipboard(ClipboardPayload payload) {
    Clipboard out;
    std::unordered_map<std::uint32_t, lib_model::PathPointId> by_idx;
    out.pathpoints.reserve(payload.pathpoints.size());
    for (auto& p : payload.pathpoints) {
        const auto id = lib_model::PathPointId::new_v4();
        by_idx.insert_or_assign(p.idx, id);  // a later point with the same number wins
        out.pathpoints.push_back({std::move(p.name), std::move(p.comment), id, p.pos, p.label_rayon, p.kind});
    }
    const auto point_for = [&by_idx](std::uint32_t idx) {
        const auto it = by_idx.find(idx);
        // An unknown number gets a fresh id that belongs to no point, so the segment or sign is
        // kept but its link leads nowhere. `to_payload_string` gives no text for such a buffer.
        return it != by_idx.end() ? it->second : lib_model::PathPointId::new_v4();
    };
    out.pathsegments.reserve(payload.pathsegments.size());
    for (const auto& s : payload.pathsegments) {
        const auto from = point_for(s.from);
        const auto to = point_for(s.to);
        out.pathsegments.push_back({lib_model::PathSegmentId::new_v4(), from, to, s.weight});
    }
    out.signs.reserve(payload.signs.size());
    for (const auto& s : payload.signs) {
        const auto dp = point_for(s.decision_point);
        // The values follow the member order of the buffer's sign, which differs from that of
        // `PayloadSign`.
        out.signs.push_back({lib_model::SignTypeKey(s.sign_type_key), dp, s.pp_pos, s.pos, s.rot, s.category,
                             lib_model::SignKey::new_v4(), s.label_rayon});
    }
    // Has to come last, as the bounds are taken from the finished points and signs.
    out.compute_bounds();
    return out;
}

}  // namespace

// Works out the box around the point and sign positions, and its centre. Both are cleared first,
// so a buffer without points and signs ends with neither, even if it had them before. Segments add
// nothing.
void Clipboard::compute_bounds() {
    bounds.reset();
    centre.reset();
    std::optional<Rect> box;
    const auto fold = [&box](Pos2 p) {
        if (!box) {
            // The first position makes a box of zero size, which is also the result for a single
            // item.
            box = Rect{p, p};
            return;
        }
        // `fmin` and `fmax` return the other operand when one is NaN, so a NaN coordinate does not
        // spread through the box.
        box->min = Pos2{std::fmin(box->min.x, p.x), std::fmin(box->min.y, p.y)};
        box->max = Pos2{std::fmax(box->max.x, p.x), std::fmax(box->max.y, p.y)};
    };
    for (const auto& p : pathpoints) fold(p.pos);
    for (const auto& s : signs) fold(s.pos);
    if (!box) return;
    bounds = box;
    // Midway between the corners: (2, 4) and (10, 8) give (6, 6).
    centre = Pos2{(box->min.x + box->max.x) / 2.0f, (box->min.y + box->max.y) / 2.0f};
}

// Writes the marker line followed by the JSON. The result is either complete or empty: an empty
// buffer, a link to a point outside the buffer or a failed conversion gives no text.
std::optional<std::string> Clipboard::to_payload_string() const {
    if (is_empty()) return std::nullopt;
    ClipboardPayload payload;
    std::unordered_map<lib_model::PathPointId, std::uint32_t> numbers;
    payload.pathpoints.reserve(pathpoints.size());
    for (std::size_t i = 0; i < pathpoints.size(); ++i) {
        const auto& p = pathpoints[i];
        const auto idx = static_cast<std::uint32_t>(i);
        // `emplace` keeps the first number if an id occurs twice.
        numbers.emplace(p.id, idx);
        payload.pathpoints.push_back({idx, p.pos, p.kind, p.name, p.comment, p.label_rayon});
    }
    const auto number_of = [&numbers](const lib_model::PathPointId& id) -> std::optional<std::uint32_t> {
        const auto it = numbers.find(id);
        if (it == numbers.end()) return std::nullopt;
        return it->second;
    };
    payload.pathsegments.reserve(pathsegments.size());
    for (std::size_t i = 0; i < pathsegments.size(); ++i) {
        const auto& s = pathsegments[i];
        const auto from = number_of(s.from);
        const auto to = number_of(s.to);
        // One loose end gives up the whole text instead of leaving the segment out, so a reader
        // never gets a partial copy.
        if (!from || !to) return std::nullopt;
        payload.pathsegments.push_back({static_cast<std::uint32_t>(i), *from, *to, s.weight});
    }
    payload.signs.reserve(signs.size());
    for (std::size_t i = 0; i < signs.size(); ++i) {
        const auto& s = signs[i];
        const auto dp = number_of(s.decision_point);
        if (!dp) return std::nullopt;
        payload.signs.push_back({static_cast<std::uint32_t>(i), *dp, s.category, s.sign_type_key.uuid(), s.pp_pos,
                                 s.pos, s.rot, s.label_rayon});
    }
    auto text = json::to_text(payload);
    if (!text) return std::nullopt;
    std::string out;
    out.reserve(kPayloadMarker.size() + 1 + text->size());
    out.append(kPayloadMarker);
    out.push_back('\n');
    out.append(*text);
    return out;
}

// Reads text that may come from anywhere, so the cheap tests stand first: size, then marker line,
// and only then the JSON parser.
std::optional<Clipboard> Clipboard::from_payload_string(std::string_view text) {
    if (text.size() > kMaxPayloadBytes) return std::nullopt;
    const auto line_end = text.find('\n');
    // The first line must equal the marker exactly and end in a line break; other text is turned
    // down here without being parsed.
    if (line_end == std::string_view::npos || text.substr(0, line_end) != kPayloadMarker) return std::nullopt;
    auto payload = json::from_text<ClipboardPayload>(text.substr(line_end + 1));
    if (!payload) return std::nullopt;
    // The limit applies to the three lists together, and is tested before ids are made and the
    // buffer is built. A total equal to the limit still passes.
    if (payload->pathpoints.size() + payload->pathsegments.size() + payload->signs.size() > kMaxPayloadItems) {
        return std::nullopt;
    }
    return into_clipboard(std::move(*payload));
}

}  // namespace lib_gui::plan
