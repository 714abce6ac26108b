#pragma once
// The command interface: every change of the project model is a command that, executed
// on the shared model, changes it and gives back the command that reverses the change
// (its inverse) and the description that names the change in the undo history.
//
//     ExecuteResult done = command.execute(model, user_settings);
//     if (done) history.push(std::move(done->inverse), std::move(done->description));
//
// Commands of different kinds are held as owned command objects (`UndoableBox`) behind
// this interface, so one list or history can mix them. The command sets themselves
// (`ModelCmd`, `SignCmd`, `PathPointCmd`, ...) stay plain values that travel on the bus;
// each set plugs in with two free functions beside its type, found by argument-dependent
// lookup:
//
//     ExecuteResult execute(const XCmd& command, ModelHandle model, const UserSettings& user);
//     bool changes_measurement_units(const XCmd& command, const lib_model::model::Model& model);
//
// and, when some of its values are made of several steps, `bool is_multi_step(const
// XCmd&)`. `boxed(value)` (lib_model/commands/command_object.hpp) makes the owned command
// object of any such value.
//
// Execution contract:
// - `execute` reads the command and never consumes it; the caller keeps it and drops it
//   afterwards, on success and on failure alike.
// - It receives its own reference to the model handle and releases it by its end. It
//   takes the model's read and write locks itself, step by step; the caller holds no
//   lock across the call.
// - The user settings are read only and passed on to the steps that need them.
// - A failure is a plain English error; whatever a single step had already changed is
//   described by its command kind. Commands made of several steps (composite, multi and
//   batch commands) take back the steps they had already made before they report the
//   failure, so the model is as before.
//
// This header does not include the model's own header (lib_model/model/model.hpp sits
// above the command values, which include this file): `Model` is only declared here.

#include <memory>
#include <string>

#include "lib_model/commands/description.hpp"
#include "lib_settings/user.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/shared.hpp"

namespace lib_model::model {
struct Model;
}  // namespace lib_model::model

namespace lib_model::commands {

// The project's model behind its reader-writer lock; copies refer to the same model.
using ModelHandle = lib_utils::Shared<lib_model::model::Model>;
using lib_settings::user::UserSettings;

class Undoable;
// An owned command object.
using UndoableBox = std::unique_ptr<Undoable>;

// What a successful execution gives back.
struct Executed {
    UndoableBox inverse;  // executed on the changed model, restores the previous state
    CommandDescription description;
};
using ExecuteResult = lib_utils::Result<Executed>;

// A successful execution of a command set whose inverse is a value of the same set
// (the live batches collect such inverses as plain values).
template <class C>
struct ExecutedValue {
    C inverse;
    CommandDescription description;
};

class Undoable {
public:
    virtual ~Undoable() = default;

    // Whether executing this command on `model` would change the project's measurement
    // units; the caller holds the model read lock. False unless a kind says otherwise.
    [[nodiscard]] virtual bool changes_measurement_units(const lib_model::model::Model&) const { return false; }
    // Runs the command (see the banner).
    [[nodiscard]] virtual ExecuteResult execute(ModelHandle model, const UserSettings& user_settings) const = 0;
    // Whether this command is made of several steps (a composite, multi or batch
    // command): its failure takes back what it had done and is shown to the user.
    [[nodiscard]] virtual bool is_multi_step() const { return false; }
    // A short text for log records: the command's debug form.
    [[nodiscard]] virtual std::string debug_text() const = 0;
};

}  // namespace lib_model::commands
