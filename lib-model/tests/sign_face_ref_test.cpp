/*
 * Checks how a reference to one face of a sign is read, written, printed, ordered and hashed.
 * Reading accepts the current object, a bare sign key, and a legacy index and version pair from
 * which a sign key is derived; the last two mean face 0. Writing produces the current object.
 */
#include "lib_model/sign/sign_face_ref.hpp"

#include <unordered_set>

#include <gtest/gtest.h>

#include "lib_model/legacy_keys.hpp"
#include "json_text_helpers.hpp"

namespace sign_face_ref_test {

namespace json = lib_utils::json;
using namespace lib_model;
using json_text::read_error;
using json_text::write;

namespace {
constexpr const char* kSign = "0f8e4a52-3c1d-4b7a-9e2f-61d0c5a8b349";
// Parsed during static initialisation and dereferenced there, so kSign must stay a valid UUID. The
// JSON texts below repeat it literally and have to change with it.
const SignKey kKey(*lib_utils::Uuid::parse(kSign));
}  // namespace

TEST(SignFaceRef, ThreeAcceptedForms) {
    struct Case {
        const char* text;
        const char* sign;
        std::uint8_t face_idx;
    };
    // The second text shows that member order, letter case, missing hyphens and unknown members
    // don't matter. In the legacy results the last group, 000200000004, ends in index 4 with
    // version 2 before it; the array form likewise gives the index first.
    const Case cases[] = {
        {R"({"sign":"0f8e4a52-3c1d-4b7a-9e2f-61d0c5a8b349","face_idx":2})", kSign, 2},
        {R"({"face_idx":255,"sign":"0F8E4A523C1D4B7A9E2F61D0C5A8B349","extra":1})", kSign, 255},
        {R"("0f8e4a52-3c1d-4b7a-9e2f-61d0c5a8b349")", kSign, 0},
        {R"({"idx":4,"version":2})", "53464b59-0000-4001-8000-000200000004", 0},
        {"[4,2]", "53464b59-0000-4001-8000-000200000004", 0},
        // Without face_idx an object is not the current form; with idx and version it is a legacy one.
        {R"({"sign":"0f8e4a52-3c1d-4b7a-9e2f-61d0c5a8b349","idx":4,"version":2})",
         "53464b59-0000-4001-8000-000200000004", 0},
    };
    for (const Case& c : cases) {
        auto ref = json::from_text<SignFaceRef>(c.text);
        ASSERT_TRUE(ref.has_value()) << c.text;
        EXPECT_EQ(ref->sign.uuid().to_string(), c.sign) << c.text;
        EXPECT_EQ(ref->face_idx, c.face_idx) << c.text;
    }
    EXPECT_EQ(write(SignFaceRef{kKey, 3}), R"({"sign":"0f8e4a52-3c1d-4b7a-9e2f-61d0c5a8b349","face_idx":3})");
}

TEST(SignFaceRef, RefusedForms) {
    // Each text fails every accepted form, so the error is the same general one whatever the
    // cause: a face index of 256 is beyond eight bits, a legacy pair can't stand inside the
    // current object, and an array must be exactly index and version.
    const char* refused[] = {
        R"({"sign":"0f8e4a52-3c1d-4b7a-9e2f-61d0c5a8b349"})",
        R"({"sign":"0f8e4a52-3c1d-4b7a-9e2f-61d0c5a8b349","face_idx":256})",
        R"({"sign":{"idx":4,"version":2},"face_idx":0})",
        R"(["0f8e4a52-3c1d-4b7a-9e2f-61d0c5a8b349",1])",
        "[4,2,0]",
        R"("face 1")",
        "7",
        "null",
    };
    for (const char* text : refused) {
        EXPECT_EQ(read_error<SignFaceRef>(text), "data did not match any variant of untagged enum Repr") << text;
    }
}

TEST(SignFaceRef, LegacyReferenceNamesTheLegacySignFaceEntry) {
    auto faces = json::from_text<legacy_keys::LegacySlotMap<std::string>>(R"([[null,0],["east",2],["west",5]])");
    ASSERT_TRUE(faces.has_value());
    const auto keyed = legacy_keys::keyed_entries<SignKey>(std::move(*faces), legacy_keys::kSignFaceTag);
    // The empty slot 0 yields no entry, so "west" at slot 2 with version 5 becomes keyed[1]. The
    // reference must derive the same key from 2 and 5, or old references would no longer find
    // their sign.
    ASSERT_EQ(keyed.size(), 2u);
    EXPECT_EQ(json::from_text<SignFaceRef>(R"({"idx":2,"version":5})")->sign, keyed[1].first);
}

TEST(SignFaceRef, DebugFormOrderAndHash) {
    EXPECT_EQ(fmt::format("{:?}", SignFaceRef{kKey, 7}),
              "SignFaceRef { sign: SignKey(0f8e4a52-3c1d-4b7a-9e2f-61d0c5a8b349), face_idx: 7 }");
    const SignKey low(*lib_utils::Uuid::parse("00000000-0000-4000-8000-000000000000"));
    // The sign decides before the face index: face 9 of the lower key still precedes face 0 of the
    // higher one.
    EXPECT_LT((SignFaceRef{low, 9}), (SignFaceRef{kKey, 0}));
    EXPECT_LT((SignFaceRef{kKey, 1}), (SignFaceRef{kKey, 2}));
    // The repeated {kKey, 0} collapses, leaving three of the four; the others differ in either
    // sign or face.
    const std::unordered_set<SignFaceRef> set{{kKey, 0}, {kKey, 1}, {low, 0}, {kKey, 0}};
    EXPECT_EQ(set.size(), 3u);
}

}  // namespace sign_face_ref_test
