#pragma once
// Test helper: a command of the command interface that appends a tag to the model's
// name (its inverse takes the last occurrence off again) and notes each execution in a shared journal,
// so tests can see what ran in which order and what the model holds afterwards.

#include <memory>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "lib_model/commands/undoable.hpp"
#include "lib_model/model/model.hpp"

namespace test_help {

using lib_model::commands::CommandDescription;
using lib_model::commands::ExecuteResult;
using lib_model::commands::Executed;
using lib_model::commands::ModelHandle;
using lib_model::commands::UndoableBox;
using lib_model::commands::UserSettings;

using Journal = std::shared_ptr<std::vector<std::string>>;

inline Journal new_journal() { return std::make_shared<std::vector<std::string>>(); }

struct TagOptions {
    bool remove = false;         // take the tag off instead of appending it
    bool fail = false;           // fail without changing anything
    bool inverse_fails = false;  // the inverse fails
    bool changes_units = false;  // answer to changes_measurement_units
    bool multi_step = false;
};

class TagCmd final : public lib_model::commands::Undoable {
public:
    using Options = TagOptions;

    TagCmd(std::string tag, Journal journal, Options options = {})
        : tag_(std::move(tag)), journal_(std::move(journal)), options_(options) {}

    static UndoableBox add(std::string tag, Journal journal, Options options = {}) {
        return std::make_unique<TagCmd>(std::move(tag), std::move(journal), options);
    }
    static UndoableBox failing(std::string tag, Journal journal) {
        return add(std::move(tag), std::move(journal), Options{.fail = true});
    }

    bool changes_measurement_units(const lib_model::model::Model&) const override { return options_.changes_units; }
    bool is_multi_step() const override { return options_.multi_step; }
    std::string debug_text() const override { return (options_.remove ? "-" : "+") + tag_; }

    ExecuteResult execute(ModelHandle model, const UserSettings&) const override {
        journal_->push_back(debug_text());
        if (options_.fail) return lib_utils::fail("{} failed", debug_text());
        {
            const auto project = model.write();
            std::string& name = project->name;
            if (options_.remove) {
                const std::size_t at = name.rfind(tag_);
                if (at == std::string::npos) return lib_utils::fail("{} is not in \"{}\"", tag_, name);
                name.erase(at, tag_.size());
            } else {
                name += tag_;
            }
        }
        Options inverse = options_;
        inverse.remove = !options_.remove;
        inverse.fail = options_.inverse_fails;
        inverse.inverse_fails = false;
        return Executed{std::make_unique<TagCmd>(tag_, journal_, inverse),
                        CommandDescription::plain("history-update-project-name").with_argument("name", tag_)};
    }

private:
    std::string tag_;
    Journal journal_;
    Options options_;
};

inline ModelHandle model_named(std::string name) {
    lib_model::model::Model model;
    model.name = std::move(name);
    return ModelHandle(std::move(model));
}

}  // namespace test_help
