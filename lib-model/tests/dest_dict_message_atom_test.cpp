/*
 * Checks a message that is either a text or an optional number with a fallback text, mostly
 * through tables of input and expected result. Such atoms are switched between modes, searched,
 * turned into sort keys, read from and written to JSON, and printed for debugging. Numbers are
 * recognised in two ways: loosely when a text is switched to a number, strictly when a typed draft
 * is parsed. Where a table expects an atom, the whole value is compared, so a field that should
 * have been cleared shows up as a failure.
 */
#include "lib_model/dest_dict/message_atom.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_text_helpers.hpp"

namespace dest_dict_message_atom_test {

namespace json = lib_utils::json;
using namespace lib_model::dest_dict::model;
using json_text::read_error;
using json_text::write;

namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

MessageAtom text_atom(std::string text) { return {MessageAtomMode::Text, std::move(text), std::nullopt}; }
// The fallback goes into the same field that holds a text atom's text; it supplies the main
// message only while there is no number.
MessageAtom number_atom(std::optional<std::int64_t> n, std::string fallback = "") {
    return {MessageAtomMode::Integer, std::move(fallback), n};
}

}  // namespace

TEST(MessageAtom, SwitchMode) {
    struct Case {
        MessageAtom before;
        MessageAtomMode to;
        // The expected return value of switch_mode. It is true even when the switch loses content,
        // as with "Annex", which ends with neither number nor text.
        bool changed;
        MessageAtom after;
    };
    // Towards a number, the one usable token wins and the text is rewritten from it: "  007 "
    // gives 7 with the text "7". In "+-5" the plus has no digit after it, so the token is -5.
    // Towards a text, the digits replace the fallback, so "forty-two" becomes "42"; without a
    // number the result is empty and "Annex" is lost.
    const Case cases[] = {
        {text_atom("Room 12"), MessageAtomMode::Integer, true, number_atom(12, "12")},
        {text_atom("  007 "), MessageAtomMode::Integer, true, number_atom(7, "7")},
        {text_atom("-9223372036854775808"), MessageAtomMode::Integer, true, number_atom(kMin, "-9223372036854775808")},
        // Two tokens (12 and -14): the text is discarded.
        {text_atom("12-14"), MessageAtomMode::Integer, true, number_atom(std::nullopt)},
        {text_atom("+-5"), MessageAtomMode::Integer, true, number_atom(-5, "-5")},
        {text_atom("Level +3 east"), MessageAtomMode::Integer, true, number_atom(3, "3")},
        {text_atom("99999999999999999999"), MessageAtomMode::Integer, true, number_atom(std::nullopt)},
        // A token out of range is dropped; the one left is the number.
        {text_atom("99999999999999999999 or 4"), MessageAtomMode::Integer, true, number_atom(4, "4")},
        {text_atom("Annex"), MessageAtomMode::Integer, true, number_atom(std::nullopt)},
        {text_atom("   "), MessageAtomMode::Integer, true, number_atom(std::nullopt)},
        {number_atom(42, "forty-two"), MessageAtomMode::Text, true, text_atom("42")},
        {number_atom(std::nullopt, "Annex"), MessageAtomMode::Text, true, text_atom("")},
        // Already in that mode: nothing changes, not even untrimmed text.
        {text_atom("  x  "), MessageAtomMode::Text, false, text_atom("  x  ")},
        {number_atom(5, " Five "), MessageAtomMode::Integer, false, number_atom(5, " Five ")},
    };
    for (const Case& c : cases) {
        MessageAtom atom = c.before;
        EXPECT_EQ(atom.switch_mode(c.to), c.changed) << debug_text(c.before);
        EXPECT_EQ(atom, c.after) << debug_text(c.before) << " -> " << debug_text(atom);
    }
}

