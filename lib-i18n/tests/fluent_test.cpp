// The Fluent parser and resolver on small catalogues.

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib_i18n/fluent/bundle.hpp"
#include "lib_i18n/fluent/parser.hpp"

namespace fluent_test {

namespace {

using lib_i18n::FluentArgs;
using namespace lib_i18n::fluent;

// Small Fluent sources written in the tests are parsed, loaded into a bundle and formatted, and
// the texts and errors are compared exactly. Fixture carries most resolver tests: it parses a
// source, shares the resource with a bundle, then looks up a message and formats its value. Tests
// of syntax errors call parse directly instead, because Fixture expects a source without errors.
// The two marks here, first strong isolate and pop directional isolate, surround some placeables
// in the output, so expected texts need them wherever isolation applies.
constexpr std::string_view kFsi = "\u2068";
constexpr std::string_view kPdi = "\u2069";

// Builds the expected form of an isolated placeable: isolated("X") is U+2068, X, U+2069. The marks
// are invisible in most failure output, so a mismatch that looks like equal strings is often a
// missing or extra pair.
std::string isolated(std::string_view text) { return std::string(kFsi) + std::string(text) + std::string(kPdi); }

// A bundle over one source that must parse without errors.
struct Fixture {
    // Declared before the bundle, so it is destroyed after it: the parsed tree outlives the bundle
    // that was given it.
    std::shared_ptr<const Resource> resource;
    Bundle bundle;

    // The bundle is built with its locale and isolation option first, then the body parses and
    // adds the source. A parse error or a duplicate identifier is recorded as a test failure, but
    // construction goes on, so later checks in the same test still run.
    explicit Fixture(std::string_view source, std::string locale = "en-GB", bool isolating = true)
        : bundle(std::move(locale), Bundle::Options{isolating}) {
        ParseResult parsed = parse(source);
        EXPECT_TRUE(parsed.errors.empty()) << describe(parsed.errors);
        // Only the entries are moved out; parsed.errors was read before this and stays untouched.
        // Bundle takes a shared pointer to a const resource, hence the wrapping.
        resource = std::make_shared<const Resource>(std::move(parsed.resource));
        EXPECT_TRUE(bundle.add_resource(resource).empty());
    }

    // The message's value formatted; errors are expected to be none.
    std::string text(std::string_view id, const FluentArgs* args = nullptr) {
        std::vector<std::string> errors;
        const Message* message = bundle.get_message(id);
        // A message may exist with attributes only, so both the lookup and the value are tested
        // before the dereference. The marker text makes the caller's comparison fail readably
        // instead of crashing.
        if (message == nullptr || !message->value) return "<no message>";
        std::string out = bundle.format_pattern(*message->value, args, errors);
        EXPECT_TRUE(errors.empty()) << id << ": " << Bundle::describe(errors);
        return out;
    }
    // Lets a test pass a temporary FluentArgs. The pointer handed on stays valid because the
    // temporary lives until the end of the caller's full expression, and the returned string owns
    // its text.
    std::string text(std::string_view id, const FluentArgs& args) { return text(id, &args); }

