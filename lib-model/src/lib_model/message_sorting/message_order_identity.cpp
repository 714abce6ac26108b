#include "lib_model/message_sorting/message_order_identity.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/core.h>

#include "lib_model/debug_text.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::message_sorting {
namespace json = lib_utils::json;
namespace stored = lib_utils::stored;
using lib_model::debug::debug_text;

namespace {

constexpr std::array<std::string_view, 4> kIdentityNames{"DirAuto", "NavAuto", "IdAuto", "Manual"};

// The inner objects of the stored identity, one field each.
struct RawCovered {
    std::vector<PathPointId> covered_target_point_ids;
};
struct RawTarget {
    PathPointId target_point_id;
};
struct RawManual {
    SignMsgKey sign_msg_key;
};

constexpr stored::Record kRawDirAuto{"variant RawMessageOrderIdentity::DirAuto", [](auto& f, auto& r) {
    f("covered_target_point_ids", r.covered_target_point_ids);
}};
constexpr stored::Record kRawNavAuto{"variant RawMessageOrderIdentity::NavAuto", [](auto& f, auto& r) {
    f("covered_target_point_ids", r.covered_target_point_ids);
}};
constexpr stored::Record kRawIdAuto{"variant RawMessageOrderIdentity::IdAuto", [](auto& f, auto& r) {
    f("target_point_id", r.target_point_id);
}};
constexpr stored::Record kRawManual{"variant RawMessageOrderIdentity::Manual", [](auto& f, auto& r) {
    f("sign_msg_key", r.sign_msg_key);
}};

struct RawProvenance {
    std::vector<PathPointId> covered_target_point_ids;
    float priority_weight = 0.0f;
};
constexpr stored::Record kRawProvenance{"RawRoutedMessageOrderProvenance", [](auto& f, auto& r) {
    f("covered_target_point_ids", r.covered_target_point_ids);
    f("priority_weight", r.priority_weight);
}};

template <class Raw, class Fields>
json::ReadResult<Raw> read_inner(const json::Variant& variant, const stored::Record<Fields>& record) {
    if (variant.payload == nullptr) {
        return stored::read_error("invalid type: unit variant, expected struct variant", variant.whole->position());
    }
    Raw raw;
    if (auto s = json::read_record(*variant.payload, record, raw); !s) return std::unexpected(std::move(s).error());
    return raw;
}

}  // namespace

