// The model's operations on levels: the default and the prototypes of new and copied
// levels, applying an edited prototype (with the level's sign ids, the destinations'
// level codes and, on request, its content moved to the new extent), recalibrating a
// drawing (content following the new scale), setting a drawing and removing a level
// with everything on it. Every check runs before the first change, so a failure
// leaves the model as it was.

#include <cmath>
#include <utility>

#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/isolation.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/model/ui_texts.hpp"
#include "lib_utils/log.hpp"

namespace lib_model::model {
using level::levels::CalibrationInput;
using level::levels::Drawing;
using level::levels::Level;
using level::levels::LevelPrototype;
using lib_geometry::Pos2;
using lib_utils::fail;
using lib_utils::Result;
using lib_utils::Status;

namespace {

constexpr std::string_view kLogTarget = "lib_model::model::levels";

// Per axis: p × scale + offset, in 32-bit floats.
struct AxisMove {
    float sx = 1.0f;
    float sy = 1.0f;
    float ox = 0.0f;
    float oy = 0.0f;

    Pos2 apply(Pos2 p) const { return {p.x * sx + ox, p.y * sy + oy}; }
    // A zero extent in a caller's division shows up here: 0 / 0 is NaN and 5 / 0 infinite, and
    // both are refused. A zero factor would put the whole content on one line, past undoing.
    // Negative factors pass.
    bool usable() const {
        return std::isfinite(sx) && std::isfinite(sy) && std::isfinite(ox) && std::isfinite(oy) && sx != 0.0f &&
               sy != 0.0f;
    }
};

bool finite(Pos2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The new positions of the level's points and signs, computed before anything moves.
struct MovedContent {
    std::vector<std::pair<graph::NodeIndex, Pos2>> points;
    std::vector<std::pair<SignKey, Pos2>> signs;
};

// Only reads the model; the result is valid for `install_moved` as long as no point or sign is
// removed in between. Sign keys without a sign are left out.
Result<MovedContent> move_content(const Model& model, const LevelKey& key, const std::vector<SignKey>& signs,
                                  const AxisMove& move) {
    const auto refuse = [&] {
        return fail("Can't move the content of level {:?}: a position would not be a finite number", key);
    };
    MovedContent moved;
    for (const auto& node : model.paths.nodes()) {
        if (node.weight.level_key != key) continue;
        const Pos2 to = move.apply(node.weight.pos2);
        // Refuses only a finite position that would stop being one, such as x = 3e38 with a factor
        // of 2, which overflows a 32-bit float. A position that was already not finite does not
        // block the move.
        if (finite(node.weight.pos2) && !finite(to)) return refuse();
        moved.points.emplace_back(node.index, to);
    }
    for (const SignKey& sign_key : signs) {
        const sign::Sign* sign = model.signs.get(sign_key);
        if (sign == nullptr) continue;
        const Pos2 to = move.apply(sign->pos2);
        if (finite(sign->pos2) && !finite(to)) return refuse();
        moved.signs.emplace_back(sign_key, to);
    }
    return moved;
}

// Looks up each element without a null check, so it must get content computed from this same
// model. Empty content changes nothing, which the callers use when no move is needed.
void install_moved(Model& model, const MovedContent& moved) {
    for (const auto& [index, pos] : moved.points) model.paths.node_weight(index)->pos2 = pos;
    for (const auto& [key, pos] : moved.signs) model.signs.get_mut(key)->pos2 = pos;
}

// A catalogue text as the model stores it: without the isolation marks around
// its arguments.
Result<std::string> report_text(const Model& model, const lib_i18n::Catalogues& catalogues, lib_i18n::MessageId id,
                                const lib_i18n::FluentArgs* args) {
    auto context = catalogues.report_with_locale(model.presentation.output_language,
                                                 model.presentation.output_formatting_locale);
    if (!context) return std::unexpected(context.error().to_error());
    auto text = args ? context->text(id, *args) : context->text(id);
    if (!text) return std::unexpected(text.error().to_error());
    return lib_i18n::strip_isolation_marks(*text);
}

}  // namespace

std::string Model::level_default_code() { return "L_"; }

Level Model::level_default_or_from_prototype(const std::optional<LevelPrototype>& prototype) const {
    Level level = Level::new_level(level_default_code(), model_ui_context().text("starter-new-level"), length_unit,
                                   0.0f);
    if (prototype) level.update_from_proto(*prototype);
    return level;
}

Result<LevelPrototype> Model::level_creation_prototype(const std::optional<LevelKey>& source,
                                                       const lib_i18n::Catalogues& catalogues) const {
    // Opens the report texts before the level is looked up, so an unusable language or locale is
    // reported first, for a copy and a new level alike.
    if (auto context = catalogues.report_with_locale(presentation.output_language,
                                                     presentation.output_formatting_locale);
        !context) {
        return std::unexpected(context.error().to_error());
    }
    if (source) {
        const Level* level = levels.find(*source);
        if (level == nullptr) return fail("Level not found");
        LevelPrototype prototype = LevelPrototype::from(*level);
        const lib_i18n::FluentArgs args{{"code", level->code}, {"description", level->description}};
        auto description = report_text(*this, catalogues, "starter-copied-level", &args);
        if (!description) return std::unexpected(std::move(description).error());
        prototype.description = std::move(*description);
        prototype.code = level->code + "_clone";
        return prototype;
    }
    LevelPrototype prototype = LevelPrototype::from(level_default_or_from_prototype(std::nullopt));
    auto description = report_text(*this, catalogues, "starter-new-level", nullptr);
    if (!description) return std::unexpected(std::move(description).error());
    // Replaces the description that the default level took from the UI texts with the report
    // catalogue's wording of the same message.
    prototype.description = std::move(*description);
    return prototype;
}

Status Model::level_update_from_prototype(const LevelKey& key, const LevelPrototype& prototype) {
    if (auto s = levels.validate_level_prototype(prototype, key); !s) return s;
    const std::vector<SignKey> level_signs = sign_keys_for_level(key);
    const Level* level = levels.find(key);
    if (level == nullptr) return fail("Can't update the level {:?}. Level doesn't exist.", key);

    MovedContent moved;
    // Without the flag `moved` stays empty: the level takes the new extent while its points and
    // signs keep their positions.
    if (prototype.metrics_should_transform_model) {
        AxisMove move;
        // The scale is the new extent over the old, and the offset brings the old origin onto the
        // new one. With the width going from 100 to 200 and the origin x from 10 to 30, sx is 2
        // and ox is 30 - 10 × 2 = 10: x 10 goes to 30, and x 60, 50 from the old origin, goes to
        // 130, 100 from the new.
        move.sx = prototype.ms_rect.width() / level->ms_rect.width();
        move.sy = prototype.ms_rect.height() / level->ms_rect.height();
        move.ox = prototype.ms_origin_offset.x - level->ms_origin_offset.x * move.sx;
        move.oy = prototype.ms_origin_offset.y - level->ms_origin_offset.y * move.sy;
        if (!move.usable()) {
            return fail("Can't move the content of level {:?}: the old and the new extent must both have a "
                        "width and a height",
                        key);
        }
        auto computed = move_content(*this, key, level_signs, move);
        if (!computed) return std::unexpected(std::move(computed).error());
        moved = std::move(*computed);
    }

    // A copy is needed: `level` refers to the stored record, whose code the update below
    // overwrites.
    const std::string old_code = level->code;
    install_moved(*this, moved);
    levels.find_mut(key)->update_from_proto(prototype);
    if (old_code != prototype.code) {
        update_destination_level_codes(old_code, prototype.code);
        for (const SignKey& sign_key : level_signs) {
            const sign::Sign* sign = signs.get(sign_key);
            if (sign == nullptr) continue;
            sign::SignId id = sign->id;
            id.lk = key;
            auto code = sign_id_code(id);
            // The model has already changed at this point, so a failure is logged instead of
            // returned; that sign keeps its old id and the others go on.
            if (!code) {
                OVX_ERROR("Can't make the id code of sign {:?} on level {:?}: {}", sign_key, key, code.error().message);
                continue;
            }
            (void)signs.set_id(sign_key, id, std::move(*code));
        }
    }
    return {};  // positions moved, ids and indices did not: the id maps stay as they are
}

// Matches by code text, not by level key: every destination that carries the old code changes, and
// one without a level code stays as it is. The caller must pass the code as it was before the
// level's update.
void Model::update_destination_level_codes(const std::string& old_code, const std::string& new_code) {
    for (auto& [id, destination] : destination_dictionary_mut().destinations) {
        if (destination.level_code && *destination.level_code == old_code) destination.level_code = new_code;
    }
}

Status Model::recalibrate_level_space(const LevelKey& key, const CalibrationInput& input) {
    const std::vector<SignKey> level_signs = sign_keys_for_level(key);
    const Level* level = levels.find(key);
    if (level == nullptr) return fail("Can't calibrate the drawing for level {:?}. Level doesn't exist.", key);

    // The calibration is tried on a copy, so the stored level stays untouched when it, or the move
    // computed from it, fails.
    Level calibrated = *level;
    std::optional<level::levels::DrawingCalibration> before;
    if (calibrated.drawing && calibrated.drawing->dc) before = calibrated.drawing->dc;
    auto after = calibrated.calibrate_space(input);
    if (!after) return std::unexpected(std::move(after).error());

    MovedContent moved;
    // A first calibration has no old scale to convert from, so points and signs keep their
    // positions.
    if (before) {
        AxisMove move;
        // Drawing units per model unit, for each axis. With 1000 over 10 the old value is 100, and
        // with 1000 over 20 the new one is 50, so sx is 2 and a point 3 from the origin ends up 6
        // from it: 300 drawing units both times.
        const float old_ppu_x = before->ds_c_rect.width() / before->ms_c_rect_size.x;
        const float old_ppu_y = before->ds_c_rect.height() / before->ms_c_rect_size.y;
        const float new_ppu_x = after->ds_c_rect.width() / after->ms_c_rect_size.x;
        const float new_ppu_y = after->ds_c_rect.height() / after->ms_c_rect_size.y;
        move.sx = old_ppu_x / new_ppu_x;
        move.sy = old_ppu_y / new_ppu_y;
        // The new origin is read from `calibrated`, so this has to follow `calibrate_space`; the
        // old origin lands on the new one.
        move.ox = calibrated.ms_origin_offset.x - before->ms_origin_offset.x * move.sx;
        move.oy = calibrated.ms_origin_offset.y - before->ms_origin_offset.y * move.sy;
        if (!move.usable()) {
            return fail("Can't calibrate the drawing for level {:?}: its previous calibration has no usable scale",
                        key);
        }
        auto computed = move_content(*this, key, level_signs, move);
        if (!computed) return std::unexpected(std::move(computed).error());
        moved = std::move(*computed);
    }
    install_moved(*this, moved);
    levels.insert_with_key(key, std::move(calibrated));
    return {};
}

// Passing none takes the drawing away, and its calibration with it. Points and signs do not move,
// unlike in a recalibration.
Status Model::level_set_drawing(const LevelKey& key, std::optional<Drawing> drawing) {
    Level* level = levels.find_mut(key);
    if (level == nullptr) return fail("No current level set");
    level->drawing = std::move(drawing);
    return {};
}

Status Model::level_remove(const LevelKey& key) {
    if (!levels.contains(key)) return fail("Level not found or some other error occurred");
    for (const SignKey& sign_key : sign_keys_for_level(key)) {
        // The removed sign is kept in hand because its faces tell which messages have to go with
        // it.
        std::optional<sign::Sign> removed = signs.remove(sign_key);
        if (!removed) continue;
        for (const sign::SignFace& face : removed->faces) {
            sign_messages.remove_for_sfk(SignFaceRef{sign_key, face.face_idx}, false);
        }
    }
    // Indices are gathered first because removing a point changes the graph being walked. The
    // removals then rely on each gathered index staying valid while other points go.
    std::vector<graph::NodeIndex> points;
    for (const auto& node : paths.nodes()) {
        if (node.weight.level_key == key) points.push_back(node.index);
    }
    // Each removal takes the point's segments and the map entries of both along, so the
    // id maps stay in step without being rebuilt.
    for (const graph::NodeIndex index : points) (void)path_network::remove_pathpoint_with_segments(network(), index);
    (void)levels.remove(key);
    return {};
}

}  // namespace lib_model::model
