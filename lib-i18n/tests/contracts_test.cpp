/*
 * Checks how argument contracts are derived from Fluent sources and how given arguments are held
 * against them. A contract lists the names a message requires and those among them that must be
 * numeric. Most tests pass a source through derive(), which parses it and works out the contracts
 * of all its messages, and then look at the resulting map or at the error text. The chain and
 * doubling helpers generate sources that press on the depth limit and on repeated references. The
 * check test fills in a contract by hand, and the last test examines number literals straight from
 * the parser.
 */
#include "lib_i18n/contracts.hpp"

#include <limits>
#include <string>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib_i18n/fluent/parser.hpp"

namespace contracts_test {

namespace {

using lib_i18n::FluentArgs;
using lib_i18n::contracts::Contract;
using lib_i18n::contracts::ContractMap;
using testing::ElementsAre;
using testing::IsEmpty;

// The source has to parse without errors, otherwise a rejected entry could pass for a fault in the
// derivation. The check does not stop the test, so the contracts are still derived from what was
// parsed.
lib_utils::Result<ContractMap> derive(std::string_view source) {
    auto parsed = lib_i18n::fluent::parse(source);
    EXPECT_TRUE(parsed.errors.empty()) << lib_i18n::fluent::describe(parsed.errors);
    return lib_i18n::contracts::arguments(parsed.resource);
}

// Gives the error text, or "no error" if the derivation succeeds. No expected message reads like
// that, so an unexpected success shows up as a plain mismatch.
std::string derive_error(std::string_view source) {
    auto contracts = derive(source);
    return contracts ? "no error" : contracts.error().message;
}

// A chain m1 -> m2 -> ... -> m<length>, each referring to the next.
std::string chain(int length) {
    std::string source;
    // The loop stops before the last name, which has no successor and uses $x instead. chain(3)
    // gives "m1 = { m2 }", "m2 = { m3 }" and "m3 = end { $x }".
    for (int k = 1; k < length; ++k) source += fmt::format("m{} = {{ m{} }}\n", k, k + 1);
    source += fmt::format("m{} = end {{ $x }}\n", length);
    return source;
}

// The same chain declared from its end: each name refers to one derived before it.
std::string chain_from_the_end(int length) {
    std::string source = fmt::format("m{} = end {{ $x }}\n", length);
    for (int k = length - 1; k >= 1; --k) source += fmt::format("m{} = {{ m{} }}\n", k, k + 1);
    return source;
}

// Each line refers twice to the next: m0 = { m1 }{ m1 }, m1 = { m2 }{ m2 }, …; the last
// line uses $x. Written out, m0 would hold 2^(length - 1) references to the last line.
std::string doubling_messages(int length) {
    std::string source;
    for (int k = 0; k + 1 < length; ++k) source += fmt::format("m{} = {{ m{} }}{{ m{} }}\n", k, k + 1, k + 1);
    source += fmt::format("m{} = end {{ $x }}\n", length - 1);
    return source;
}

// The same with terms called with an argument; the last term formats it.
std::string doubling_terms(int length) {
    // Terms get no entry of their own in the contract map, so the message m calls the first term
    // and is where the result can be read.
    std::string source = "m = { -t0(n: 1) }\n";
    for (int k = 0; k + 1 < length; ++k) {
        source += fmt::format("-t{} = {{ -t{}(n: 1) }}{{ -t{}(n: 1) }}\n", k, k + 1, k + 1);
    }
    // Each call supplies n, so that name is settled at every level. Nothing supplies x, which has
    // to come up through all the terms to m.
    source += fmt::format("-t{} = {{ FORMAT_NUMBER($n) }} {{ $x }}\n", length - 1);
    return source;
}

TEST(Contracts, DerivationErrorsNameTheCulprit) {
    struct Case {
        std::string source;
        std::string error;
    };
    // A circle and a chain that is too deep share one message, which names the reference where the
    // derivation stopped: a when it is met again, m65 when it is one too many. The number of 400
    // nines is valid syntax but lies beyond the range of a double (about 1.8e308), so it is no
    // finite literal. The last row has its fault inside a variant, which shows that variants are
    // searched too.
    const Case cases[] = {
        {"a = { b }\nb = { a }\n", "Circular or excessively deep message reference: a"},
        {"a = { a }\n", "Circular or excessively deep message reference: a"},
        {chain(65), "Circular or excessively deep message reference: m65"},
        {"a = { nope }\n", "Missing message reference: nope"},
        {"a = { b.nope }\nb = x\n", "Missing message reference: b.nope"},
        {"a = { -nope }\n", "Missing message reference: -nope"},
        {"a = { -t.nope ->\n   *[other] x\n}\n-t = x\n", "Missing message reference: -t.nope"},
        {"a = { NUMBER($n) }\n", "Unsupported message function or arguments: NUMBER"},
        {"a = { FORMAT_NUMBER($n, minimumFractionDigits: 2) }\n",
         "Unsupported message function or arguments: FORMAT_NUMBER"},
        {"a = { FORMAT_NUMBER() }\n", "Unsupported message function or arguments: FORMAT_NUMBER"},
        {"a = { FORMAT_NUMBER($a, $b) }\n", "Unsupported message function or arguments: FORMAT_NUMBER"},
        {"a = { FORMAT_NUMBER(\"5\") }\n", "FORMAT_NUMBER requires a numeric literal or argument"},
        {"a = { FORMAT_NUMBER(other) }\nother = 5\n", "FORMAT_NUMBER requires a numeric literal or argument"},
        {"a = { FORMAT_NUMBER(" + std::string(400, '9') + ") }\n", "FORMAT_NUMBER requires a numeric literal or argument"},
        {"-t = { FORMAT_NUMBER($n) }\na = { -t(n: \"five\") }\n", "Expected a numeric term argument: n"},
        {"a = { $n ->\n   *[other] { NUMBER($n) }\n}\n", "Unsupported message function or arguments: NUMBER"},
    };
    for (const Case& c : cases) EXPECT_EQ(derive_error(c.source), c.error) << c.source;
    // 64 names are the longest chain allowed; the row with chain(65) above is the first to fail.
    EXPECT_TRUE(derive(chain(64)).has_value());
    // A name derived earlier still counts its whole chain towards the depth limit.
    EXPECT_TRUE(derive(chain_from_the_end(64)).has_value());
    EXPECT_EQ(derive_error(chain_from_the_end(65)), "Circular or excessively deep message reference: m65");
    // x is derived first and its contract kept. Then b refers to c, and c back to b while b is
    // still being worked on. The kept x in both lines must not hide that circle.
    EXPECT_EQ(derive_error("x = end { $x }\nb = { x }{ c }\nc = { x }{ b }\n"),
              "Circular or excessively deep message reference: b");
}

// Each name is worked through once, however often it is referred to: these finish.
TEST(Contracts, NamesReferredToManyTimesAreDerivedOnce) {
    auto messages = derive(doubling_messages(30));
    ASSERT_TRUE(messages.has_value()) << messages.error().message;
    EXPECT_EQ(messages->size(), 30u);
    for (const auto& [name, contract] : *messages) EXPECT_THAT(contract.required, ElementsAre("x")) << name;

    auto terms = derive(doubling_terms(30));
    ASSERT_TRUE(terms.has_value()) << terms.error().message;
    // Only x is left, since n was supplied in every call. It is gone from the numeric names as
    // well, although the last term formats it.
    EXPECT_THAT(terms->at("m").required, ElementsAre("x"));
    EXPECT_THAT(terms->at("m").numeric, IsEmpty());

    // A kept contract is a copy: what one term call supplies does not leak into another.
    auto supplied = derive(
        "-t = { FORMAT_NUMBER($n) } { $x }\n"
        "a = { -t(n: 1) } { -t(x: \"x\") }\n"
        "b = { -t }\n");
    ASSERT_TRUE(supplied.has_value()) << supplied.error().message;
    // The first call supplies n and leaves x, the second supplies x and leaves n, so together a
    // needs both. n stays numeric because the second call passes it on to FORMAT_NUMBER.
    EXPECT_THAT(supplied->at("a").required, ElementsAre("n", "x"));
    EXPECT_THAT(supplied->at("a").numeric, ElementsAre("n"));
    EXPECT_THAT(supplied->at("b").required, ElementsAre("n", "x"));
}

// Each message in this source shows one way for a variable to enter a contract or to be kept out
// of it.
TEST(Contracts, CollectVariablesThroughSelectionsReferencesAndTerms) {
    auto contracts = derive(
        "plural = { $count ->\n    [one] one\n   *[other] { FORMAT_NUMBER($count) } items\n}\n"
        "literal = { FORMAT_NUMBER(5) }\n"
        "plain = No arguments\n"
        "undo = Undo\n"
        "described = { undo } { $description }\n"
        "attrs = { $a }\n    .title = { $b } { FORMAT_NUMBER($c) }\n"
        "-term = { FORMAT_NUMBER($n) } { $x }\n"
        "supplied = { -term(n: 5) }\n"
        "unsupplied = { -term }\n"
        "partly = { -term(x: \"x\") }\n"
        "nested = { { $inner } }\n");
    ASSERT_TRUE(contracts.has_value()) << contracts.error().message;
    const ContractMap& map = *contracts;
    // The name occurs as the selector and again inside a variant but is listed once, and
    // FORMAT_NUMBER makes it numeric.
    EXPECT_THAT(map.at("plural").required, ElementsAre("count"));
    EXPECT_THAT(map.at("plural").numeric, ElementsAre("count"));
    EXPECT_EQ(map.at("literal"), Contract{});
    EXPECT_EQ(map.at("plain"), Contract{});
    // A referenced message hands on its own requirements. undo has none, so only the variable used
    // directly remains.
    EXPECT_THAT(map.at("described").required, ElementsAre("description"));
    EXPECT_THAT(map.at("described").numeric, IsEmpty());
    // An attribute has a contract of its own under "message.attribute". What .title needs is not
    // asked of someone who looks up attrs alone.
    EXPECT_THAT(map.at("attrs").required, ElementsAre("a"));
    EXPECT_THAT(map.at("attrs.title").required, ElementsAre("b", "c"));
    EXPECT_THAT(map.at("attrs.title").numeric, ElementsAre("c"));
    // An argument given in the term call is no longer needed from outside, so n leaves both lists;
    // without it, as in unsupplied, both names pass to the message.
    EXPECT_THAT(map.at("supplied").required, ElementsAre("x"));
    EXPECT_THAT(map.at("supplied").numeric, IsEmpty());
    EXPECT_THAT(map.at("unsupplied").required, ElementsAre("n", "x"));
    EXPECT_THAT(map.at("unsupplied").numeric, ElementsAre("n"));
    EXPECT_THAT(map.at("partly").required, ElementsAre("n"));
    EXPECT_THAT(map.at("nested").required, ElementsAre("inner"));
    EXPECT_FALSE(map.contains("-term"));  // terms are reached only through references
}

TEST(Contracts, CheckReportsTheFirstMissingOrNonNumericArgument) {
    Contract contract;
    // No argument list below leaves out count and supplies name, so the rows with missing
    // arguments show that the names are gone through in this order: with only zone and count
    // given, name is reported.
    contract.required = {"count", "name", "zone"};
    contract.numeric = {"count"};
    struct Case {
        FluentArgs args;
        bool give_args;
        std::string error;  // empty: accepted
    };
    const double inf = std::numeric_limits<double>::infinity();
    // A number is accepted for name, which is not numeric, and extra arguments are ignored.
    // Infinities and NaN are numbers by type but not finite, so they are refused like the text
    // "3".
    const Case cases[] = {
        {{{"count", 3}, {"name", "n"}, {"zone", "z"}}, true, ""},
        {{{"count", 3}, {"name", 7}, {"zone", "z"}, {"extra", "ignored"}}, true, ""},
        {{{"count", "3"}, {"name", "n"}, {"zone", "z"}}, true, "Expected a finite numeric argument: count"},
        {{{"count", inf}, {"name", "n"}, {"zone", "z"}}, true, "Expected a finite numeric argument: count"},
        {{{"count", -inf}, {"name", "n"}, {"zone", "z"}}, true, "Expected a finite numeric argument: count"},
        {{{"count", std::numeric_limits<double>::quiet_NaN()}, {"name", "n"}, {"zone", "z"}}, true,
         "Expected a finite numeric argument: count"},
        {{}, false, "Missing argument: count"},
        {{}, true, "Missing argument: count"},
        {{{"count", 1}}, true, "Missing argument: name"},
        {{{"zone", "z"}, {"count", 1}}, true, "Missing argument: name"},
    };
    for (const Case& c : cases) {
        // A null pointer means that no arguments were given at all. It is reported like an empty
        // list, with the first required name missing.
        const auto status = contract.check(c.give_args ? &c.args : nullptr);
        EXPECT_EQ(status ? std::string() : status.error().message, c.error);
    }
    // A message without arguments may be looked up with no list at all.
    EXPECT_TRUE(Contract{}.check(nullptr).has_value());
}

TEST(Contracts, FiniteNumberLiterals) {
    // The five placeables are two ordinary numbers, a string holding a digit, a number too large
    // for a double, and a variable. Only the first two count as finite literals.
    auto parsed = lib_i18n::fluent::parse("a = { 5 } { -0.25 } { \"5\" } { " + std::string(400, '9') + " } { $x }\n");
    const auto& pattern = *std::get<lib_i18n::fluent::Message>(parsed.resource.body.at(0)).value;
    std::vector<bool> finite;
    for (const auto& element : pattern.elements) {
        // The spaces between the placeables may appear as text elements of the pattern. get_if
        // returns null for those, so just the placeables add a result.
        if (const auto* placeable = std::get_if<lib_i18n::fluent::Placeable>(&element)) {
            finite.push_back(lib_i18n::contracts::finite_number_literal(
                std::get<lib_i18n::fluent::InlineExpression>(placeable->expression->node)));
        }
    }
    EXPECT_THAT(finite, ElementsAre(true, true, false, false, false));
}

}  // namespace

}  // namespace contracts_test
