#pragma once
// A large project file for the open and save benchmarks, made the fast way and kept on
// disk in the build folder (bench-data/), so that every run reads the same file and
// only the first one pays for making it.
//
// The message file (`message_project_file`): a hospital-like project whose bulk is its
// sign messages (see `make_message_model`).
//
// The network file: 12 levels, 100,000 small path points and 500,000 path segments
// (about 68 MB of JSON). Each level is a grid of points 1.5 m apart, each point joined
// to its right-hand, second right-hand, lower, lower-right and lower-left neighbours;
// every fifth point a decision point, one in ten a target point (half of them named),
// one in fifty with a comment; a few points removed (node holes) and a few segment
// slots vacant (edge holes). The graph is built slot by slot (no searches, no
// generation), then the path ids are given as opening a file gives them.
//
//     const std::filesystem::path file = bench_large_file::network_project_file();
//     const std::string text = bench_large_file::file_text(file);

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib_model/level/levels.hpp"
#include "lib_model/model/model.hpp"
#include "lib_project/file/project_file.hpp"
#include "lib_utils/uuid.hpp"

namespace bench_large_file {

struct NetworkOptions {
    int levels = 12;
    std::size_t points = 100'000;
    std::size_t segments = 500'000;
    std::size_t removed_points = 1'000;  // node holes
    std::size_t vacant_segments = 2'000;  // edge holes
    std::uint64_t seed = 7;
};

namespace detail {

inline lib_utils::Uuid random_uuid(std::mt19937_64& rng) {
    const std::uint64_t high = (rng() & 0xFFFF'FFFF'FFFF'0FFFull) | 0x4000ull;
    const std::uint64_t low = (rng() & 0x3FFF'FFFF'FFFF'FFFFull) | 0x8000'0000'0000'0000ull;
    return lib_utils::Uuid::from_u64_pair(high, low);
}

}  // namespace detail

inline lib_model::model::Model make_network_model(const NetworkOptions& o = {}) {
    using namespace lib_model;
    using graph::NodeIndex;
    std::mt19937_64 rng(o.seed);
    model::Model m;
    m.name = "Large network";
    std::vector<LevelKey> levels;
    for (int i = 0; i < o.levels; ++i) {
        levels.push_back(LevelKey(detail::random_uuid(rng)));
        m.levels.insert_with_key(levels.back(), level::levels::Level::new_level("L" + std::to_string(i),
                                                                                 "Level " + std::to_string(i),
                                                                                 units::LengthUnit::Meter,
                                                                                 static_cast<float>(i) * 4.0f));
    }
    // Node slots level by level, row by row; a removed point is a vacant slot.
    const std::size_t slots = o.points + o.removed_points;
    const std::size_t per_level = (slots + levels.size() - 1) / levels.size();
    const auto columns = static_cast<std::size_t>(std::sqrt(static_cast<double>(per_level)));
    std::vector<bool> vacant(slots, false);
    for (std::size_t k = 0; k < o.removed_points; ++k) vacant[(k * 7919 + 13) % slots] = true;
    for (std::size_t i = 0; i < slots; ++i) {
        if (vacant[i]) {
            (void)m.paths.append_node_slot(std::nullopt);
            continue;
        }
        const std::size_t n = i % per_level;
        path::PathPoint p;
        p.id = PathPointId(detail::random_uuid(rng));
        p.pos2 = {static_cast<float>(n % columns) * 1.5f, static_cast<float>(n / columns) * 1.5f};
        p.level_key = levels[i / per_level];
        if (n % 5 == 0) {
            p.kind = path::PathPointKind::DecisionPoint;
        } else if (n % 10 == 3) {
            p.kind = path::PathPointKind::TargetPoint;
            p.destination_id = DestinationId(detail::random_uuid(rng));
            if (n % 20 == 3) p.name = "Room " + std::to_string(n);
        }
        if (n % 50 == 7) p.comment = "checked on site";
        (void)m.paths.append_node_slot(std::move(p));
    }
    // Segments to grid neighbours within a level, until there are enough; a vacant
    // segment slot now and then.
    const std::ptrdiff_t step[] = {1, 2, static_cast<std::ptrdiff_t>(columns), static_cast<std::ptrdiff_t>(columns) + 1,
                                   static_cast<std::ptrdiff_t>(columns) - 1};
    std::size_t added = 0;
    std::size_t vacant_added = 0;
    for (std::size_t i = 0; i < slots && added < o.segments; ++i) {
        for (std::ptrdiff_t s : step) {
            const std::size_t j = i + static_cast<std::size_t>(s);
            if (j >= slots || j / per_level != i / per_level || vacant[i] || vacant[j] || added == o.segments) continue;
            const auto a = m.paths.node_weight(NodeIndex(static_cast<std::uint32_t>(i)))->pos2;
            const auto b = m.paths.node_weight(NodeIndex(static_cast<std::uint32_t>(j)))->pos2;
            if (std::abs(a.x - b.x) > 3.1f) continue;  // not across a row's end
            if (vacant_added < o.vacant_segments && (added * 7 + 3) % 251 == 0) {
                (void)m.paths.append_edge_slot();
                ++vacant_added;
            }
            path::PathSegment segment;
            segment.id = PathSegmentId(detail::random_uuid(rng));
            segment.length = std::round(std::hypot(a.x - b.x, a.y - b.y) * 1000.0f) / 1000.0f;
            (void)m.paths.append_edge_slot(NodeIndex(static_cast<std::uint32_t>(i)),
                                           NodeIndex(static_cast<std::uint32_t>(j)), segment);
            ++added;
        }
    }
    m.rebuild_path_id_maps();
    return m;
}

struct MessageOptions {
    int levels = 30;
    std::size_t points = 60'000;
    std::size_t segments = 75'000;
    std::size_t signs = 6'000;
    std::size_t messages_per_face = 10;
    std::size_t destinations = 6'000;
    std::size_t groups = 800;
    std::size_t members_per_group = 15;
    std::uint64_t seed = 11;
};

// A project whose bulk is its signs and sign messages, placed as a file holds them (no
// generation): the grid network of `make_network_model` at `o.points` and
// `o.segments`, eight sign types, a dictionary of destinations and groups, signs at
// decision points with `messages_per_face` messages on each face: direction messages
// with routes of a dozen points (some with their order provenance), navigation,
// identification and manual messages, most showing a destination.
inline lib_model::model::Model make_message_model(const MessageOptions& o = {}) {
    using namespace lib_model;
    using dest_dict::model::DestinationNodeRef;
    using sign::sign_type::FaceConfiguration;
    using sign::sign_type::SignCategory;
    namespace sm = sign_msg;
    model::Model m = make_network_model(
        {.levels = o.levels, .points = o.points, .segments = o.segments, .removed_points = o.points / 100,
         .vacant_segments = o.segments / 200, .seed = o.seed});
    std::mt19937_64 rng(o.seed + 1);
    auto below = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    auto metres = [&](float range) { return static_cast<float>(below(static_cast<std::size_t>(range * 1000.0f))) / 1000.0f; };
    const std::pair<SignCategory, FaceConfiguration> kTypes[] = {
        {SignCategory::Direction, FaceConfiguration::SingleSided},
        {SignCategory::Direction, FaceConfiguration::DoubleSidedFlat},
        {SignCategory::Direction, FaceConfiguration::DoubleSidedFlat},
        {SignCategory::Direction, FaceConfiguration::MultiSided},
        {SignCategory::Direction, FaceConfiguration::SingleSided},
        {SignCategory::Identification, FaceConfiguration::SingleSided},
        {SignCategory::Identification, FaceConfiguration::DoubleSidedFlat},
        {SignCategory::Navigation, FaceConfiguration::SingleSided},
    };
    std::vector<SignTypeKey> types;
    for (const auto& [category, faces] : kTypes) {
        types.push_back(m.sign_types.create_new(std::nullopt, category, faces, std::nullopt));
    }
    std::vector<DestinationId> destinations;
    for (std::size_t i = 0; i < o.destinations; ++i) {
        dest_dict::model::Destination d;
        d.id = DestinationId(detail::random_uuid(rng));
        d.msg.text = "Ward " + std::to_string(below(400));
        if (below(4) == 0) d.msg_1 = dest_dict::model::MessageAtom{{}, "Block " + std::to_string(i % 12), {}};
        d.weight = static_cast<std::uint32_t>(below(100));
        destinations.push_back(m.destination_dictionary.insert_destination(std::move(d)));
    }
    std::vector<DestinationGroupId> groups;
    for (std::size_t g = 0; g < o.groups; ++g) {
        dest_dict::model::DestinationGroup group;
        group.id = DestinationGroupId(detail::random_uuid(rng));
        group.msg.text = "Zone " + std::to_string(below(300));
        groups.push_back(m.destination_dictionary.insert_group(std::move(group)));
        const std::size_t start = below(destinations.size());
        for (std::size_t k = 0; k < o.members_per_group; ++k) {
            m.destination_dictionary.memberships.push_back(
                {groups.back(), destinations[(start + k * 7) % destinations.size()]});
        }
    }
    // Points by level and kind.
    std::vector<std::vector<const path::PathPoint*>> decisions(static_cast<std::size_t>(o.levels));
    std::vector<std::vector<PathPointId>> targets(static_cast<std::size_t>(o.levels));
    std::vector<std::vector<PathPointId>> ids(static_cast<std::size_t>(o.levels));
    std::vector<LevelKey> level_keys;
    for (const auto& [key, level] : m.levels.iter()) level_keys.push_back(key);
    for (const auto& node : m.paths.nodes()) {
        const auto l = static_cast<std::size_t>(
            std::find(level_keys.begin(), level_keys.end(), node.weight.level_key) - level_keys.begin());
        ids[l].push_back(node.weight.id);
        if (node.weight.kind == path::PathPointKind::DecisionPoint) decisions[l].push_back(&node.weight);
        if (node.weight.kind == path::PathPointKind::TargetPoint) targets[l].push_back(node.weight.id);
    }
    constexpr sign::Direction kDirections[] = {sign::Direction::Forward, sign::Direction::Left, sign::Direction::Right,
                                               sign::Direction::UpLeft, sign::Direction::Backward};
    std::map<std::pair<SignTypeKey, LevelKey>, std::uint32_t> numbers;
    for (std::size_t s = 0; s < o.signs; ++s) {
        const std::size_t l = s % level_keys.size();
        const path::PathPoint& at = *decisions[l][below(decisions[l].size())];
        const SignTypeKey type = types[s % 5 == 0 ? 5 + below(3) : below(5)];
        const auto* sign_type = m.sign_types.get(type);
        sign::Sign sign;
        sign.id = {type, sign_type->category, at.level_key, ++numbers[{type, at.level_key}]};
        sign.id_code = sign::id_code(sign_type->code, m.levels.find(at.level_key)->code, sign.id.num);
        sign.decision_point = at.id;
        sign.pos2 = {at.pos2.x + 0.6f, at.pos2.y - 0.6f};
        sign.rot = metres(6.283f);
        for (std::size_t f = 0; f < sign_type->faces.size(); ++f) {
            sign.faces.push_back(sign::SignFace::create(static_cast<std::uint8_t>(f)));
        }
        const SignKey key(detail::random_uuid(rng));
        const SignCategory category = sign.id.category;
        const std::size_t face_count = sign.faces.size();
        (void)m.signs.insert(key, std::move(sign));
        for (std::size_t f = 0; f < face_count; ++f) {
            const SignFaceRef sfk{key, static_cast<std::uint8_t>(f)};
            for (std::size_t k = 0; k < o.messages_per_face && !targets[l].empty(); ++k) {
                const PathPointId target = targets[l][below(targets[l].size())];
                const auto* point = *m.pathpoint_by_id(target);
                std::optional<DestinationNodeRef> shown;
                if (point->destination_id) shown = DestinationNodeRef::destination(*point->destination_id);
                sm::SignMsgType message{sm::SignMsgIdAuto{}};
                if (k == o.messages_per_face - 1 && below(3) == 0) {
                    message = sm::SignMsgType{sm::SignMsgManual{sfk, DestinationNodeRef::group(groups[below(groups.size())]),
                                                                {}, std::nullopt, metres(120.0f),
                                                                kDirections[below(5)], true}};
                } else if (category == SignCategory::Identification) {
                    message = sm::SignMsgType{sm::SignMsgIdAuto{sfk, target, true, true, std::nullopt, false}};
                } else if (category == SignCategory::Navigation) {
                    message = sm::SignMsgType{sm::SignMsgNavAuto{sfk, target, metres(200.0f), shown, true, true,
                                                                 std::nullopt, false, std::nullopt}};
                } else {
                    std::vector<PathPointId> route{at.id};
                    const std::size_t hops = 4 + below(16);
                    for (std::size_t h = 0; h < hops; ++h) route.push_back(ids[l][below(ids[l].size())]);
                    route.back() = target;
                    std::optional<message_sorting::RoutedMessageOrderProvenance> provenance;
                    if (below(3) == 0) provenance = message_sorting::RoutedMessageOrderProvenance::create({target}, 1.0f);
                    const bool selected = below(8) != 0;
                    message = sm::SignMsgType{sm::SignMsgDirAuto{
                        sfk, target, metres(200.0f), routing::RoutePath(route), kDirections[below(5)], shown, selected,
                        selected, below(20) == 0 ? std::optional<bool>(true) : std::nullopt, false,
                        std::move(provenance)}};
                }
                (void)m.sign_messages.insert(SignMsgKey(detail::random_uuid(rng)), std::move(message));
            }
        }
    }
    return m;
}

// The file's bytes, read at once into a text of the file's size (as the planner's
// loader reads a file).
inline std::string file_text(const std::filesystem::path& path) {
    std::string text(std::filesystem::file_size(path), '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return text;
}

// The project file `name` of the model `make()` gives, with the default settings,
// written into the build folder the first time it is asked for.
template <class Make>
std::filesystem::path project_file(const std::string& name, Make make) {
    const std::filesystem::path path = std::filesystem::path(OVX_BENCH_DATA_DIR) / (name + ".ovx");
    if (std::filesystem::exists(path)) return path;
    std::filesystem::create_directories(path.parent_path());
    namespace wire = lib_project::wire;
    const auto envelope = wire::latest_envelope(lib_project::meta::Meta::new_project(),
                                                lib_utils::Shared<wire::Model>::make(make()),
                                                lib_utils::Shared<wire::Settings>::make());
    const std::filesystem::path part = path.string() + ".part";
    if (auto s = wire::save_project_file(part, envelope); !s) throw std::runtime_error(s.error().message);
    std::filesystem::rename(part, path);
    return path;
}

inline std::filesystem::path network_project_file(const NetworkOptions& o = {}) {
    return project_file("network-" + std::to_string(o.points) + "-" + std::to_string(o.segments) + "-" +
                            std::to_string(o.seed),
                        [&] { return make_network_model(o); });
}

inline std::filesystem::path message_project_file(const MessageOptions& o = {}) {
    return project_file("messages-" + std::to_string(o.signs) + "-" + std::to_string(o.messages_per_face) + "-" +
                            std::to_string(o.seed),
                        [&] { return make_message_model(o); });
}

}  // namespace bench_large_file
