// The dictionary editor's attached-message labels kept between frames: through sign
// placements, deletions, their undo and redo, id codes and sources changed, the kept
// labels are those a fresh collection gives, and they are collected again only when
// what they show changed.

#include <gtest/gtest.h>

#include <string>

#include "lib_gui/editors/dest_dict_editor/attached_labels.hpp"
#include "lib_model/model/model.hpp"
#include "lib_model/testing/model_fixture.hpp"
#include "sign_edit_series.hpp"

namespace dest_dict_attached_labels_test {

namespace {

namespace dde = lib_gui::editors::dest_dict_editor;

TEST(KeptAttachedLabels, AreAFreshCollectionThroughSignEdits) {
    sign_edit_series::SignEditSeries series;
    dde::KeptAttachedLabels kept;
    std::shared_ptr<const dde::ViewLabels::AttachedMessages> before;
    series.run([&](const std::string& step) {
        auto model = series.handle.read();
        const bool changed = kept.refresh(*model);
        const dde::AttachedLabels fresh = dde::collect_attached_labels(*model);
        ASSERT_TRUE(kept.labels()) << step;
        EXPECT_EQ(*kept.labels(), fresh.labels) << step;
        EXPECT_EQ(changed, !before || *before != fresh.labels) << step;
        if (!changed) {
            EXPECT_EQ(kept.labels(), before) << step << ": the same labels, kept as they were";
        }
        before = kept.labels();
    });
    ASSERT_TRUE(before);
    EXPECT_EQ(before->at(series.ward).size(), 2u) << "the two signs' codes";
}

// A sign placed, turned or given other messages collects nothing: the labels stay the
// very same; a sign named by a message that arrives later shows its code.
TEST(KeptAttachedLabels, StayThroughChangesThatLeaveThemAlone) {
    model_fixture::SmallModel m;
    const auto at = m.point({0.0f, 0.0f});
    const lib_model::SignKey standing = m.sign(at, m.single);
    const lib_model::SignKey later = lib_model::SignKey::new_v4();
    const auto ward = lib_model::dest_dict::model::DestinationNodeRef::destination(lib_model::DestinationId::new_v4());
    for (const lib_model::SignKey sign : {standing, later}) {
        lib_model::sign_msg::SignMsgManual manual;
        manual.sfk = {sign, 0};
        manual.source = ward;
        (void)m.model.sign_messages.insert(lib_model::SignMsgKey::new_v4(), lib_model::sign_msg::SignMsgType{manual});
    }
    dde::KeptAttachedLabels kept;
    ASSERT_TRUE(kept.refresh(m.model));
    const std::string code = m.model.signs.get(standing)->id_code;
    EXPECT_EQ(kept.labels()->at(ward), (std::vector<std::string>{"<?>", code}));
    const auto labels = kept.labels();

    (void)m.sign(at, m.single);
    m.model.signs.get_mut(standing)->rot = 1.0f;
    (void)m.manual_message({standing, 0});
    EXPECT_FALSE(kept.refresh(m.model));
    EXPECT_EQ(kept.labels(), labels);

    lib_model::sign::Sign arrived = *m.model.signs.get(standing);
    arrived.id_code = "D01-L0.99";
    (void)m.model.signs.insert(later, arrived);
    EXPECT_TRUE(kept.refresh(m.model));
    EXPECT_EQ(kept.labels()->at(ward), (std::vector<std::string>{code, "D01-L0.99"}));
}

}  // namespace

}  // namespace dest_dict_attached_labels_test
