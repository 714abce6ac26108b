#include "lib_model/commands/path_segment.hpp"

#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/debug_text.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::commands::path_segment {

std::string_view variant_name(const PathSegmentCmd& command) {
    return std::visit([](const auto& held) { return std::decay_t<decltype(held)>::kName; }, command.kind);
}

std::string debug_text(const PathSegmentCmd& command) {
    using lib_model::debug::debug_text;
    using C = PathSegmentCmd;
    return std::visit(lib_utils::overloaded{
                          [](const C::PathSegmentCreate& c) {
                              return fmt::format("{}({}, {}, {})", c.kName, debug_text(c.first),
                                                 debug_text(c.second), debug_text(c.segment));
                          },
                          [](const C::PathSegmentSetWeight& c) {
                              return fmt::format("{}({}, {}, {})", c.kName, debug_text(c.segment),
                                                 debug_text(c.before), debug_text(c.after));
                          },
                      },
                      command.kind);
}

namespace {

using C = PathSegmentCmd;

// The segment's edge index in decimal, or "?" when the id names no segment.
CommandDescription pathsegment_description(lib_i18n::MessageId message, const ModelHandle& model,
                                           const PathSegmentId& segment) {
    const auto index = model.read()->pathsegment_index_by_id(segment);
    return CommandDescription::plain(message).with_argument("name", index ? fmt::format("{}", index->value()) : "?");
}

// Sets the weight as given (the previous weight the command carries is not read), then
// asks for the messages of all signs to be brought up to date.
lib_utils::Status apply_pathsegment_set_weight(const ModelHandle& model, const UserSettings& user_settings,
                                               const PathSegmentId& segment, float weight) {
    {
        const auto project = model.write();
        auto index = project->pathsegment_index_by_id(segment);
        if (!index) return std::unexpected(std::move(index.error()));
        auto record = project->pathsegment_mut(*index);
        if (!record) return std::unexpected(std::move(record.error()));
        (*record)->weight = weight;
    }
    request_all_signs_refresh(model, user_settings);
    return {};
}

lib_utils::Result<ExecutedValue<PathSegmentCmd>> execute_value(const PathSegmentCmd& command, const ModelHandle& model,
                                                               const UserSettings& user_settings) {
    return std::visit(
        lib_utils::overloaded{
            [&](const C::PathSegmentSetWeight& c) -> lib_utils::Result<ExecutedValue<PathSegmentCmd>> {
                if (auto set = apply_pathsegment_set_weight(model, user_settings, c.segment, c.after); !set) {
                    return std::unexpected(std::move(set.error()));
                }
                return ExecutedValue<PathSegmentCmd>{
                    PathSegmentCmd{C::PathSegmentSetWeight{c.segment, c.after, c.before}},
                    pathsegment_description("history-set-pathsegment-weight", model, c.segment)};
            },
            // Creation and deletion come with the path network's segment operations.
            [](const auto& c) -> lib_utils::Result<ExecutedValue<PathSegmentCmd>> {
                return lib_utils::fail("{} cannot be executed yet", c.kName);
            },
        },
        command.kind);
}

}  // namespace

ExecuteResult execute(const PathSegmentCmd& command, ModelHandle model, const UserSettings& user_settings) {
    auto done = execute_value(command, model, user_settings);
    if (!done) return std::unexpected(std::move(done.error()));
    return Executed{boxed(std::move(done->inverse)), std::move(done->description)};
}

lib_utils::Result<ExecutedValue<PathSegmentCmd>> PathSegmentCmd::execute_in_live_batch(const PathSegmentCmd& command,
                                                                                        ModelHandle model,
                                                                                        const UserSettings& user_settings) {
    auto done = execute_value(command, model, user_settings);
    if (done) model.write()->model_dirty = true;
    return done;
}

bool changes_measurement_units(const PathSegmentCmd&, const lib_model::model::Model&) { return false; }

}  // namespace lib_model::commands::path_segment