    // Drops the formatted text and returns just the errors, in the order they were appended. There
    // is no null check here: the id must name a message that has a value.
    std::vector<std::string> errors(std::string_view id, const FluentArgs* args = nullptr) {
        std::vector<std::string> errors;
        bundle.format_pattern(*bundle.get_message(id)->value, args, errors);
        return errors;
    }
};


TEST(FluentBlockText, JoinsContinuationLinesAsTheSyntaxDefines) {
    struct Case {
        const char* source;
        const char* text;
    };
    // Indentation is judged by the least indented continuation line. With indents 4, 6 and 4 the
    // common part is 4, so b keeps two spaces. In "key = a" followed by indents 8 and 10, the
    // inline a is left out of the count, 8 is removed, and c keeps two. A brace in column one
    // makes the common part 0, which is why a keeps its four spaces there.
    const Case cases[] = {
        {"key =\n    Line one\n    Line two\n", "Line one\nLine two"},
        {"key = Inline start\n    continued\n", "Inline start\ncontinued"},
        {"key =\n    a\n      b\n    c\n", "a\n  b\nc"},                   // common indentation removed
        {"key = a\n        b\n          c\n", "a\nb\n  c"},               // the inline first line does not count
        {"key =\n\n\n    a\n\n\n    b\n\n\n", "a\n\n\nb"},                 // blank lines kept inside, dropped around
        {"key =\n    a\n            \n    b\n", "a\n\nb"},                 // a line of spaces is a blank line
        {"key = a   \n", "a"},                                           // trailing spaces of the pattern dropped
        {"key =\n    a  \n    b\n", "a  \nb"},                           // inside the pattern they stay
        {"key =\r\n    a\r\n    b\r\n", "a\nb"},                         // CRLF lines
        {"key =\n    a\n{ \"b\" }\n", "    a\nb"},                       // a placeable in column one has no indent
        {"key =    \n    value\n", "value"},
        {"key = a\n\n    b\nnext = c\n", "a\n\nb"},
        {"key = tab\tinside\n", "tab\tinside"},
        {"key = x\n", "x"},
        {"key = a\n    b", "a\nb"},                                      // no final line end
    };
    // A fresh bundle per case lets each source define the same id, "key", without a duplicate
    // error.
    for (const Case& c : cases) {
        Fixture f(c.source);
        EXPECT_EQ(f.text("key"), c.text) << c.source;
    }
}

TEST(FluentBlockText, LinesStartingWithSpecialCharactersEndThePattern) {
    // The ".title" line is indented like a continuation, yet it must become an attribute and leave
    // the value as "value". In "other" the variant lines begin with "[" and "*", and the closing
    // brace in column one still belongs to the open placeable rather than ending the entry.
    Fixture f("key = value\n    .title = Attribute\nother = { $n ->\n    [one] One\n   *[other] Many\n}\n");
    const Message* key = f.bundle.get_message("key");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->attributes.size(), 1u);
    EXPECT_EQ(key->attributes[0].id, "title");
    EXPECT_EQ(f.text("key"), "value");
    EXPECT_EQ(f.text("other", FluentArgs{{"n", 1}}), "One");

