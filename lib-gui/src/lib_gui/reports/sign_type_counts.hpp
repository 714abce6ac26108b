#pragma once
// How many signs of each type stand on the chosen levels (every level, or those of a
// list: a sign counts on the level of its decision point, a sign whose point is gone on
// none), kept sign by sign: a change of a few signs is counted for those signs alone.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "lib_model/keys.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::reports::sign_boq {

using LevelFilter = std::optional<std::vector<lib_model::LevelKey>>;

class SignTypeCounts {
public:
    // Every sign of `model` counted afresh.
    void count_all(const lib_model::model::Model& model, const LevelFilter& levels);
    // The sign under `key` counted as it is now in `model` (not at all when it is gone).
    void recount(const lib_model::model::Model& model, const lib_model::SignKey& key, const LevelFilter& levels);
    // Whether the counts hold as many signs as `model` has: a change that announced
    // none of the signs it added or removed shows as a difference.
    [[nodiscard]] bool holds_every_sign_of(const lib_model::model::Model& model) const;
    [[nodiscard]] std::uint64_t count(const lib_model::SignTypeKey& type) const;

private:
    struct Tally {
        lib_model::SignTypeKey type;
        bool counted = false;  // on a chosen level
    };
    void add(const lib_model::SignKey& key, Tally tally);

    std::unordered_map<lib_model::SignKey, Tally> by_sign_;  // every sign of the model
    std::unordered_map<lib_model::SignTypeKey, std::uint64_t> by_type_;
};

}  // namespace lib_gui::reports::sign_boq
