/*
 * Walks the syntax tree of a parsed catalogue and gathers the code points of its literal texts
 * into an ordered set. Patterns lead to expressions and expressions back to patterns, so nesting
 * of any depth is followed by mutual recursion, and each text found ends in a single insertion
 * step. The free functions run the same walk on a whole resource, one pattern or one inline
 * expression.
 */
#include "lib_i18n/characters.hpp"

#include <bitset>
#include <string_view>

#include "lib_i18n/fluent/ast.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_i18n::characters {

namespace {

// Adds to a set, remembering the characters of the Basic Multilingual Plane it
// has added so that the common case costs no tree search.
class Collector {
public:
    // Keeps a reference only, so the set must outlive the collector.
    explicit Collector(CharacterSet& set) : set_(set) {}

    void text(std::string_view text) {
        // `next_code_point` moves `offset` past the character it returns, which is what ends the
        // loop.
        std::size_t offset = 0;
        while (offset < text.size()) add(lib_utils::next_code_point(text, offset));
    }

    void pattern(const fluent::Pattern& pattern) {
        for (const fluent::PatternElement& element : pattern.elements) {
            if (const auto* text_element = std::get_if<fluent::TextElement>(&element)) {
                text(text_element->value);
            } else {
                expression(*std::get<fluent::Placeable>(element).expression);
            }
        }
    }

    void expression(const fluent::Expression& expression) {
        if (const auto* inline_node = std::get_if<fluent::InlineExpression>(&expression.node)) {
            inline_expression(*inline_node);
            return;
        }
        const auto& select = std::get<fluent::SelectExpression>(expression.node);
        inline_expression(select.selector);
        // Every variant is collected, not just the default, because the choice depends on
        // arguments known only at lookup.
        for (const fluent::Variant& variant : select.variants) pattern(variant.value);
    }

    void inline_expression(const fluent::InlineExpression& node) {
        if (const auto* literal = std::get_if<fluent::StringLiteral>(&node.node)) {
            text(literal->value);
        } else if (const auto* literal = std::get_if<fluent::NumberLiteral>(&node.node)) {
            text(literal->text);
        } else if (const auto* call = std::get_if<fluent::FunctionReference>(&node.node)) {
            call_arguments(call->arguments);
        } else if (const auto* term = std::get_if<fluent::TermReference>(&node.node)) {
            // Only the arguments are taken here; the term's own text is collected from its
            // definition.
            if (term->arguments) call_arguments(*term->arguments);
        } else if (const auto* placeable = std::get_if<fluent::Placeable>(&node.node)) {
            expression(*placeable->expression);
        }
        // Variables and references add nothing here.
    }

private:
    void call_arguments(const fluent::CallArguments& arguments) {
        for (const fluent::InlineExpression& argument : arguments.positional) inline_expression(argument);
        // The name of a named argument is never shown, so only its value counts.
        for (const fluent::NamedArgument& argument : arguments.named) inline_expression(argument.value);
    }

    void add(char32_t c) {
        // Code points from U+10000 up have no bit and go to the set each time, which drops repeats
        // itself. A second "A" (U+0041) stops at the bit test; a second U+1F600 costs a tree
        // search.
        if (c < seen_.size()) {
            if (seen_[c]) return;
            seen_[c] = true;
        }
        set_.insert(c);
    }

    CharacterSet& set_;
    std::bitset<0x10000> seen_;
};

}  // namespace

CharacterSet collect(const fluent::Resource& resource) {
    CharacterSet set;
    Collector collector(set);
    // Entries that are neither messages nor terms add nothing.
    for (const fluent::Entry& entry : resource.body) {
        if (const auto* message = std::get_if<fluent::Message>(&entry)) {
            // A message may consist of attributes alone, whereas a term has a value in every case.
            if (message->value) collector.pattern(*message->value);
            for (const fluent::Attribute& attribute : message->attributes) collector.pattern(attribute.value);
        } else if (const auto* term = std::get_if<fluent::Term>(&entry)) {
            collector.pattern(term->value);
            for (const fluent::Attribute& attribute : term->attributes) collector.pattern(attribute.value);
        }
    }
    return set;
}

// Adds to what `set` already holds. The collector starts with no bits set, so characters from
// earlier calls are inserted again without effect.
void pattern(const fluent::Pattern& pattern, CharacterSet& set) { Collector(set).pattern(pattern); }

void inline_expression(const fluent::InlineExpression& expression, CharacterSet& set) {
    Collector(set).inline_expression(expression);
}

}  // namespace lib_i18n::characters