    // A selection that opens on the first line, closes on its own line and is followed by more text.
    Fixture g("key = { $n ->\n        [one] One\n       *[other] Many\n    }\n    Scope: { $s }\nnext = x\n");
    // With n = 2 no variant but the default fits, giving "Many". The selection has more text after
    // it, so it is isolated as a whole. The four spaces before "Scope" are common indentation and
    // vanish, while the line break stays.
    EXPECT_EQ(g.text("key", FluentArgs{{"n", 2}, {"s", "B1"}}), isolated("Many") + "\nScope: " + isolated("B1"));
}

TEST(FluentLiterals, StringEscapesAndNumberLiteralsResolve) {
    Fixture f(
        "escapes = { \"\\u0041\\\\\\\"\\U01F600\" }\n"
        "braces = { \"{\" }text{ \"}\" }\n"
        "invalid = { \"\\UD800AA\\U110000\" }\n"
        "numbers = { 5 } { -1.50 } { 0.0 }\n");
    EXPECT_EQ(f.text("escapes"), "A\\\"\U0001F600");
    EXPECT_EQ(f.text("braces"), "{text}");
    // The six digits after \U are read as one number, so D800AA is a value above 10FFFF, not the
    // surrogate D800 followed by "AA". 110000 is above that limit as well. Each escape becomes one
    // U+FFFD and no stray letters remain.
    EXPECT_EQ(f.text("invalid"), "\uFFFD\uFFFD");
    // Number literals keep the fraction digits they were written with; they are isolated.
    EXPECT_EQ(f.text("numbers"), isolated("5") + " " + isolated("-1.50") + " " + isolated("0.0"));
}

TEST(FluentParser, CommentsOfAllLevelsAreSkipped) {
    // Adjacent lines of the same level join into one comment, so the two "###" lines count once.
    // "# Attached" touches the message below it and belongs to that message; "# Standalone" is cut
    // off from "other" by a blank line and stays an entry of its own.
    ParseResult parsed = parse(
        "### Resource\n### more\n\n## Group\n# Attached\nkey = v\n#\n# Standalone\n\nother = w\n");
    EXPECT_TRUE(parsed.errors.empty()) << describe(parsed.errors);
    int messages = 0;
    int comments = 0;
    for (const Entry& entry : parsed.resource.body) {
        if (const auto* message = std::get_if<Message>(&entry)) {
            ++messages;
            if (message->id == "key") {
                ASSERT_TRUE(message->comment.has_value());
                EXPECT_EQ(message->comment->content, "Attached");
            } else {
                EXPECT_FALSE(message->comment.has_value());
            }
        }
        // The attached comment is stored inside its message and does not appear in the body, so it
        // is not counted here.
        if (std::holds_alternative<Comment>(entry)) ++comments;
    }
    EXPECT_EQ(messages, 2);
    EXPECT_EQ(comments, 3);  // resource, group, and the standalone one
}

TEST(FluentParser, ErrorsAreCollectedWithLinesAndParsingGoesOn) {
    // Each bad entry is followed by a good one, which shows where reading resumes. The indented
    // line after "bad2" cannot start an entry, so it joins that junk instead of raising an error
    // of its own: three errors for four odd lines.
    const std::string source =
        "good1 = a\n"
        "bad1 = { $x\n"
        "good2 = b\n"
        "bad2 = }\n"
        "  indented = junk\n"
        "good3 = c\n"
        "#no space\n"
        "good4 = d\n";
    ParseResult parsed = parse(source);
    // Must stop the test on a wrong count, since the lines below index the errors directly.
    ASSERT_EQ(parsed.errors.size(), 3u) << describe(parsed.errors);
    EXPECT_EQ(parsed.errors[0].line, 3u);  // the placeable runs on and meets "good2 = b"
    EXPECT_EQ(parsed.errors[0].message, "Expected token: \"}\"");
    EXPECT_EQ(parsed.errors[1].line, 4u);
    EXPECT_EQ(parsed.errors[1].code, "E0027");
    EXPECT_EQ(parsed.errors[2].line, 7u);
    EXPECT_EQ(parsed.errors[2].message, "Expected token: \" \"");
    std::vector<std::string> ids;
    std::vector<std::string> junk;
    for (const Entry& entry : parsed.resource.body) {
        if (const auto* message = std::get_if<Message>(&entry)) ids.push_back(message->id);
        if (const auto* j = std::get_if<Junk>(&entry)) junk.push_back(j->content);
    }
    EXPECT_THAT(ids, testing::ElementsAre("good1", "good2", "good3", "good4"));
    EXPECT_THAT(junk, testing::ElementsAre("bad1 = { $x\n", "bad2 = }\n  indented = junk\n", "#no space\n"));
    EXPECT_EQ(describe({parsed.errors[1]}), "[line 4: E0027 Unbalanced closing brace in TextElement.]");

    // An error found inside the next entry's line: that entry is read again from its start.
    parsed = parse("bad = { FN(\ngood = b\nnext = c\n");
    ASSERT_EQ(parsed.errors.size(), 1u) << describe(parsed.errors);
    EXPECT_EQ(parsed.errors[0].line, 2u);
    // Both vectors still hold the first source's results and would otherwise be appended to.
    ids.clear();
    junk.clear();
    for (const Entry& entry : parsed.resource.body) {
        if (const auto* message = std::get_if<Message>(&entry)) ids.push_back(message->id);
        if (const auto* j = std::get_if<Junk>(&entry)) junk.push_back(j->content);
    }
    EXPECT_THAT(ids, testing::ElementsAre("good", "next"));
    EXPECT_THAT(junk, testing::ElementsAre("bad = { FN(\n"));
}

TEST(FluentParser, ReportsEachKindOfSyntaxError) {
    struct Case {
        const char* source;
        const char* code;
        std::size_t line = 1;
    };
    const Case cases[] = {
        {"key\n", "E0003"},                                          // no "="
        {"key =\n", "E0005"},                                        // no value, no attributes
        {"-term =\n", "E0006"},
        {"1key = x\n", "E0004"},
        {"key = { lower($x) }\n", "E0008"},                          // callees are upper case
        {"key = { FN(a.b: 1) }\n", "E0009"},
        {"key = { $n ->\n    [one] x\n}\n", "E0010", 3},                // no default variant
        {"key = { $n ->\n}\n", "E0011", 2},
        {"key = { $n ->\n   *[one] x\n   *[other] y\n}\n", "E0015", 3},
        {"key = { msg ->\n   *[other] y\n}\n", "E0016"},
        {"key = { -term ->\n   *[other] y\n}\n", "E0017"},
        {"key = { -term.attr }\n", "E0019"},
        {"key = { \"open\n", "E0020"},
        {"key = { FN(a: 1, 2) }\n", "E0021"},
        {"key = { FN(a: 1, a: 2) }\n", "E0022"},
        {"key = { \"\\q\" }\n", "E0025"},
        {"key = { \"\\u12\" }\n", "E0026"},
        {"key = a } b\n", "E0027"},
        {"key = { }\n", "E0028"},
        {"key = { { $x } ->\n   *[other] y\n}\n", "E0029"},
        {"key = { FN(a: $x) }\n", "E0014"},
        {"key = { $n ->\n   *[] y\n}\n", "E0004", 2},
    };
    for (const Case& c : cases) {
        ParseResult parsed = parse(c.source);
        // Exactly one error is part of the check: recovery must not report the rest of a broken
        // entry a second time. It also guards the index below.
        ASSERT_EQ(parsed.errors.size(), 1u) << c.source << describe(parsed.errors);
        EXPECT_EQ(parsed.errors[0].code, c.code) << c.source << describe(parsed.errors);
        EXPECT_EQ(parsed.errors[0].line, c.line) << c.source;
    }
}

TEST(FluentParser, NestingIsCappedWithAParseError) {
    // Writes one pair of braces per level: two levels give "m = { { $x } }".
    auto nested_placeables = [](std::size_t levels) {
        std::string source = "m = ";
        for (std::size_t k = 0; k < levels; ++k) source += "{ ";
        source += "$x";
        for (std::size_t k = 0; k < levels; ++k) source += " }";
        return source + "\n";
    };
    // The outer placeable is itself a level, so the loops start at 1 and add one call fewer than
    // levels: three levels give "m = { F(F($x)) }". This keeps both builders on the same scale.
    auto nested_calls = [](std::size_t levels) {
        std::string source = "m = { ";
        for (std::size_t k = 1; k < levels; ++k) source += "F(";
        source += "$x";
        for (std::size_t k = 1; k < levels; ++k) source += ")";
        return source + " }\n";
    };
    // At the cap the entry reads; one level more is an error, however the levels are made.
    EXPECT_TRUE(parse(nested_placeables(kMaxNesting)).errors.empty());
    EXPECT_TRUE(parse(nested_calls(kMaxNesting)).errors.empty());
    // With 5500 braces and none closed, the nesting error must come at the cap, before the parser
    // could complain about a missing brace or recurse further.
    const std::string unclosed = "m = " + std::string(5500, '{') + "\n";
    for (const std::string& source : {nested_placeables(kMaxNesting + 1), nested_calls(kMaxNesting + 1), unclosed}) {
        ParseResult parsed = parse(source + "next = ok\n");
        ASSERT_EQ(parsed.errors.size(), 1u) << describe(parsed.errors);
        EXPECT_EQ(parsed.errors[0].code, kNestingErrorCode);
        EXPECT_EQ(parsed.errors[0].message, "Placeables and calls are nested deeper than 127 levels");
        EXPECT_EQ(parsed.errors[0].line, 1u);
        // The whole over-deep entry becomes one piece of junk, so the body holds that and "next"
        // and nothing else.
        ASSERT_EQ(parsed.resource.body.size(), 2u);  // the junk, then the next entry
        EXPECT_TRUE(std::holds_alternative<Junk>(parsed.resource.body[0]));
        EXPECT_TRUE(std::holds_alternative<Message>(parsed.resource.body[1]));
    }
    // A variant's pattern is one level further in.
    const std::string select = "m = { $n ->\n   *[other] " + nested_placeables(kMaxNesting).substr(4) + "}\n";
    ParseResult parsed = parse(select);
    ASSERT_EQ(parsed.errors.size(), 1u);
    EXPECT_EQ(parsed.errors[0].code, kNestingErrorCode);
    EXPECT_EQ(parsed.errors[0].line, 2u);

    // What parses at the cap must also resolve. The nest is deeper than one hundred levels, yet
    // text() expects no error, so braces nested directly in each other do not use up the placeable
    // limit tested further below. A lone placeable is not isolated, hence the bare "deep".
    Fixture f(nested_placeables(kMaxNesting));
    EXPECT_EQ(f.text("m", FluentArgs{{"x", "deep"}}), "deep");
}

TEST(FluentParser, ErrorLinesAcrossManyBadLines) {
    // Every other line is bad; the errors name their lines in order, also when the last
    // line has no line end and when lines end in CRLF.
    std::string source;
    std::vector<std::size_t> bad_lines;
    for (std::size_t line = 1; line <= 2000; ++line) {
        if (line % 2 == 0) {
            // Even lines lack the "=" and fail. Those divisible by 4 end in CRLF and the others in
            // LF, so a line counter that took CRLF for two breaks, or for none, would drift.
            source += "bad" + std::to_string(line) + (line % 4 == 0 ? " oops\r\n" : " oops\n");
            bad_lines.push_back(line);
        } else {
            source += "good" + std::to_string(line) + " = x\n";
        }
    }
    source += "last";
    bad_lines.push_back(2001);
    ParseResult parsed = parse(source);
    std::vector<std::size_t> lines;
    for (const ParserError& error : parsed.errors) lines.push_back(error.line);
    EXPECT_EQ(lines, bad_lines);
}

TEST(FluentIsolation, WrapsVariablePlaceablesOnlyAmongOtherElements) {
    // Isolation depends on the kind of placeable and on its neighbours. In "ref" the inner $x
    // stands alone in its own message, and references and string literals add no marks, so the
    // result is plain. In "nested" two pairs of braces around one variable still give a single
    // pair of marks.
    Fixture f(
        "alone = { $x }\n"
        "text = Hello { $x }!\n"
        "ref = { alone } and { -term } and { \"lit\" }\n"
        "nested = a { { $x } }\n"
        "select = a { $n ->\n   *[other] b { $x }\n}\n"
        "-term = T\n");
    const FluentArgs args{{"x", "X"}, {"n", 1}};
    EXPECT_EQ(f.text("alone", args), "X");
    EXPECT_EQ(f.text("text", args), "Hello " + isolated("X") + "!");
    EXPECT_EQ(f.text("ref", args), "X and T and lit");
    EXPECT_EQ(f.text("nested", args), "a " + isolated("X"));
    // Two pairs nest here: the selection sits beside "a " and is wrapped as a whole, and $x sits
    // beside "b " within the variant and is wrapped again.
    EXPECT_EQ(f.text("select", args), "a " + isolated("b " + isolated("X")));

    Fixture plain("text = Hello { $x }!\n", "en-GB", false);
    EXPECT_EQ(plain.text("text", args), "Hello X!");
}

TEST(FluentSelect, ExactNumericKeysComeFirstThenPluralCategories) {
    // English has just the categories one and other. Zero and two are both "other", so without the
    // numeric keys [0] and [2] they would end in the default. 1.5 also falls to the default, as a
    // number with a visible fraction is not "one".
    Fixture f(
        "count = { $n ->\n"
        "    [0] none\n"
        "    [one] one\n"
        "    [2] exactly two\n"
        "   *[other] many\n"
        "}\n"
        "kind = { $k ->\n"
        "    [wall] on a wall\n"
        "   *[other] elsewhere\n"
        "}\n");
    EXPECT_EQ(f.text("count", FluentArgs{{"n", 0}}), "none");
    EXPECT_EQ(f.text("count", FluentArgs{{"n", 1}}), "one");
    EXPECT_EQ(f.text("count", FluentArgs{{"n", 2}}), "exactly two");
    EXPECT_EQ(f.text("count", FluentArgs{{"n", 3}}), "many");
    EXPECT_EQ(f.text("count", FluentArgs{{"n", 1.5}}), "many");
    EXPECT_EQ(f.text("count", FluentArgs{{"n", -1}}), "one");  // categories look at the absolute value
    EXPECT_EQ(f.text("count", FluentArgs{{"n", 1000001}}), "many");
    EXPECT_EQ(f.text("count", FluentArgs{{"n", "1"}}), "many");  // a text never matches a plural category
    EXPECT_EQ(f.text("kind", FluentArgs{{"k", "wall"}}), "on a wall");
    // A number is not compared with the spelling of an identifier key, and "wall" is no plural
    // category, so the default is taken.
    EXPECT_EQ(f.text("kind", FluentArgs{{"k", 1}}), "elsewhere");
}

TEST(FluentSelect, NumberLiteralsCountTheFractionDigitsTheyWereWrittenWith) {
    // English "one" needs the integer 1 with no visible fraction digits, so 1 and 1.0 select
    // differently despite equal values. The term calls check that a literal keeps its digits when
    // passed as a named argument: 1.00 arrives with two.
    Fixture f(
        "-items = { $n ->\n    [one] one\n   *[other] other\n}\n"
        "whole = { 1 ->\n    [one] one\n   *[other] other\n}\n"
        "written = { 1.0 ->\n    [one] one\n   *[other] other\n}\n"
        "term-whole = { -items(n: 1) }\n"
        "term-written = { -items(n: 1.00) }\n");
    EXPECT_EQ(f.text("whole"), "one");
    EXPECT_EQ(f.text("written"), "other");  // 1.0 has a visible fraction digit
    EXPECT_EQ(f.text("term-whole"), "one");
    EXPECT_EQ(f.text("term-written"), "other");
}

TEST(FluentSelect, NumericKeysMatchNumbersOfTheSameValue) {
    // Keys are compared by value, not spelling: 1 meets [1.0] and -2.5 meets [-2.50]. The literal
    // 3.00 meets [3] as well, although its written digits would still count for a plural category.
    Fixture f(
        "n = { $n ->\n"
        "    [0.5] half\n"
        "    [1.0] one point zero\n"
        "    [-2.50] minus two and a half\n"
        "    [3] three\n"
        "   *[other] other\n"
        "}\n"
        "literal = { 3.00 ->\n    [3] three\n   *[other] other\n}\n");
    struct Case {
        double n;
        const char* text;
    };
    const Case cases[] = {
        {0.5, "half"}, {1, "one point zero"}, {-2.5, "minus two and a half"}, {3, "three"},
        {0.25, "other"}, {2, "other"},
    };
    for (const Case& c : cases) EXPECT_EQ(f.text("n", FluentArgs{{"n", c.n}}), c.text) << c.n;
    EXPECT_EQ(f.text("literal"), "three");
}

TEST(FluentSelect, PluralCategoriesFollowTheBundlesLocale) {
    // One source is used for both languages, so any difference in the results comes from the
    // locale alone. In Polish, endings 2 to 4 except 12 to 14 are "few", so 3 and 22 are; 5 and
    // 300 are "many", and fractions are "other". English never yields "few", so 3 goes to the
    // default.
    const char* source = "files = { $n ->\n    [one] one\n    [few] few\n    [many] many\n   *[other] other\n}\n";
    Fixture polish(source, "pl");
    EXPECT_EQ(polish.text("files", FluentArgs{{"n", 1}}), "one");
    EXPECT_EQ(polish.text("files", FluentArgs{{"n", 3}}), "few");
    EXPECT_EQ(polish.text("files", FluentArgs{{"n", 5}}), "many");
    EXPECT_EQ(polish.text("files", FluentArgs{{"n", 22}}), "few");
    EXPECT_EQ(polish.text("files", FluentArgs{{"n", 300}}), "many");
    EXPECT_EQ(polish.text("files", FluentArgs{{"n", 1.5}}), "other");
    Fixture english(source, "en-GB");
    EXPECT_EQ(english.text("files", FluentArgs{{"n", 3}}), "other");
}

TEST(FluentResolver, NumberArgumentsWithoutAFunctionShowTheirPlainShortestDigits) {
    // A bare variable is written without grouping, locale separators or exponent, using the fewest
    // digits that read back as the same double. So 0.1 + 0.2 shows its binary residue, 1e21 is
    // written out in full, and negative zero keeps its sign.
    Fixture f("n = { $n }\n");
    EXPECT_EQ(f.text("n", FluentArgs{{"n", 1234.5}}), "1234.5");
    EXPECT_EQ(f.text("n", FluentArgs{{"n", 0.1 + 0.2}}), "0.30000000000000004");
    EXPECT_EQ(f.text("n", FluentArgs{{"n", 1e21}}), "1000000000000000000000");
    EXPECT_EQ(f.text("n", FluentArgs{{"n", -0.0}}), "-0");
    EXPECT_EQ(f.text("n", FluentArgs{{"n", 3}}), "3");
}

TEST(FluentResolver, StopsAfterOneHundredPlaceables) {
    std::string hundred = "hundred =";
    std::string more = "more =";
    for (int k = 0; k < 100; ++k) hundred += " { $x }";
    for (int k = 0; k < 101; ++k) more += " { $x }";
    // "hundred =" is 9 characters and " { $x }" is 7, so the substr skips the head and takes 350
    // characters, which are 50 placeables. Changing either literal's length means changing these
    // numbers.
    Fixture f(hundred + "\n" + more + "\n" + "twice = { half } { half }\nhalf =" + std::string(hundred).substr(9, 7 * 50) +
              "\n");
    const FluentArgs args{{"x", "x"}};
    EXPECT_TRUE(f.errors("hundred", &args).empty());
    // The limit itself passes and the next placeable fails. One error is expected, since
    // formatting ends there.
    EXPECT_THAT(f.errors("more", &args), testing::ElementsAre("Too many placeables"));
    // The count runs across referenced messages: 2 + 2 × 50 placeables.
    EXPECT_THAT(f.errors("twice", &args), testing::ElementsAre("Too many placeables"));
}

// Lines that each refer twice to the next: written out, m0 would hold 2^29 copies of the
// last line. The call stops at the placeable cap with a short text and one error.
TEST(FluentResolver, ReferencesThatMultiplyStopAtThePlaceableCap) {
    std::string messages;
    // Terms cannot be fetched with get_message, so the message "t" is the way into their chain.
    // The argument n is handed on at each step because a term sees nothing but what its own call
    // passes.
    std::string terms = "t = { -t0(n: 1) }\n";
    for (int k = 0; k < 29; ++k) {
        // Doubled braces are fmt's escape for a single one, so k = 0 writes "m0 = { m1 }{ m1 }".
        // The last round, k = 28, refers to m29, which is defined after the loop.
        messages += fmt::format("m{} = {{ m{} }}{{ m{} }}\n", k, k + 1, k + 1);
        terms += fmt::format("-t{} = {{ -t{}(n: 1) }}{{ -t{}(n: 1) }}\n", k, k + 1, k + 1);
    }
    Fixture f(messages + "m29 = end { $x }\n" + terms + "-t29 = [{ $n }]\n");
    const FluentArgs args{{"x", "x"}};
    for (const std::string_view id : {"m0", "t"}) {
        std::vector<std::string> errors;
        const std::string text = f.bundle.format_pattern(*f.bundle.get_message(id)->value, &args, errors);
        EXPECT_THAT(errors, testing::ElementsAre("Too many placeables")) << id;
        // A loose bound: it shows the output stayed short without fixing where exactly the text
        // was cut.
        EXPECT_LT(text.size(), 2000u) << id;
    }
}

// A reference may give at most 2500 characters; argument texts are not limited.
TEST(FluentResolver, AReferenceThatGivesTooLongATextStopsTheCall) {
    const std::string fits(2500, 'a');
    // The letter takes two bytes in UTF-8, so this is 5000 bytes but 2500 characters. That it fits
    // proves the limit counts characters.
    const std::string two_byte_fits = [] {
        std::string text;
        for (int k = 0; k < 2500; ++k) text += "\u00e9";
        return text;
    }();
    Fixture f("fits = " + fits + "\n" + "accented = " + two_byte_fits + "\n" + "long = " + fits + "b\n" +
              "-longer = " + fits + "b\n" + "use-fits = <{ fits }>\n" + "use-accented = <{ accented }>\n" +
              "use-long = <{ long }> { $x }\n" + "use-term = <{ -longer }>\n" + "arg = <{ $x }>\n");
    EXPECT_EQ(f.text("use-fits"), "<" + fits + ">");
    EXPECT_EQ(f.text("use-accented"), "<" + two_byte_fits + ">");
    const FluentArgs long_argument{{"x", std::string(10000, 'x')}};
    EXPECT_EQ(f.text("arg", long_argument), "<" + isolated(std::string(10000, 'x')) + ">");

    std::vector<std::string> errors;
    // The text ends at the fallback: neither the closing ">" nor the later { $x } is written,
    // because going over the limit ends the whole call rather than only this placeable.
    EXPECT_EQ(f.bundle.format_pattern(*f.bundle.get_message("use-long")->value, &long_argument, errors), "<{long}");
    EXPECT_THAT(errors, testing::ElementsAre("Too many characters in placeable: long"));
    // format_pattern appends to the vector, so the earlier error would otherwise be found again
    // below.
    errors.clear();
    EXPECT_EQ(f.bundle.format_pattern(*f.bundle.get_message("use-term")->value, nullptr, errors), "<{-longer}");
    EXPECT_THAT(errors, testing::ElementsAre("Too many characters in placeable: -longer"));
}

TEST(FluentResolver, ReportsMissingVariablesReferencesAndCycles) {
    // Each message has one fault, so one error is expected from each. In the cycle, cycle1 leads
    // to cycle2 and back, and the second visit to cycle1 is what gets reported. "onlyattr" exists
    // but has no value, which is a different error from an unknown message.
    Fixture f(
        "var = a { $missing }\n"
        "msg = a { nope }\n"
        "attr = a { var.nope }\n"
        "term = a { -nope }\n"
        "fn = a { NOPE() }\n"
        "cycle1 = a { cycle2 }\n"
        "cycle2 = b { cycle1 }\n"
        "onlyattr =\n    .a = x\n"
        "novalue = a { onlyattr }\n");
    EXPECT_THAT(f.errors("var"), testing::ElementsAre("Unknown variable: $missing"));
    EXPECT_THAT(f.errors("msg"), testing::ElementsAre("Unknown message: nope"));
    EXPECT_THAT(f.errors("attr"), testing::ElementsAre("Unknown attribute: var.nope"));
    EXPECT_THAT(f.errors("term"), testing::ElementsAre("Unknown term: -nope"));
    EXPECT_THAT(f.errors("fn"), testing::ElementsAre("Unknown function: NOPE()"));
    EXPECT_THAT(f.errors("cycle1"), testing::ElementsAre("Cyclical dependency detected"));
    EXPECT_THAT(f.errors("novalue"), testing::ElementsAre("No value: onlyattr"));
    std::vector<std::string> errors;
    // An error does not empty the result: the placeable shows its own source form, and that
    // fallback is isolated like a variable's value.
    EXPECT_EQ(f.bundle.format_pattern(*f.bundle.get_message("var")->value, nullptr, errors),
              "a " + isolated("{$missing}"));
}

TEST(FluentResolver, TermsSeeOnlyTheirCallArguments) {
    // Called without arguments, -brand has no $case, so the default variant is chosen quietly.
    // text() expects no errors, which pins that a variable missing inside a term is tolerated,
    // unlike one missing in a message.
    Fixture f(
        "-brand = { $case ->\n    [genitive] Orvanta's\n   *[nominative] Orvanta\n}\n"
        "-shows = [{ $x }]\n"
        "possessive = { -brand(case: \"genitive\") } planner\n"
        "plain = { -brand } planner\n"
        "outside = { -shows }\n");
    EXPECT_EQ(f.text("possessive"), "Orvanta's planner");
    EXPECT_EQ(f.text("plain"), "Orvanta planner");
    // The message's own arguments do not reach the term; no error either.
    EXPECT_EQ(f.text("outside", FluentArgs{{"x", "X"}}), std::string("[").append(isolated("{$x}")).append("]"));
}

TEST(FluentBundle, FunctionsAndDuplicateIdentifiers) {
    // Fixture cannot be used because duplicates are wanted. The first "a" stays; the term "-a" is
    // refused too, so messages and terms share one set of names.
    ParseResult parsed = parse("a = one\na = two\n-a = term\nFN = message\nuse = { FN2($n, opt: \"v\") }\n");
    auto resource = std::make_shared<const Resource>(std::move(parsed.resource));
    Bundle bundle("en-GB");
    EXPECT_THAT(bundle.add_resource(resource),
                testing::ElementsAre("Attempt to override an existing message: \"a\".",
                                     "Attempt to override an existing term: \"a\"."));
    // Functions share those names as well: the message FN blocks a function FN. The error names
    // the kind being added, not the kind already there.
    const auto status = bundle.add_function("FN", [](auto, auto) { return Value::error(); });
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().message, "Attempt to override an existing function: \"FN\".");
    // Reports what it received, so a single string checks the argument counts, names and values.
    // It reads the first positional and the first named argument unchecked, so a call must pass at
    // least one of each, as "use" does.
    ASSERT_TRUE(bundle.add_function("FN2", [](std::span<const Value> positional, std::span<const NamedValue> named) {
        return Value::text(std::to_string(positional.size()) + "/" + std::string(named[0].name) + "=" +
                           std::string(named[0].value.as_text()) + "/" + std::to_string(positional[0].as_number()));
    }));
    EXPECT_EQ(bundle.get_message("a")->value->elements.size(), 1u);
    std::vector<std::string> errors;
    const FluentArgs args{{"n", 2}};
    // The number reads 2.000000 because std::to_string prints a double with six decimals. There
    // are no isolation marks, as the call is the only element of its pattern.
    EXPECT_EQ(bundle.format_pattern(*bundle.get_message("use")->value, &args, errors), "1/opt=v/2.000000");
    EXPECT_TRUE(errors.empty());
}

}  // namespace

}  // namespace fluent_test
