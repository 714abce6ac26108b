// The re-enumeration dialog's pure parts: resolving the scope, the signs it covers, the
// old-to-new mapping as tab-separated text (quoted where a code holds a tab, a quote or
// a line break) sorted by the new code, and a failed run giving no mapping.

#include <gtest/gtest.h>

#include "lib_model/testing/model_fixture.hpp"
#include "lib_project/project/sign_id_reenum.hpp"
#include "lib_utils/csv/reader.hpp"

namespace sign_id_reenum_test {

namespace {

using lib_project::sign_id_reenum::SignIdReenumScopeUi;
using lib_project::sign_id_reenum::SignIdReenumerationScope;
using S = SignIdReenumerationScope;

TEST(SignIdReenum, ScopesResolveOnlyWithTheirChoices) {
    const auto stk = lib_model::SignTypeKey::new_v4();
    const auto lk = lib_model::LevelKey::new_v4();
    struct Case {
        SignIdReenumScopeUi kind;
        bool type, level;
        std::optional<S> scope;
    };
    const Case cases[] = {
        {SignIdReenumScopeUi::PerSignTypeAndLevel, true, true, S{S::PerSignTypeAndLevel{stk, lk}}},
        {SignIdReenumScopeUi::PerSignTypeAndLevel, false, true, std::nullopt},
        {SignIdReenumScopeUi::PerSignTypeAndLevel, true, false, std::nullopt},
        {SignIdReenumScopeUi::PerSignType, true, false, S{S::PerSignType{stk}}},
        {SignIdReenumScopeUi::PerSignType, false, true, std::nullopt},
        {SignIdReenumScopeUi::PerLevel, false, true, S{S::PerLevel{lk}}},
        {SignIdReenumScopeUi::PerLevel, true, false, std::nullopt},
        {SignIdReenumScopeUi::Project, false, false, S{S::Project{}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lib_project::sign_id_reenum::resolve_scope(c.kind, c.type ? std::optional(stk) : std::nullopt,
                                                             c.level ? std::optional(lk) : std::nullopt),
                  c.scope)
            << static_cast<int>(c.kind) << c.type << c.level;
    }
}

TEST(SignIdReenum, TheMappingIsTabSeparatedSortedByTheNewCodeAndSurvivesAwkwardCodes) {
    model_fixture::SmallModel small;
    const auto a = small.sign(small.point({1.0f, 1.0f}), small.single);
    const auto b = small.sign(small.point({2.0f, 1.0f}), small.single);
    const auto c = small.sign(small.point({3.0f, 1.0f}, lib_model::path::PathPointKind::DecisionPoint, &small.upper),
                              small.single);
    const auto old_ids = lib_project::sign_id_reenum::collect_old_map(small.model, S{S::PerLevel{small.ground}});
    ASSERT_EQ(old_ids.size(), 2u);
    EXPECT_TRUE(old_ids.contains(a) && old_ids.contains(b) && !old_ids.contains(c));

    // New codes given by hand: one with a tab, one with a line break and a quote.
    small.model.signs.get_mut(a)->id_code = "Z\t9";
    small.model.signs.get_mut(b)->id_code = "A\n\"1\"";
    auto mapping = lib_project::sign_id_reenum::mapping_text(small.model, old_ids);
    ASSERT_TRUE(mapping) << mapping.error().message;
    EXPECT_EQ(mapping->count, 2u);
    const std::string old_a = old_ids.at(a);
    const std::string old_b = old_ids.at(b);
    EXPECT_EQ(mapping->text, "Old ID\tNew ID\n" + old_b + "\t\"A\n\"\"1\"\"\"\n" + old_a + "\t\"Z\t9\"\n");
    // Read back as tab-separated text, every record has its two fields.
    lib_utils::csv::ReaderOptions options;
    options.delimiter = '\t';
    lib_utils::csv::Reader reader(mapping->text, options);
    std::vector<std::vector<std::string>> records;
    while (auto record = reader.next()) {
        ASSERT_TRUE(record->fields) << record->fields.error().message;
        records.emplace_back(record->fields->begin(), record->fields->end());
    }
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1], (std::vector<std::string>{old_b, "A\n\"1\""}));
    EXPECT_EQ(records[2], (std::vector<std::string>{old_a, "Z\t9"}));

    // A sign gone since is left out.
    (void)small.model.signs.remove(a);
    EXPECT_EQ(lib_project::sign_id_reenum::mapping_text(small.model, old_ids)->count, 1u);
}

TEST(SignIdReenum, AFailedRunGivesAnErrorAndNoMapping) {
    model_fixture::SmallModel small;
    (void)small.sign(small.point({1.0f, 1.0f}), small.single);
    const lib_model::LevelKey upper = small.upper;
    const auto model = lib_model::commands::ModelHandle::make(std::move(small.model));
    auto settings = model.read()->sign_enumeration;
    settings.nearby_m = -1.0f;
    const auto failed = lib_project::sign_id_reenum::run(model, S{S::Project{}}, settings, {});
    EXPECT_FALSE(failed);

    // The defaults are copied first: the run takes the model's write lock.
    const auto defaults = model.read()->sign_enumeration;
    const auto done = lib_project::sign_id_reenum::run(model, S{S::Project{}}, defaults, {});
    ASSERT_TRUE(done) << done.error().message;
    ASSERT_TRUE(done->has_value());
    EXPECT_EQ((*done)->count, 1u);
    // An empty scope renumbers nothing and gives no mapping.
    const auto empty = lib_project::sign_id_reenum::run(model, S{S::PerLevel{upper}}, defaults, {});
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->has_value());
}

}  // namespace

}  // namespace sign_id_reenum_test
