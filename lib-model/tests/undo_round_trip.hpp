#pragma once
// One command as an undo step, for the command tests: executed on a model, then undone
// and redone in turn, each step running the inverse the step before it returned. After
// every undo the model's stored form must be the one from before the execution again,
// after every redo the one from after it.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib_model/commands/undoable.hpp"
#include "stored_without_automatic.hpp"

namespace undo_round_trip {

using StoredForm = std::string (*)(const lib_model::commands::ModelHandle&);

// Where two stored forms part, with some text either side; empty when they are equal.
inline std::string difference(const std::string& got, const std::string& want) {
    if (got == want) return "";
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    const std::size_t from = at > 200 ? at - 200 : 0;
    return "got …" + got.substr(from, 500) + "\nwant …" + want.substr(from, 500);
}

struct Options {
    lib_model::commands::UserSettings settings;
    // The stored form compared; by default without the automatic messages, which a sign
    // that comes back has made again under fresh keys.
    StoredForm stored = stored_without_automatic;
    // The undo and redo steps after the execution, taken in turn from an undo.
    int turns = 2;
};

// What a round trip saw.
struct RoundTrip {
    std::string before;  // the stored form before the execution
    std::string after;   // and after it
    std::vector<lib_model::commands::Executed> steps;  // the execution, then each undo and redo

    const lib_model::commands::Executed& done() const { return steps.at(0); }
    const lib_model::commands::Executed& undone() const { return steps.at(1); }
    const lib_model::commands::Executed& redone() const { return steps.at(2); }
};

// The undo and redo steps after an execution the caller made (`before` and `after` are
// the stored forms either side of it): each step that fails and each stored form that
// differs is a test failure. Absent when a step failed.
inline std::optional<RoundTrip> undo_and_redo(lib_model::commands::Executed done,
                                              const lib_model::commands::ModelHandle& model, std::string before,
                                              std::string after, const Options& options) {
    RoundTrip trip{std::move(before), std::move(after), {}};
    trip.steps.push_back(std::move(done));
    for (int turn = 0; turn < options.turns; ++turn) {
        const bool undo = turn % 2 == 0;
        auto step = trip.steps.back().inverse->execute(model, options.settings);
        if (!step) {
            ADD_FAILURE() << (undo ? "undo " : "redo ") << turn / 2 + 1 << " failed: " << step.error().message;
            return std::nullopt;
        }
        trip.steps.push_back(std::move(*step));
        EXPECT_EQ(difference(options.stored(model), undo ? trip.before : trip.after), "")
            << "after undo " << turn / 2 + 1 << (undo ? "" : " and its redo");
    }
    return trip;
}

// Executes `command`, then undoes and redoes it as `undo_and_redo` does.
inline std::optional<RoundTrip> run(const lib_model::commands::Undoable& command,
                                    const lib_model::commands::ModelHandle& model, const Options& options) {
    std::string before = options.stored(model);
    auto done = command.execute(model, options.settings);
    if (!done) {
        ADD_FAILURE() << "the execution failed: " << done.error().message;
        return std::nullopt;
    }
    std::string after = options.stored(model);
    return undo_and_redo(std::move(*done), model, std::move(before), std::move(after), options);
}

}  // namespace undo_round_trip
