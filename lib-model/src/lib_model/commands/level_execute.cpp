// Execution of the level commands: the description, the capture of what the inverse
// needs, the apply step under the model locks, the follow-up steps and the inverse.

#include <utility>

#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/level.hpp"
#include "lib_model/commands/signmsg_batch.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::commands::level {

using lib_model::model::Model;
using messenger::Msg;

namespace {

using C = LevelCmd;

// Fills the "name" argument of the history message. An empty code is replaced by "?", so callers
// can pass whatever they found without testing it first.
CommandDescription named(lib_i18n::MessageId message, std::string_view code) {
    return CommandDescription::plain(message).with_argument("name", code.empty() ? std::string_view("?") : code);
}

// The level's code, or "" (shown as "?") when it is missing.
std::string level_code(const ModelHandle& model, const LevelKey& key) {
    // The code is returned as a copy, so the caller can go on to take the write lock without
    // keeping a pointer into the model.
    const auto project = model.read();
    const Level* level = project->levels.find(key);
    return level ? level->code : std::string();
}

// Shared success exit of the execute functions here. The inverse is a whole LevelCmd that can be
// executed in turn, which gives the redo.
ExecuteResult done(LevelCmd inverse, CommandDescription description) {
    return Executed{boxed(std::move(inverse)), std::move(description)};
}

// Walks all nodes of the path graph and keeps those on the level, while the signs come from the
// per-level iterator. The result is a copy, so it must be taken before the positions change.
LevelContentPositions capture_positions(const Model& project, const LevelKey& key) {
    LevelContentPositions positions;
    for (const auto& node : project.paths.nodes()) {
        // Points are recorded by their id and not by their place in the graph, because
        // `install_positions` looks the place up again from the id.
        if (node.weight.level_key == key) positions.points.emplace_back(node.weight.id, node.weight.pos2);
    }
    for (const auto& [sign_key, sign] : project.signs_iter_for_level(key)) {
        positions.signs.emplace_back(sign_key, sign->pos2);
    }
    return positions;
}

// Puts captured positions back; points and signs that are gone are skipped.
void install_positions(Model& project, const LevelContentPositions& positions) {
    for (const auto& [id, pos] : positions.points) {
        const auto index = project.pathpoint_index_by_id(id);
        // A point deleted since the capture has no index any more; skipping it lets the remaining
        // positions still go back.
        if (!index) continue;
        if (auto point = project.pathpoint_mut(*index)) (*point)->pos2 = pos;
    }
    for (const auto& [key, pos] : positions.signs) {
        if (::lib_model::sign::Sign* sign = project.signs.get_mut(key)) sign->pos2 = pos;
    }
}

// The ids and codes a change of the level's code to `code` rewrites (and those its undo
// rewrites: destinations naming either code), as they are.
LevelCodeState capture_codes(const Model& project, const LevelKey& key, const std::string& code) {
    // The id and id code are captured for each sign on the level, whether or not the new code
    // would alter them. Destinations are filtered, as only those naming one of the two codes
    // matter.
    LevelCodeState state;
    for (const auto& [sign_key, sign] : project.signs_iter_for_level(key)) {
        state.signs.push_back({sign_key, sign->id, sign->id_code});
    }
    const auto* level = project.levels.find(key);
    for (const auto& [id, destination] : project.destination_dictionary.destinations) {
        // A destination without a level code can match neither code, and the comparison below
        // dereferences the value.
        if (!destination.level_code) continue;
        // Take a level renamed from "A" to "B" while one destination names "A" and another already
        // names "B". Both are captured. The undo rewrites "B" to "A", which would take the second
        // along, and installing the captured state afterwards gives it "B" again. When the level
        // is missing only the new code is compared.
        if ((level != nullptr && *destination.level_code == level->code) || *destination.level_code == code) {
            state.destinations.push_back({id, destination.level_code});
        }
    }
    return state;
}

// Puts captured ids and codes back; signs and destinations that are gone are skipped.
void install_codes(Model& project, const LevelCodeState& state) {
    for (const auto& captured : state.signs) {
        (void)project.signs.set_id(captured.sign, captured.id, captured.id_code);
    }
    auto& destinations = project.destination_dictionary_mut().destinations;
    for (const auto& captured : state.destinations) {
        // Uses `find` and not an indexed access, so a destination deleted in the meantime is not
        // created again.
        if (const auto it = destinations.find(captured.destination); it != destinations.end()) {
            it->second.level_code = captured.level_code;
        }
    }
}

// Swaps in a whole stored level under its existing key. The write lock ends with the inner block,
// before the read lock for the announcement is taken; holding both at once could block on itself.
lib_utils::Status apply_level_replace(const ModelHandle& model, const LevelKey& key, const Level& level) {
    {
        const auto project = model.write();
        // `insert_with_key` can also add a key that is absent, as the restore of a deleted level
        // relies on, so without this check a replace would bring a deleted level back.
        if (!project->levels.contains(key)) return lib_utils::fail("Level not found");
        project->levels.insert_with_key(key, level);
    }
    // The message follows from the level just installed: with a drawing it reports one restored,
    // without a drawing one removed.
    model.read()->messenger.announce(level.drawing ? Msg{Msg::LevelDrawingRestored{key}}
                                                   : Msg{Msg::LevelDrawingRemoved{key}});
    return {};
}

// Completes the prototype into a level and inserts it under a single write lock. The key comes
// from the store, so it is known only afterwards and is handed back for the inverse.
lib_utils::Result<LevelKey> apply_level_insert_with_prototype(const ModelHandle& model,
                                                             const LevelPrototype& prototype) {
    // The lambda exists to end the write lock before the announcement reads the model.
    lib_utils::Result<LevelKey> key = [&] {
        const auto project = model.write();
        return project->levels.insert_level(project->level_default_or_from_prototype(prototype));
    }();
    if (key) model.read()->messenger.announce(Msg{Msg::LevelCreated{*key}});
    return key;
}

// One command type serves both directions. Without `data` it deletes the level and the inverse
// carries what was captured; with `data` it restores the level and the inverse carries none, so
// the next deletion captures afresh.
ExecuteResult execute_remove(const C::Remove& c, const ModelHandle& model, const UserSettings& user_settings) {
    if (!c.data) {
        // The name has to be read before the removal, since afterwards the level is gone and the
        // description would show "?".
        const CommandDescription description = named("history-delete-named-level", level_code(model, c.level));
        auto data = apply_level_remove(model, c.level);
        if (!data) return std::unexpected(std::move(data.error()));
        refresh_level_pathnet_sign_messages(model, user_settings);
        return done(LevelCmd{C::Remove{c.level, std::move(*data)}}, description);
    }
    // When restoring, the level is not in the model yet, so its name comes from the captured data.
    const CommandDescription description = named("history-delete-named-level", (*c.data)->level.code);
    // The temporary read lock is released at the end of this statement, before the restore takes
    // the write lock.
    const bool batch_open = model.read()->is_signmsg_batch_active();
    // With automatic updates off and no batch open, the level is restored without a message
    // refresh. In the other cases the restore and the refresh run together inside a batch.
    if (!user_settings.auto_update_sign_msgs && !batch_open) {
        if (auto restored = apply_level_restore(model, c.level, *c.data); !restored) {
            return std::unexpected(std::move(restored.error()));
        }
    } else {
        // While the batch depth is above zero, `refresh_level_pathnet_sign_messages` only sets the
        // batch's `text_source_updated` flag and leaves out its own announcement. A failed restore
        // skips the refresh and passes its error out through the batch.
        lib_utils::Status restored = run_in_signmsg_batch(model, user_settings, [&]() -> lib_utils::Status {
            auto s = apply_level_restore(model, c.level, *c.data);
            if (s) refresh_level_pathnet_sign_messages(model, user_settings);
            return s;
        });
        if (!restored) return std::unexpected(std::move(restored.error()));
    }
    return done(LevelCmd{C::Remove{c.level, std::nullopt}}, description);
}

// Works in two phases: what the inverse needs is copied under the read lock, then the change is
// made under the write lock. After the first phase nothing points into the model any more.
ExecuteResult execute_update(const C::UpdateFromPrototype& c, const ModelHandle& model) {
    const CommandDescription description = named("history-update-named-level", c.prototype->code);
    LevelPrototype previous;
    std::optional<LevelContentPositions> moved_from;
    std::optional<LevelCodeState> codes_before;
    {
        const auto project = model.read();
        const Level* level = project->levels.find(c.level);
        // An update from P0 to P1 returns an inverse with prototype P0 and `previous` P1.
        // Executing that yields a redo with prototype P1 again, the one first given and not one
        // derived anew from the level.
        if (c.previous) {
            previous = *c.previous;
        } else {
            if (level == nullptr) return lib_utils::fail("Level not found");
            previous = LevelPrototype::from(*level);
        }
        // The old positions are copied before the update, so an undo puts the exact values back
        // and need not reverse a transform with its rounding.
        if (c.prototype->metrics_should_transform_model) moved_from = capture_positions(*project, c.level);
        // Codes are captured only when the code really changes; an update that keeps it leaves
        // `codes_before` empty and its undo installs none.
        if (level != nullptr && level->code != c.prototype->code) {
            codes_before = capture_codes(*project, c.level, c.prototype->code);
        }
    }
    {
        const auto project = model.write();
        if (auto s = project->level_update_from_prototype(c.level, c.prototype); !s) {
            return std::unexpected(std::move(s.error()));
        }
        // Captured positions and codes go in after the prototype, so they have the last word over
        // anything the update moved or rewrote.
        if (c.positions) install_positions(*project, *c.positions);
        if (c.codes) install_codes(*project, *c.codes);
    }
    model.read()->messenger.announce(Msg{Msg::LevelUpdated{c.level}});
    // The prototypes trade places here: the old one becomes the one to apply, and the one just
    // applied becomes its `previous`.
    return done(LevelCmd{C::UpdateFromPrototype{c.level, std::move(previous), c.prototype, std::move(moved_from),
                                                std::move(codes_before)}},
                description);
}

ExecuteResult execute_import(const C::ImportAndCalibrateDrawing& c, const ModelHandle& model) {
    // The whole level is copied, because both the undo and the put-back after a failed import work
    // by replacing the level.
    std::optional<Level> before;
    {
        const auto project = model.read();
        if (const Level* level = project->levels.find(c.level)) before = *level;
    }
    const CommandDescription description = named("history-import-named-level-drawing", before ? before->code : "");
    if (!before) return lib_utils::fail("Level not found");
    // With `previous` set, this is an undo or a redo: the stored level is put in place and the
    // drawing is not imported or calibrated again. `apply_level_replace` makes the announcement.
    if (c.previous) {
        if (auto s = apply_level_replace(model, c.level, *c.previous); !s) return std::unexpected(std::move(s.error()));
    } else {
        // Both steps run under one write lock, so no reader sees the new drawing before it is
        // calibrated.
        lib_utils::Status imported = [&]() -> lib_utils::Status {
            const auto project = model.write();
            if (auto s = project->level_set_drawing(c.level, c.drawing); !s) return s;
            return project->recalibrate_level_space(c.level, c.calibration);
        }();
        // If the drawing was set and only the calibration failed, the level already holds the new
        // drawing, so returning the error alone would leave a half-done import.
        if (!imported) {
            // Put the level back as it was; a failure of that is dropped for the import's own.
            (void)apply_level_replace(model, c.level, *before);
            return std::unexpected(std::move(imported.error()));
        }
        model.read()->messenger.announce(Msg{Msg::LevelDrawingCalibrated{c.level}});
    }
    // The copy made at the start becomes `previous`. Undoing an import from L0 to L1 installs L0
    // and returns a command holding L1, which the redo then installs.
    return done(LevelCmd{C::ImportAndCalibrateDrawing{c.level, c.drawing, c.calibration, std::move(before)}},
                description);
}

// Acts in one of three ways: it installs a stored state, recalibrates from a calibration that has
// `ss_c_rect`, or clears the drawing's `dc` when there is none.
ExecuteResult execute_calibration(const C::DrawingCalibration& c, const ModelHandle& model) {
    const CommandDescription description = named("history-calibrate-named-level-drawing", level_code(model, c.level));
    LevelSpaceState before;
    {
        const auto project = model.read();
        const Level* level = project->levels.find(c.level);
        if (level == nullptr) return lib_utils::fail("Level not found");
        // A drawing is demanded only for a new calibration; a replay brings its own level, with or
        // without one.
        if (!c.previous && !level->drawing) return lib_utils::fail("Level drawing not found");
        // Level and positions are copied under the same read lock, so the two describe one moment.
        before = LevelSpaceState{*level, capture_positions(*project, c.level)};
    }
    {
        const auto project = model.write();
        if (c.previous) {
            // The read lock was released in between, so the level is looked up again under the
            // write lock before it is replaced.
            if (!project->levels.contains(c.level)) return lib_utils::fail("Level not found");
            project->levels.insert_with_key(c.level, (*c.previous)->level);
            install_positions(*project, (*c.previous)->positions);
        } else if (c.calibration->ss_c_rect) {
            if (auto s = project->recalibrate_level_space(c.level, c.calibration); !s) {
                return std::unexpected(std::move(s.error()));
            }
        } else {
            Level* level = project->levels.find_mut(c.level);
            if (level == nullptr) return lib_utils::fail("Level not found");
            // The drawing is tested again for the same reason: the earlier check was made under a
            // lock that has since been released.
            if (level->drawing) level->drawing->dc.reset();
        }
    }
    model.read()->messenger.announce(Msg{Msg::LevelDrawingCalibrated{c.level}});
    return done(LevelCmd{C::DrawingCalibration{c.level, c.calibration, std::move(before)}}, description);
}

ExecuteResult execute_drawing_remove(const C::DrawingRemove& c, const ModelHandle& model) {
    const CommandDescription description = named("history-remove-named-level-drawing", level_code(model, c.level));
    // A command that carries a drawing puts it back; one without removes the current drawing and
    // keeps it for the inverse.
    if (c.drawing) {
        bool restored = false;
        {
            const auto project = model.write();
            if (Level* level = project->levels.find_mut(c.level)) {
                level->drawing = *c.drawing;
                restored = true;
            }
        }
        // Announced only when the level was found. A level that is gone changes nothing, and the
        // command still returns its inverse.
        if (restored) model.read()->messenger.announce(Msg{Msg::LevelDrawingRestored{c.level}});
        return done(LevelCmd{C::DrawingRemove{c.level, std::nullopt}}, description);
    }
    std::optional<Drawing> removed;
    {
        const auto project = model.read();
        const Level* level = project->levels.find(c.level);
        if (level == nullptr || !level->drawing) return lib_utils::fail("Level drawing not found");
        // The copy is taken before the reset below, which destroys the level's own drawing.
        removed = level->drawing;
    }
    bool found = false;
    {
        const auto project = model.write();
        if (Level* level = project->levels.find_mut(c.level)) {
            level->drawing.reset();
            found = true;
        }
    }
    if (found) model.read()->messenger.announce(Msg{Msg::LevelDrawingRemoved{c.level}});
    return done(LevelCmd{C::DrawingRemove{c.level, std::move(removed)}}, description);
}

}  // namespace