void normalize_covered_target_point_ids(std::vector<PathPointId>& ids) {
    if (ids.size() < 2) return;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

MessageOrderIdentity MessageOrderIdentity::dir_auto(std::vector<PathPointId> covered_target_point_ids) {
    normalize_covered_target_point_ids(covered_target_point_ids);
    return MessageOrderIdentity(Kind(DirAuto{std::move(covered_target_point_ids)}));
}

MessageOrderIdentity MessageOrderIdentity::nav_auto(std::vector<PathPointId> covered_target_point_ids) {
    normalize_covered_target_point_ids(covered_target_point_ids);
    return MessageOrderIdentity(Kind(NavAuto{std::move(covered_target_point_ids)}));
}

RoutedMessageOrderProvenance RoutedMessageOrderProvenance::create(std::vector<PathPointId> covered_target_point_ids,
                                                                  float priority_weight) {
    normalize_covered_target_point_ids(covered_target_point_ids);
    return {std::move(covered_target_point_ids), priority_weight};
}

json::ReadStatus from_json(const json::Value& v, MessageOrderIdentity& out) {
    auto variant = json::read_variant(v, kIdentityNames);
    if (!variant) return std::unexpected(std::move(variant).error());
    switch (variant->index) {
        case 0: {
            auto raw = read_inner<RawCovered>(*variant, kRawDirAuto);
            if (!raw) return std::unexpected(std::move(raw).error());
            out = MessageOrderIdentity::dir_auto(std::move(raw->covered_target_point_ids));
            return {};
        }
        case 1: {
            auto raw = read_inner<RawCovered>(*variant, kRawNavAuto);
            if (!raw) return std::unexpected(std::move(raw).error());
            out = MessageOrderIdentity::nav_auto(std::move(raw->covered_target_point_ids));
            return {};
        }
        case 2: {
            auto raw = read_inner<RawTarget>(*variant, kRawIdAuto);
            if (!raw) return std::unexpected(std::move(raw).error());
            out = MessageOrderIdentity::id_auto(raw->target_point_id);
            return {};
        }
        default: {
            auto raw = read_inner<RawManual>(*variant, kRawManual);
            if (!raw) return std::unexpected(std::move(raw).error());
            out = MessageOrderIdentity::manual(raw->sign_msg_key);
            return {};
        }
    }
}

void to_json(json::Writer& w, const MessageOrderIdentity& identity) {
    using I = MessageOrderIdentity;
    w.begin_object();
    std::visit(lib_utils::overloaded{
                   [&](const I::DirAuto& d) {
                       w.key(kIdentityNames[0]);
                       w.begin_object();
                       w.member("covered_target_point_ids", d.covered_target_point_ids);
                       w.end_object();
                   },
                   [&](const I::NavAuto& n) {
                       w.key(kIdentityNames[1]);
                       w.begin_object();
                       w.member("covered_target_point_ids", n.covered_target_point_ids);
                       w.end_object();
                   },
                   [&](const I::IdAuto& i) {
                       w.key(kIdentityNames[2]);
                       w.begin_object();
                       w.member("target_point_id", i.target_point_id);
                       w.end_object();
                   },
                   [&](const I::Manual& m) {
                       w.key(kIdentityNames[3]);
                       w.begin_object();
                       w.member("sign_msg_key", m.sign_msg_key);
                       w.end_object();
                   },
               },
               identity.kind());
    w.end_object();
}

json::ReadStatus from_json(const json::Value& v, RoutedMessageOrderProvenance& out) {
    RawProvenance raw;
    if (auto s = json::read_record(v, kRawProvenance, raw); !s) return s;
    out = RoutedMessageOrderProvenance::create(std::move(raw.covered_target_point_ids), raw.priority_weight);
    return {};
}

void to_json(json::Writer& w, const RoutedMessageOrderProvenance& provenance) {
    w.begin_object();
    w.member("covered_target_point_ids", provenance.covered_target_point_ids);
    w.member("priority_weight", provenance.priority_weight);
    w.end_object();
}

std::string debug_text(const MessageOrderIdentity& identity) {
    using I = MessageOrderIdentity;
    return std::visit(lib_utils::overloaded{
                          [](const I::DirAuto& d) {
                              return fmt::format("DirAuto {{ covered_target_point_ids: {} }}",
                                                 debug_text(d.covered_target_point_ids));
                          },
                          [](const I::NavAuto& n) {
                              return fmt::format("NavAuto {{ covered_target_point_ids: {} }}",
                                                 debug_text(n.covered_target_point_ids));
                          },
                          [](const I::IdAuto& i) {
                              return fmt::format("IdAuto {{ target_point_id: {} }}", debug_text(i.target_point_id));
                          },
                          [](const I::Manual& m) {
                              return fmt::format("Manual {{ sign_msg_key: {} }}", debug_text(m.sign_msg_key));
                          },
                      },
                      identity.kind());
}

std::string debug_text(const RoutedMessageOrderProvenance& provenance) {
    return fmt::format("RoutedMessageOrderProvenance {{ covered_target_point_ids: {}, priority_weight: {} }}",
                       debug_text(provenance.covered_target_point_ids), debug_text(provenance.priority_weight));
}

std::string debug_text(const MessageOrderIdentityEntry& entry) {
    return fmt::format("MessageOrderIdentityEntry {{ identity: {}, sign_msg_key: {} }}", debug_text(entry.identity),
                       debug_text(entry.sign_msg_key));
}

}  // namespace lib_model::message_sorting

std::size_t std::hash<lib_model::message_sorting::MessageOrderIdentity>::operator()(
    const lib_model::message_sorting::MessageOrderIdentity& identity) const noexcept {
    using I = lib_model::message_sorting::MessageOrderIdentity;
    std::size_t h = identity.kind().index() * 0x9E3779B97F4A7C15ull;
    auto mix = [&h](const lib_utils::Uuid& id) {
        h ^= std::hash<lib_utils::Uuid>{}(id) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    };
    std::visit(lib_utils::overloaded{
                   [&](const I::DirAuto& d) {
                       for (const auto& id : d.covered_target_point_ids) mix(id.uuid());
                   },
                   [&](const I::NavAuto& n) {
                       for (const auto& id : n.covered_target_point_ids) mix(id.uuid());
                   },
                   [&](const I::IdAuto& i) { mix(i.target_point_id.uuid()); },
                   [&](const I::Manual& m) { mix(m.sign_msg_key.uuid()); },
               },
               identity.kind());
    return h;
}
