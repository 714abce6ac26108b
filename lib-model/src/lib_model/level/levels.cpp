/*
 * Implements the project's levels: their metrics, the checks that keep codes and elevations apart,
 * their display order and their stored forms. A level's rectangle and origin offset mirror its
 * drawing's calibration once there is one, so calibration and unit changes go through the drawing
 * first and reach the level only on success. New levels pass validation before they get a key,
 * while the keyed insert, the mutable lookup and the JSON reader bypass it. Reading accepts an
 * object keyed by level or the older slot array, and writing produces only the keyed form.
 */
#include "lib_model/level/levels.hpp"

#include <algorithm>
#include <cmath>

#include "lib_geometry/stored.hpp"
#include "lib_model/legacy_keys.hpp"
#include "lib_utils/log.hpp"

namespace lib_model::level::levels {

namespace {
constexpr std::string_view kLogTarget = "lib_model::level::levels";
}  // namespace

namespace json = lib_utils::json;
namespace stored = lib_utils::stored;
using lib_utils::fail;
using lib_utils::Result;
using lib_utils::Status;

// ---------------------------------------------------------------------------
// Level

Level Level::new_level(std::string code, std::string description, LengthUnit unit, float elevation) {
    Level level;
    level.code = std::move(code);
    level.description = std::move(description);
    level.ms_mu = unit;
    // The default size is asked for in the level's own unit, so the rectangle needs no conversion
    // afterwards.
    level.ms_rect = Rect::from_min_size({0.0f, 0.0f}, units::default_level_size(unit));
    level.ms_origin_offset = Vec2{0.0f, 0.0f};
    level.ms_elevation = elevation;
    return level;
}

// The level's rectangle and offset are copied from the calibration just computed, so the two agree
// afterwards. Returning early on an error keeps them in step too, because a failed calibrate
// leaves the drawing as it was.
Result<DrawingCalibration> Level::calibrate_space(const CalibrationInput& input) {
    if (!drawing) return fail("No DrawingImage to calibrate.");
    Result<DrawingCalibration> calibration = drawing->calibrate(input);
    if (!calibration) return calibration;
    ms_rect = calibration->ms_rect;
    ms_origin_offset = calibration->ms_origin_offset;
    return calibration;
}

Result<lib_res::TextureId> Level::drawing_texture(lib_res::TextureUploader& context) const {
    if (!drawing) return fail("No DrawingImage to create a texture from.");
    return drawing->image.create_texture(code, context);
}

Status Level::set_length_unit(LengthUnit unit) {
    // Converting within one unit is not the identity (its factor may not be 1).
    if (unit == ms_mu) return {};
    // The conversion runs on a copy, so a failure in the drawing or in the level's own values
    // below leaves the level untouched. Copying is cheap because copies of a drawing share the
    // image data.
    std::optional<Drawing> converted_drawing = drawing;
    if (converted_drawing) {
        if (auto s = converted_drawing->set_length_unit(unit); !s) return s;
    }
    const Rect rect = units::rect_from_to(ms_rect, ms_mu, unit);
    const Vec2 offset = units::convert(ms_origin_offset, ms_mu, unit);
    const float elevation = units::convert(ms_elevation, ms_mu, unit);
    const bool finite = rect.is_finite() && offset.is_finite() && std::isfinite(elevation);
    // A value that already was not finite cannot be blamed on the conversion.
    const bool was_finite = ms_rect.is_finite() && ms_origin_offset.is_finite() && std::isfinite(ms_elevation);
    // Refuses only when the conversion itself caused the overflow. A level that already held, say,
    // a NaN elevation is still converted, since otherwise it could never change its unit.
    if (!finite && was_finite) {
        return fail("Level {} cannot be expressed in {}: a value would not be a finite number", code,
                    units::name(unit));
    }
    // From here on nothing can fail, so the drawing, the metrics and the unit change together. The
    // values above had to be computed while ms_mu was still the old unit.
    drawing = std::move(converted_drawing);
    ms_rect = rect;
    ms_origin_offset = offset;
    ms_elevation = elevation;
    ms_mu = unit;
    return {};
}

// The prototype's ms_mu is not looked at, so its ms_ values must already be in the level's unit.
// Callers that need unique codes and elevations run validate_level_prototype first, passing the
// level's own key as the exception.
Level& Level::update_from_proto(const LevelPrototype& prototype) {
    code = prototype.code;
    description = prototype.description;
    if (!drawing) {
        ms_rect = prototype.ms_rect;
        ms_origin_offset = prototype.ms_origin_offset;
    }
    ms_elevation = prototype.ms_elevation;
    return *this;
}

// Both metrics flags start false because a fresh prototype equals its level; they describe later
// edits.
LevelPrototype LevelPrototype::from(const Level& level) {
    return LevelPrototype{
        .code = level.code,
        .description = level.description,
        .ms_elevation = level.ms_elevation,
        .ms_mu = level.ms_mu,
        .ms_rect = level.ms_rect,
        .ms_origin_offset = level.ms_origin_offset,
        .has_drawing = level.drawing.has_value(),
        .metrics_changed = false,
        .metrics_should_transform_model = false,
    };
}

// ---------------------------------------------------------------------------
// Level copy options

lib_i18n::MessageId label(LevelDestinationHandling handling) {
    switch (handling) {
    case LevelDestinationHandling::NoDestinationAction: return "level-no-destination-action";
    // Leaves the switch for the return below it, which gives the function a result on every path
    // while the switch still names each enumerator.
    case LevelDestinationHandling::CloneDestinations: break;
    }
    return "level-clone-destinations";
}

lib_i18n::MessageId hint(LevelDestinationHandling handling) {
    switch (handling) {
    case LevelDestinationHandling::NoDestinationAction: return "level-no-destination-action-hint";
    case LevelDestinationHandling::CloneDestinations: break;
    }
    return "level-clone-destinations-hint";
}

lib_i18n::MessageId label(const LevelDestinationMessageTransform& transform) {
    if (transform.is<LevelDestinationMessageTransform::None>()) return "level-keep-messages";
    if (transform.is<LevelDestinationMessageTransform::PrefixText>()) return "level-prefix-messages";
    // Reached for OffsetNumeric, the one alternative left. A new alternative added to Kind would
    // silently get this label, and likewise the hint below, unless it is tested for above.
    return "level-offset-messages";
}

lib_i18n::MessageId hint(const LevelDestinationMessageTransform& transform) {
    if (transform.is<LevelDestinationMessageTransform::None>()) return "level-keep-messages-hint";
    if (transform.is<LevelDestinationMessageTransform::PrefixText>()) return "level-prefix-messages-hint";
    return "level-offset-messages-hint";
}

// ---------------------------------------------------------------------------
// Levels

Result<LevelKey> Levels::insert_level(Level level) {
    // No level is exempt here, as the new one has no key yet. The check comes before the key is
    // drawn, so a refused level leaves the collection unchanged.
    if (auto s = validate_level_prototype(LevelPrototype::from(level), std::nullopt); !s) {
        return std::unexpected(std::move(s).error());
    }
    // Draws again while the key is taken: emplace keeps an existing entry, so a clash would lose
    // the new level yet return a key that belongs to another one.
    LevelKey key = LevelKey::new_v4();
    while (levels_.contains(key)) key = LevelKey::new_v4();
    levels_.emplace(key, std::move(level));
    return key;
}

Status Levels::validate_level_prototype(const LevelPrototype& prototype, const std::optional<LevelKey>& except) const {
    bool conflict = false;
    for (const auto& [key, level] : levels_) {
        // Skips the level being edited, which would otherwise conflict with its own code and
        // elevation.
        if (except && key == *except) continue;
        // The loop goes on after a conflict so that each clashing level is logged, once even if
        // both code and elevation match. Elevations 0 and 0.0000001 clash, being closer than the
        // epsilon, but 3.0 and 3.001 do not. A NaN elevation never clashes, because comparing with
        // NaN is false.
        if (level.code == prototype.code) {
            OVX_ERROR("Level with the same code already exists: {:?}", key);
            conflict = true;
        } else if (std::fabs(level.ms_elevation - prototype.ms_elevation) < kElevationEpsilon) {
            OVX_ERROR("Level with the same elevation already exists: {:?}", key);
            conflict = true;
        }
    }
    if (conflict) return fail("Level with the same code or elevation already exists");
    return {};
}

// Compares elevation, then code, then key. The NaN cases must be settled before the elevations are
// compared: NaN is neither above nor below a number, and sorting with such an inconsistent order
// is undefined behaviour.
bool level_before(const Levels::Entry& a, const Levels::Entry& b) {
    const float ea = a.second.ms_elevation;
    const float eb = b.second.ms_elevation;
    const bool a_nan = std::isnan(ea);
    const bool b_nan = std::isnan(eb);
    // Levels whose elevation is not a number come after all others.
    if (a_nan != b_nan) return b_nan;
    // Higher floors come first: 6.0 goes before 3.0. This is an exact comparison without the
    // epsilon, since "closer than" is not transitive and would break the ordering.
    if (!a_nan && ea != eb) return ea > eb;
    // The same elevation, or both not a number: the greater code first, then the key.
    if (a.second.code != b.second.code) return a.second.code > b.second.code;
    // Keys are unique within the map, so two different entries never tie and the order does not
    // depend on the sort.
    return a.first < b.first;
}

// The pointers refer to the map's own entries, so removing a level leaves its pointer dangling,
// and an edit through find_mut can make the order stale.
std::vector<const Levels::Entry*> Levels::ordered_iter() const {
    std::vector<const Entry*> entries;
    entries.reserve(levels_.size());
    for (const Entry& entry : levels_) entries.push_back(&entry);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry* a, const Entry* b) { return level_before(*a, *b); });
    return entries;
}