// Picks the handler by the kind held in the command. The visitor has no catch-all, so a new kind
// does not compile until it gets an entry here.
ExecuteResult execute(const LevelCmd& command, ModelHandle model, const UserSettings& user_settings) {
    return std::visit(lib_utils::overloaded{
                          [&](const C::Remove& c) { return execute_remove(c, model, user_settings); },
                          [&](const C::InsertWithPrototype& c) -> ExecuteResult {
                              const CommandDescription description =
                                  named("history-create-named-level", c.prototype.code);
                              auto key = apply_level_insert_with_prototype(model, c.prototype);
                              if (!key) return std::unexpected(std::move(key.error()));
                              // The inverse of an insertion is a deletion without data. Running it
                              // captures the new level and returns a deletion with data, so a redo
                              // restores the level under the same key and does not insert a second
                              // one.
                              return done(LevelCmd{C::Remove{*key, std::nullopt}}, description);
                          },
                          [&](const C::CopyWithPrototype& c) { return execute_level_copy(c, model, user_settings); },
                          [&](const C::UpdateFromPrototype& c) { return execute_update(c, model); },
                          [&](const C::ImportAndCalibrateDrawing& c) { return execute_import(c, model); },
                          [&](const C::DrawingCalibration& c) { return execute_calibration(c, model); },
                          [&](const C::DrawingRemove& c) { return execute_drawing_remove(c, model); },
                      },
                      command.kind);
}

}  // namespace lib_model::commands::level
