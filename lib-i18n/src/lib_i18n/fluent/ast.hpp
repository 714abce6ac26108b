#pragma once
// The syntax tree of a parsed Fluent catalogue.
//
// A resource is a list of entries: messages, terms, comments and junk (text that
// failed to parse). Patterns are lists of text elements and placeables; a
// placeable holds an inline expression or a select expression. String literals
// keep their escape sequences already resolved; number literals keep their text,
// their value and the number of fraction digits they were written with.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lib_i18n::fluent {

struct Expression;
struct InlineExpression;
struct NamedArgument;

struct StringLiteral {
    std::string value;  // escapes resolved
};

struct NumberLiteral {
    std::string text;             // as written, e.g. "-1.50"
    double value = 0.0;           // its value (may be infinite for absurdly long literals)
    int fraction_digits = -1;     // digits after "." as written; -1 without "."
};

struct VariableReference {
    std::string id;  // without "$"
};

struct MessageReference {
    std::string id;
    std::optional<std::string> attribute;
};

struct CallArguments {
    std::vector<InlineExpression> positional;
    std::vector<NamedArgument> named;
};

struct TermReference {
    std::string id;  // without the leading "-"
    std::optional<std::string> attribute;
    std::optional<CallArguments> arguments;
};

struct FunctionReference {
    std::string id;
    CallArguments arguments;
};

// A placeable: "{" expression "}"; also the nested form inside an expression.
struct Placeable {
    std::unique_ptr<Expression> expression;
};

struct InlineExpression {
    std::variant<StringLiteral, NumberLiteral, FunctionReference, MessageReference, TermReference,
                 VariableReference, Placeable>
        node;
};

struct NamedArgument {
    std::string name;
    InlineExpression value;  // a string or number literal
};

struct TextElement {
    std::string value;
};

using PatternElement = std::variant<TextElement, Placeable>;

struct Pattern {
    std::vector<PatternElement> elements;
};

struct VariantKey {
    std::variant<std::string, NumberLiteral> key;  // identifier or number literal
};

struct Variant {
    VariantKey key;
    Pattern value;
    bool is_default = false;
};

struct SelectExpression {
    InlineExpression selector;
    std::vector<Variant> variants;
};

struct Expression {
    std::variant<InlineExpression, SelectExpression> node;
};

struct Attribute {
    std::string id;
    Pattern value;
};

struct Comment {
    enum class Level { Comment, Group, Resource };  // "#", "##", "###"
    Level level = Level::Comment;
    std::string content;
};

struct Message {
    std::string id;
    std::optional<Pattern> value;
    std::vector<Attribute> attributes;
    std::optional<Comment> comment;
};

struct Term {
    std::string id;  // without the leading "-"
    Pattern value;
    std::vector<Attribute> attributes;
    std::optional<Comment> comment;
};

struct Junk {
    std::string content;
};

using Entry = std::variant<Message, Term, Comment, Junk>;

struct Resource {
    std::vector<Entry> body;
};

}  // namespace lib_i18n::fluent