const Level* Levels::find(const LevelKey& key) const {
    auto it = levels_.find(key);
    return it == levels_.end() ? nullptr : &it->second;
}

Level* Levels::find_mut(const LevelKey& key) {
    auto it = levels_.find(key);
    return it == levels_.end() ? nullptr : &it->second;
}

void Levels::insert_with_key(const LevelKey& key, Level level) { levels_.insert_or_assign(key, std::move(level)); }

std::optional<Level> Levels::remove(const LevelKey& key) {
    auto it = levels_.find(key);
    if (it == levels_.end()) return std::nullopt;
    // The level is moved out before the erase, which destroys the map entry that held it.
    Level level = std::move(it->second);
    levels_.erase(it);
    return level;
}

// ---------------------------------------------------------------------------
// Stored forms

namespace {

// One field list serves both reading and writing. The names are the stored JSON names, and their
// order is that of the values in the array form, so renaming or reordering fields changes what
// existing files mean.
constexpr stored::Record kLevel{"Level", [](auto& f, auto& level) {
    f("code", level.code);
    f("description", level.description);
    f("drawing", level.drawing);
    f("ms_mu", level.ms_mu);
    f("ms_rect", level.ms_rect);
    f("ms_origin_offset", level.ms_origin_offset);
    f("ms_elevation", level.ms_elevation);
}};

json::ReadResult<Levels::Map> read_current(const json::Value& v) {
    Levels::Map map;
    if (auto s = json::read_map_with_unique_keys(v, "levels", map); !s) return std::unexpected(std::move(s).error());
    return map;
}

// Keys are derived from each slot's position and version instead of being drawn at random, so
// reading the same old file again gives the same keys.
json::ReadResult<Levels::Map> read_legacy(const json::Value& v) {
    auto slots = json::read<legacy_keys::LegacySlotMap<Level>>(v);
    if (!slots) return std::unexpected(std::move(slots).error());
    Levels::Map map;
    for (auto& [key, level] : legacy_keys::keyed_entries<LevelKey>(std::move(*slots), legacy_keys::kLevelTag)) {
        map.insert_or_assign(key, std::move(level));
    }
    return map;
}

}  // namespace

json::ReadStatus from_json(const json::Value& v, Level& out) { return json::read_record(v, kLevel, out); }
void to_json(json::Writer& w, const Level& level) { json::write_record(w, kLevel, level); }

// The JSON type picks the reader: an object goes to read_current, an array to read_legacy. `out`
// is assigned only after a successful read, so a failure leaves the caller's levels as they were.
json::ReadStatus from_json(const json::Value& v, Levels& out) {
    auto map = json::read_untagged<Levels::Map>(v, "LevelsRepr", json::object_form(read_current),
                                                json::array_form(read_legacy));
    if (!map) return std::unexpected(std::move(map).error());
    out = Levels(std::move(*map));
    return {};
}

void to_json(json::Writer& w, const Levels& levels) { json::to_json(w, levels.iter()); }

}  // namespace lib_model::level::levels
