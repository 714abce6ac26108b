// The check after a paste for signs that share a number on one level, or else an id code.

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "lib_log/notice.hpp"
#include "lib_model/model/path_network.hpp"
#include "lib_project/project/project.hpp"

namespace lib_project::project {

namespace {

struct SignEntry {
    std::string level;  // the level's code, or the key's text form when no level has it
    std::uint32_t number = 0;
    std::string id_code;
};

// The sign's level: that of the point it stands at, or the one recorded in its id.
std::string level_text(const lib_model::model::Model& model, const lib_model::sign::Sign& sign) {
    lib_model::LevelKey level = sign.id.lk;
    if (auto point =
            lib_model::model::path_network::pathpoint_by_id(model.paths, model.pathpoint_id_map, sign.decision_point)) {
        level = (*point)->level_key;
    }
    if (const auto* found = model.levels.find(level)) return found->code;
    return fmt::format("{}", level);
}

}  // namespace

void Project::warn_on_duplicate_sign_ids() const {
    const auto model = model_.read();
    std::vector<SignEntry> entries;
    entries.reserve(model->signs.size());
    for (const auto& [key, sign] : model->signs) entries.push_back({level_text(*model, sign), sign.id.num, sign.id_code});
    if (entries.size() < 2) return;

    // Texts compare by their UTF-8 bytes.
    std::stable_sort(entries.begin(), entries.end(), [](const SignEntry& a, const SignEntry& b) {
        if (a.level != b.level) return a.level < b.level;
        if (a.number != b.number) return a.number < b.number;
        return a.id_code < b.id_code;
    });
    // At most one notice: the first number used twice on a level, naming the second
    // sign of that pair; only when there is none, the first id code used twice.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i - 1].level != entries[i].level || entries[i - 1].number != entries[i].number) continue;
        lib_log::Notice("notice-duplicate-sign-number")
            .with_argument("level", entries[i].level)
            .with_argument("number", fmt::format("{}", entries[i].number))
            .with_argument("example", entries[i].id_code)
            .emit(lib_utils::log::Level::Warn);
        return;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SignEntry& a, const SignEntry& b) { return a.id_code < b.id_code; });
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i - 1].id_code != entries[i].id_code) continue;
        lib_log::Notice("notice-duplicate-sign-id").with_argument("id", entries[i].id_code).emit(
            lib_utils::log::Level::Warn);
        return;
    }
}

}  // namespace lib_project::project