TEST(MessageAtom, MainMessageAndFind) {
    EXPECT_EQ(text_atom("  Main Hall ").main_message(), "Main Hall");
    // Trimming covers Unicode white space such as the ideographic space U+3000, and a text of
    // nothing else has no message.
    EXPECT_EQ(text_atom(" \u3000\t").main_message(), std::nullopt);
    EXPECT_EQ(number_atom(std::nullopt, "  Annex ").main_message(), "Annex");
    EXPECT_EQ(number_atom(-5, "Annex").main_message(), "-5");
    EXPECT_EQ(number_atom(std::nullopt).main_message(), std::nullopt);

    struct Case {
        MessageAtom atom;
        const char* query;
        bool matches;
    };
    // With a number set, the query must equal it as a number: " 0123 " matches 123, "12" doesn't,
    // and the fallback "Ward" isn't searched. Otherwise the trimmed, lowered query is looked for
    // inside the lowered text. U+0130 lowers to i plus the combining dot U+0307, so "ist" fails:
    // the dot stands between i and s.
    const Case cases[] = {
        {text_atom("Main Hall"), "", true},
        {number_atom(123), "   ", true},
        {number_atom(123), "123", true},
        {number_atom(123), "+123", true},
        {number_atom(123), " 0123 ", true},
        {number_atom(123), "12", false},
        {number_atom(123, "Ward"), "ward", false},
        {number_atom(std::nullopt, "Ward 9"), "WARD", true},
        {text_atom("Main Hall"), "hall", true},
        {text_atom("Main Hall"), "  MAIN H ", true},
        {text_atom("Main Hall"), "halls", false},
        {text_atom("ÉTAGE Ünd"), "étage ü", true},
        // Each letter is lowered on its own, wherever it stands in a word.
        {text_atom("\u03a3\u0391\u03a3\u0391"), "\u0391\u03a3", true},   // ΣΑΣΑ ? ΑΣ
        {text_atom("\u03a3\u0391\u03a3"), "\u03c3\u03b1\u03c3", true},   // ΣΑΣ ? σασ
        {text_atom("\u0130stanbul"), "i\u0307st", true},
        {text_atom("\u0130stanbul"), "ist", false},
        // The atom's own text is not trimmed for the test.
        {text_atom(" a"), " a", true},
        {text_atom("a  b"), "a b", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.atom.matches_find(c.query), c.matches) << debug_text(c.atom) << " ? " << c.query;
}

TEST(MessageAtom, ParseIntegerDraft) {
    // A draft has three outcomes: a number, an empty optional for blank input, or an error.
    // Callers must keep blank apart from invalid.
    const IntegerDraft none = std::optional<std::int64_t>();
    const auto number = [](std::int64_t n) { return IntegerDraft(std::optional<std::int64_t>(n)); };
    const auto error = [](IntegerDraftError e) { return IntegerDraft(std::unexpected(e)); };
    struct Case {
        const char* text;
        IntegerDraft expected;
    };
    // Unlike in switch_mode, the whole trimmed draft must be one number, so "+-5" is refused here.
    // Digits are taken from the left: twenty nines have passed kMax before the z is met, so the
    // range error wins. kMin lies one further from zero than kMax, so a negative draft needs its
    // own limit.
    const Case cases[] = {
        {"", none},
        {" \u00a0 ", none},
        {"-", error(IntegerDraftError::Invalid)},
        {"+", error(IntegerDraftError::Invalid)},
        {" 42 ", number(42)},
        {"+007", number(7)},
        {"-0", number(0)},
        {"1 000", error(IntegerDraftError::Invalid)},
        {"12.5", error(IntegerDraftError::Invalid)},
        {"1e3", error(IntegerDraftError::Invalid)},
        {"12x", error(IntegerDraftError::Invalid)},
        {"+-5", error(IntegerDraftError::Invalid)},
        {"9223372036854775807", number(kMax)},
        {"9223372036854775808", error(IntegerDraftError::OutOfRange)},
        {"-9223372036854775808", number(kMin)},
        {"-9223372036854775809", error(IntegerDraftError::OutOfRange)},
        // Leaving the range comes first, before the letter.
        {"99999999999999999999z", error(IntegerDraftError::OutOfRange)},
        {"9z9999999999999999999", error(IntegerDraftError::Invalid)},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageAtom::parse_integer_draft(c.text), c.expected) << c.text;

    EXPECT_EQ(message_id(IntegerDraftError::Invalid).view(), "message-number-invalid");
    EXPECT_EQ(message_id(IntegerDraftError::OutOfRange).view(), "message-number-out-of-range");
}

TEST(MessageAtom, SortKeysOrderNumbersThenTexts) {
    EXPECT_EQ(text_atom("  Café ").sort_key(), "1|café");
    // The number is shifted up by 2^63 and padded to 20 digits, so byte order equals numeric
    // order: -1 becomes 09223372036854775807, just below the key of 0. The prefix "0|0|" puts
    // numbers ahead of number atoms without a number, "0|1|", and of texts, "1|". The lowered
    // fallback comes last and settles ties between equal numbers.
    EXPECT_EQ(number_atom(7, "Seven").sort_key(), "0|0|09223372036854775815|seven");
    EXPECT_EQ(number_atom(kMin).sort_key(), "0|0|00000000000000000000|");
    EXPECT_EQ(number_atom(-1).sort_key(), "0|0|09223372036854775807|");
    EXPECT_EQ(number_atom(0).sort_key(), "0|0|09223372036854775808|");
    EXPECT_EQ(number_atom(kMax).sort_key(), "0|0|18446744073709551615|");
    EXPECT_EQ(number_atom(std::nullopt, " Annex").sort_key(), "0|1|annex");
    EXPECT_EQ(text_atom("apple").sort_key(), text_atom(" Apple").sort_key());
    // Every letter lowered on its own: a closing capital sigma is "σ" (ΣΟΦΟΣ, " ΣΑΣ ").
    EXPECT_EQ(text_atom("\u03a3\u039f\u03a6\u039f\u03a3").sort_key(), "1|\u03c3\u03bf\u03c6\u03bf\u03c3");
    EXPECT_EQ(text_atom(" \u03a3\u0391\u03a3 ").sort_key(), "1|\u03c3\u03b1\u03c3");
    EXPECT_EQ(text_atom("\u0130L").sort_key(), "1|i\u0307l");

    // Listed in the order their keys give, byte by byte.
    const std::vector<MessageAtom> ordered = {
        number_atom(kMin),          number_atom(-1),    number_atom(0),    number_atom(12, "a"),
        number_atom(12, "b"),       number_atom(kMax),  number_atom(std::nullopt, "Annex"),
        text_atom("  apple"),       text_atom("Banana"), text_atom("zebra"), text_atom("Ärger"),
    };
    // Comparing neighbours strictly is enough for the whole list, since the order is transitive.
    // "Ärger" ends it because the UTF-8 bytes of ä lie above the byte of z.
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        EXPECT_LT(ordered[i - 1].sort_key(), ordered[i].sort_key())
            << debug_text(ordered[i - 1]) << " before " << debug_text(ordered[i]);
    }

    // The key appended after text already there leaves that text as it was.
    for (const MessageAtom& atom : ordered) {
        std::string keys = "0|0|1|";
        atom.append_sort_key(keys);
        EXPECT_EQ(keys, "0|0|1|" + atom.sort_key()) << debug_text(atom);
    }
}

