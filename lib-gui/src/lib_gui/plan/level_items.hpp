#pragma once
// The items of one level of the plan, listed once per model revision: the level's path
// points in ascending graph index, the segments whose two ends lie on the level in
// ascending edge index, and the signs whose decision point lies on the level in the
// sign map's order. Only indices and keys are kept: positions are read from the model
// at each use, so a list stays right while the model's revision has not moved.
//
// Scanning these lists in order finds exactly what a scan of every slot of the model
// (skipping other levels) finds, in the same order: the lowest index still wins.
//
// Beside each segment its two ends, beside each sign its value in the model and the graph index of its decision point,
// found once per revision (a write to the model moves the revision, so neither moves
// while the list is current).
//
// Main thread; the caller holds the model's read lock while it calls `refresh` and
// while it uses the lists.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "lib_model/graph/index.hpp"
#include "lib_model/keys.hpp"

namespace lib_model::model {
struct Model;
}
namespace lib_model::sign {
struct Sign;
}

namespace lib_gui::plan {

struct LevelItems {
    std::vector<lib_model::graph::NodeIndex> points;
    std::vector<lib_model::graph::EdgeIndex> segments;
    std::vector<std::pair<lib_model::graph::NodeIndex, lib_model::graph::NodeIndex>> segment_ends;  // by segment
    std::vector<lib_model::SignKey> signs;
    std::vector<const lib_model::sign::Sign*> sign_values;            // by sign
    std::vector<lib_model::graph::NodeIndex> sign_decision_points;  // by sign
};

// The items of `level` in `model`, scanned afresh.
LevelItems scan_level_items(const lib_model::model::Model& model, const lib_model::LevelKey& level);

class LevelItemIndex {
public:
    // The items of `level` at `revision` (the model handle's revision, read under the
    // lock the caller holds), rebuilt when the revision or the level changed.
    const LevelItems& refresh(const lib_model::model::Model& model, const lib_model::LevelKey& level,
                              std::uint64_t revision);
    // The lists when they are of `level` at `revision`, else none. Needs no lock: a
    // writer holding the model has not released it, so the revision has not moved.
    const LevelItems* current(const lib_model::LevelKey& level, std::uint64_t revision) const {
        return revision_ == revision && level_ == level ? &items_ : nullptr;
    }
    // Forgets the lists; the next `refresh` rebuilds them.
    void clear() { revision_.reset(); }

private:
    std::optional<std::uint64_t> revision_;
    lib_model::LevelKey level_;
    LevelItems items_;
};

}  // namespace lib_gui::plan
