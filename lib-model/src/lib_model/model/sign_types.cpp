// New projects with their starter content, and the model's operations on sign types
// that reach beyond one type: the code check against the other types and the sign ids,
// first colours, the prefix of new group names, and replacing a type (with its signs'
// id codes re-derived when the code changes).

#include <unordered_map>

#include "lib_i18n/catalogues.hpp"
#include "lib_i18n/isolation.hpp"
#include "lib_i18n/text_utils.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/text.hpp"

namespace lib_model::model {
using lib_utils::fail;
using lib_utils::Result;
using sign::sign_type::FaceConfiguration;
using sign::sign_type::FingerpostConfig;
using sign::sign_type::MountingMode;
using sign::sign_type::NavigationSubCategory;
using sign::sign_type::SignCategory;
using sign::sign_type::SignType;
using sign::sign_type_map::SignTypeCodeError;

namespace {

struct StarterType {
    lib_i18n::MessageId name;
    SignCategory category;
    FaceConfiguration faces;
    MountingMode mounting;
    std::optional<NavigationSubCategory> sub_category;
    dyn_property::DimensionWHD dimensions;
};

// The order of the rows is the order in which the types are created. The fingerpost is not in the
// table because it also needs a sector configuration and rebuilt faces, so
// `new_project_with_options` makes it separately after these.
const StarterType kStarterTypes[] = {
    {"starter-sign-standard", SignCategory::Identification, FaceConfiguration::SingleSided, MountingMode::Wall,
     std::nullopt, {400, 250, 4}},
    {"starter-sign-double", SignCategory::Identification, FaceConfiguration::DoubleSidedFlat, MountingMode::Flag,
     std::nullopt, {400, 250, 20}},
    {"starter-sign-wall", SignCategory::Direction, FaceConfiguration::SingleSided, MountingMode::Wall, std::nullopt,
     {900, 1200, 10}},
    {"starter-sign-overhead", SignCategory::Direction, FaceConfiguration::DoubleSidedFlat, MountingMode::Overhead,
     std::nullopt, {1200, 300, 8}},
    {"starter-sign-totem", SignCategory::Direction, FaceConfiguration::MultiSided, MountingMode::Floor, std::nullopt,
     {600, 1500, 600}},
    {"starter-sign-directory", SignCategory::Navigation, FaceConfiguration::SingleSided, MountingMode::Wall,
     NavigationSubCategory::Directory, {900, 1200, 8}},
};

// The divisors of 360 a fingerpost sector may be wide.
constexpr std::uint16_t kSectorWidths[] = {3,  4,  5,  6,  8,  9,  10, 12, 15,  18,  20,
                                           24, 30, 36, 40, 45, 60, 72, 90, 120, 180, 360};

// The allowed width nearest to `wanted`, ties to the smaller.
std::uint16_t nearest_sector_width(std::uint16_t wanted) {
    // The table ascends and only a strictly smaller distance replaces `best`, so on a tie the
    // earlier, smaller width stays. For 7, both 6 and 8 are 1 away and 6 is returned; 0 gives 3,
    // and anything above 360 gives 360.
    std::uint16_t best = kSectorWidths[0];
    for (const std::uint16_t w : kSectorWidths) {
        const int d = std::abs(int(w) - int(wanted));
        if (d < std::abs(int(best) - int(wanted))) best = w;
    }
    return best;
}

// The texts of the project's output language, as the model stores them (without the
// isolation marks formatting puts around arguments).
class StarterTexts {
public:
    explicit StarterTexts(lib_i18n::ReportContext context) : context_(std::move(context)) {}
    Result<std::string> text(lib_i18n::MessageId id) const {
        auto found = context_.text(id);
        if (!found) return std::unexpected(found.error().to_error());
        return lib_i18n::strip_isolation_marks(*found);
    }

private:
    lib_i18n::ReportContext context_;
};

// Texts stored in a project follow its own output language and formatting locale, taken from the
// presentation passed in. If the catalogues give no context for that pair, their error is
// returned.
Result<StarterTexts> starter_texts(const project_presentation::ProjectPresentation& presentation,
                                   const lib_i18n::Catalogues& catalogues) {
    auto context = catalogues.report_with_locale(presentation.output_language, presentation.output_formatting_locale);
    if (!context) return std::unexpected(context.error().to_error());
    return StarterTexts(std::move(*context));
}

}  // namespace

std::string SignTypeCodeCheckError::message() const {
    if (const auto* code = get_if<SignTypeCodeError>()) return code->display_text();
    return get_if<lib_utils::Error>()->message;
}

// Every step that can fail works on local values, and the `Model` is filled in only after the last
// of them, so an error leaves no half-made project. The presentation is read for the texts first
// and moved into the model near the end.
Result<Model> Model::new_project_with_options(ProjectCreationOptions options, const lib_i18n::Catalogues& catalogues) {
    auto texts = starter_texts(options.presentation, catalogues);
    if (!texts) return std::unexpected(std::move(texts).error());

    // All table names are looked up before any type is made. `names[i]` belongs to
    // `kStarterTypes[i]`, so both loops must go through the rows in the same order.
    std::vector<std::string> names;
    for (const StarterType& row : kStarterTypes) {
        auto name = texts->text(row.name);
        if (!name) return std::unexpected(std::move(name).error());
        names.push_back(std::move(*name));
    }
    sign::sign_type_map::SignTypeMap types;
    for (std::size_t i = 0; i < std::size(kStarterTypes); ++i) {
        const StarterType& row = kStarterTypes[i];
        const SignTypeKey key = types.create_new(std::nullopt, row.category, row.faces, row.mounting);
        SignType& type = *types.get_mut(key);
        type.short_description = names[i];
        if (row.sub_category) type.navigation_sub_category = row.sub_category;
        // The size is written only when the new type has such a property; otherwise it is dropped
        // and creation goes on.
        if (type.props.get("Dimensions") != nullptr) (void)type.props.set("Dimensions", row.dimensions);
    }
    const SignTypeKey fingerpost =
        types.create_new(std::nullopt, SignCategory::Direction, FaceConfiguration::FingerPost, MountingMode::Floor);
    auto fingerpost_name = texts->text("starter-sign-fingerpost");
    if (!fingerpost_name) return std::unexpected(std::move(fingerpost_name).error());
    {
        SignType& type = *types.get_mut(fingerpost);
        type.short_description = std::move(*fingerpost_name);
        FingerpostConfig config;
        config.sensitivity_deg = 360;
        // 10 is itself an allowed width, so the tolerance is 10. Going through the helper keeps
        // the value a divisor of 360 if the wanted width is changed: 14 would become 15.
        config.same_direction_tolerance_deg = nearest_sector_width(10);
        const std::uint16_t tolerance = config.same_direction_tolerance_deg;
        // The number of whole sectors, capped at 4: with a tolerance of 10, 360 / 10 is 36, and
        // min(4, 36) is 4. The inner cap of 255 keeps the value within `uint8_t` should the 4 be
        // raised, and a tolerance above 360 gives 1 where the division would give 0.
        config.num_dir_max = tolerance > 360 ? 1 : static_cast<std::uint8_t>(std::min(4, std::min(255, 360 / tolerance)));
        config.max_msg_per_sign = 12;
        config.max_msg_per_dir = 3;
        type.fingerpost_config = config;
        // The call takes no arguments, so the configuration has to be on the type before it.
        type.fingerpost_rebuild_faces();
    }

    auto ground = texts->text("starter-level-ground");
    if (!ground) return std::unexpected(std::move(ground).error());
    // Half a metre expressed in the project's length unit: for a unit of 0.001 m, 0.5 / 0.001
    // gives 500.
    const float elevation = 0.5f / units::meters_per_unit(options.length_unit);
    level::levels::Levels starter_levels;
    auto level = starter_levels.insert_level(
        level::levels::Level::new_level("L0", std::move(*ground), options.length_unit, elevation));
    if (!level) return std::unexpected(std::move(level).error());

    auto project_name = texts->text("starter-project-name");
    if (!project_name) return std::unexpected(std::move(project_name).error());
    auto group_prefix = texts->text("starter-group-prefix");
    if (!group_prefix) return std::unexpected(std::move(group_prefix).error());

    Model model;
    model.name = std::move(*project_name);
    model.description = std::nullopt;
    model.default_destination_msg_mode = dest_dict::model::MessageAtomMode::Text;
    model.message_sort_spec = message_sorting::MessageSortSpec{};
    model.direction_presentation_spec = message_sorting::DirectionPresentationSpec::create({});
    model.project_locale = options.project_locale;
    model.presentation = std::move(options.presentation);
    model.default_group_name_prefix = std::move(*group_prefix);
    model.default_group_disclosure_distance_m = 0.0f;
    model.default_signing_distance_m = 30.0f;
    model.sign_enumeration = sign_enumeration::SignEnumerationSettings::new_project();
    model.auto_enable_signing_distance = false;
    model.default_distance_step_m = 5.0f;
    model.default_only_keep_best_route_per_target = true;
    model.default_first_hop_consistency_aggregation_guard = false;
    model.levels = std::move(starter_levels);
    model.sign_types = std::move(types);
    model.length_unit = options.length_unit;
    model.paths.reserve(31, 30);
    model.sign_msgs_state_dirty = false;
    model.rebuild_path_id_maps();
    // A new project has no signs, so there are no messages to generate.
    return model;
}

// Returns the code as the type check hands it back, and `signtype_update` stores that form, not
// its input. The check has two stages: the code against the other types, then, for an existing
// type, the id codes its signs would get against those of all other signs. Nothing in the model is
// changed.
lib_utils::Expected<std::string, SignTypeCodeCheckError> Model::validate_sign_type_code(
    std::optional<SignTypeKey> edited, std::string_view code) const {
    using Failure = std::unexpected<SignTypeCodeCheckError>;
    auto checked = sign::sign_type_map::check_code_against_types(sign_types, edited, code);
    if (!checked) return Failure(SignTypeCodeCheckError{std::move(checked).error()});
    // Without an edited key the code is for a type not yet in the model, so no sign's id code
    // depends on it and the second stage is skipped.
    if (!edited) return checked;

    // Lower-cased id code -> the id code, for every sign of another type.
    std::unordered_map<std::string, std::string> recorded;
    for (const auto& [key, sign] : signs) {
        if (sign.id.stk == *edited) continue;
        auto id_code = sign_id_code(sign.id);
        if (!id_code) return Failure(SignTypeCodeCheckError{std::move(id_code).error()});
        // Lower-casing the key makes codes that differ only in case collide, while the value keeps
        // the spelling for the error. `std::move` is only a cast, so the key is still made from
        // the intact code. Equal codes among signs of other types overwrite each other and are not
        // reported.
        recorded.insert_or_assign(lib_i18n::text_utils::to_lowercase(*id_code), std::move(*id_code));
    }
    for (const auto& [key, sign] : signs) {
        if (sign.id.stk != *edited) continue;
        const level::levels::Level* level = levels.find(sign.id.lk);
        if (level == nullptr) return Failure(SignTypeCodeCheckError{lib_utils::Error("Sign level not found")});
        // Built from the proposed code and not through `sign_id_code`, which would read the code
        // the type has at present.
        std::string candidate = sign::id_code(*checked, level->code, sign.id.num);
        std::string lower = lib_i18n::text_utils::to_lowercase(candidate);
        if (auto it = recorded.find(lower); it != recorded.end()) {
            return Failure(SignTypeCodeCheckError{
                SignTypeCodeError{SignTypeCodeError::SignConflict{std::move(candidate), it->second}}});
        }
        // Recording the candidate also catches two signs of the edited type that would end up with
        // the same code.
        recorded.emplace(std::move(lower), std::move(candidate));
    }
    return checked;
}

void Model::initialize_sign_type_colors(const lib_settings::style::StyleSettings& style) {
    for (auto& [key, type] : sign_types) {
        // The flag makes this a one-time step: a type that already has its colour keeps it when
        // the style changes later.
        if (!type.color_needs_initialization) continue;
        switch (type.category) {
        case SignCategory::Direction: type.color = style.color_dp; break;
        case SignCategory::Identification: type.color = style.color_tp; break;
        case SignCategory::Navigation: type.color = style.color_nav; break;
        }
        type.color_needs_initialization = false;
    }
}

Result<std::string> Model::prepare_group_name_prefix(std::string_view prefix,
                                                     const lib_i18n::Catalogues& catalogues) const {
    const std::string_view trimmed = lib_utils::text::trim_white_space(prefix);
    // A prefix of white space alone counts as none and gives the starter prefix in the project's
    // output language; otherwise the trimmed text is returned. The model itself is not changed.
    if (!trimmed.empty()) return std::string(trimmed);
    auto texts = starter_texts(presentation, catalogues);
    if (!texts) return std::unexpected(std::move(texts).error());
    return texts->text("starter-group-prefix");
}

// Works in three steps: check, derive all new id codes, then write and announce. All errors are
// returned before the first write, so a failed check leaves the type and its signs as they were.
lib_utils::Expected<void, SignTypeCodeCheckError> Model::signtype_update(const SignTypeKey& key, SignType type) {
    using Failure = std::unexpected<SignTypeCodeCheckError>;
    auto code = validate_sign_type_code(key, type.code);
    if (!code) return Failure(std::move(code).error());
    const SignType* stored = sign_types.get(key);
    if (stored == nullptr) {
        return Failure(SignTypeCodeCheckError{lib_utils::Error(fmt::format("SignType with key {:?} not found", key))});
    }
    type.code = std::move(*code);
    // Compared exactly, so a change of case alone, such as `ab` to `AB`, also re-derives the
    // codes. This has to come before the insert below, which replaces the type that `stored`
    // points to.
    const bool code_changed = stored->code != type.code;

    // Every new id code is made before anything changes.
    std::vector<std::pair<SignKey, std::string>> codes;
    if (code_changed) {
        for (const auto& [sign_key, sign] : signs) {
            if (sign.id.stk != key) continue;
            const level::levels::Level* level = levels.find(sign.id.lk);
            if (level == nullptr) {
                return Failure(SignTypeCodeCheckError{
                    lib_utils::Error(fmt::format("Can't get Level with key {:?}", sign.id.lk))});
            }
            codes.emplace_back(sign_key, sign::id_code(type.code, level->code, sign.id.num));
        }
    }
    (void)sign_types.insert(key, std::move(type));
    // The list is empty when the code is unchanged, so then no sign is touched and no notice is
    // sent. The new type is already stored when the first notice goes out.
    for (auto& [sign_key, id_code] : codes) {
        (void)signs.set_id_code(sign_key, std::move(id_code));
        messenger.announce(messenger::SignUpdated{sign_key});
    }
    return {};
}

}  // namespace lib_model::model