TEST(MessageAtom, StoredForm) {
    struct Case {
        const char* text;
        MessageAtom expected;
    };
    // The mode has several spellings and may also be an object with a null value. Absent fields
    // take their defaults, an unknown one such as "future" is skipped, and an array gives mode,
    // text and integer by position and may end early.
    const Case reads[] = {
        {R"({"mode":"Number","text":"Ward","integer":-3})", number_atom(-3, "Ward")},
        {R"({"mode":"n"})", number_atom(std::nullopt)},
        {R"({"integer":9223372036854775807,"mode":{"N":null}})", number_atom(kMax)},
        {R"({"mode":"t","text":"Exit","future":[1,2]})", text_atom("Exit")},
        {R"({"mode":"T","integer":null})", text_atom("")},
        {R"({"mode":"text"})", text_atom("")},
        {R"({"mode":"number","integer":-9223372036854775808})", number_atom(kMin)},
        {R"({})", MessageAtom{}},
        {R"(["Number","x",4])", number_atom(4, "x")},
        {R"(["Text"])", text_atom("")},
    };
    for (const Case& c : reads) {
        auto atom = json::from_text<MessageAtom>(c.text);
        ASSERT_TRUE(atom.has_value()) << c.text << ": " << atom.error().text();
        EXPECT_EQ(*atom, c.expected) << c.text;
    }

    // Writing uses the long mode name, and an absent number is written as null instead of being
    // left out.
    EXPECT_EQ(write(number_atom(-3, "Ward")), R"({"mode":"Number","text":"Ward","integer":-3})");
    EXPECT_EQ(write(text_atom("Café \"A\"")), R"({"mode":"Text","text":"Café \"A\"","integer":null})");

    struct Error {
        const char* text;
        const char* message;
    };
    // "Integer" is the enumerator's name, not a stored spelling, so it is refused. 1e3 is refused
    // although its value is whole, because the literal reads as floating point;
    // 9223372036854775808 is one above kMax.
    const Error errors[] = {
        {R"({"mode":"Integer"})",
         "unknown variant `Integer`, expected one of `T`, `Text`, `t`, `text`, `N`, `Number`, `n`, `number`"},
        {R"({"mode":"Text","mode":"Text"})", "duplicate field `mode`"},
        {R"({"integer":1.0})", "invalid type: floating point `1.0`, expected i64"},
        {R"({"integer":1e3})", "invalid type: floating point `1000.0`, expected i64"},
        {R"({"integer":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
        {R"("Exit")", "invalid type: string \"Exit\", expected struct MessageAtom"},
        {R"(["Text","a",null,1])", "invalid length 4, expected fewer elements in array"},
    };
    for (const Error& e : errors) EXPECT_EQ(read_error<MessageAtom>(e.text), e.message) << e.text;
}

TEST(MessageAtom, DebugForm) {
    // In a raw string \n is a backslash and an n, so this expects the newline to be escaped. The
    // mode prints as Integer here, where the stored form has Number.
    EXPECT_EQ(debug_text(number_atom(7, "Seven\n")), R"(MessageAtom { mode: Integer, text: "Seven\n", integer: Some(7) })");
    EXPECT_EQ(debug_text(MessageAtom{}), R"(MessageAtom { mode: Text, text: "", integer: None })");
}

}  // namespace dest_dict_message_atom_test
