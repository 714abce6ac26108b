#include "lib_i18n/characters.hpp"

#include <string_view>

#include "lib_i18n/fluent/ast.hpp"
#include "lib_i18n/text_utils.hpp"

namespace lib_i18n::characters {

namespace {

void add_text(std::string_view text, CharacterSet& set) {
    std::size_t offset = 0;
    while (offset < text.size()) set.insert(text_utils::next_code_point(text, offset));
}

void expression(const fluent::Expression& expression, CharacterSet& set) {
    if (const auto* inline_node = std::get_if<fluent::InlineExpression>(&expression.node)) {
        inline_expression(*inline_node, set);
        return;
    }
    const auto& select = std::get<fluent::SelectExpression>(expression.node);
    inline_expression(select.selector, set);
    for (const fluent::Variant& variant : select.variants) pattern(variant.value, set);
}

void call_arguments(const fluent::CallArguments& arguments, CharacterSet& set) {
    for (const fluent::InlineExpression& argument : arguments.positional) inline_expression(argument, set);
    for (const fluent::NamedArgument& argument : arguments.named) inline_expression(argument.value, set);
}

}  // namespace

CharacterSet collect(const fluent::Resource& resource) {
    CharacterSet set;
    for (const fluent::Entry& entry : resource.body) {
        if (const auto* message = std::get_if<fluent::Message>(&entry)) {
            if (message->value) pattern(*message->value, set);
            for (const fluent::Attribute& attribute : message->attributes) pattern(attribute.value, set);
        } else if (const auto* term = std::get_if<fluent::Term>(&entry)) {
            pattern(term->value, set);
            for (const fluent::Attribute& attribute : term->attributes) pattern(attribute.value, set);
        }
    }
    return set;
}

void pattern(const fluent::Pattern& pattern, CharacterSet& set) {
    for (const fluent::PatternElement& element : pattern.elements) {
        if (const auto* text = std::get_if<fluent::TextElement>(&element)) {
            add_text(text->value, set);
        } else {
            expression(*std::get<fluent::Placeable>(element).expression, set);
        }
    }
}

void inline_expression(const fluent::InlineExpression& node, CharacterSet& set) {
    if (const auto* literal = std::get_if<fluent::StringLiteral>(&node.node)) {
        add_text(literal->value, set);
    } else if (const auto* literal = std::get_if<fluent::NumberLiteral>(&node.node)) {
        add_text(literal->text, set);
    } else if (const auto* call = std::get_if<fluent::FunctionReference>(&node.node)) {
        call_arguments(call->arguments, set);
    } else if (const auto* term = std::get_if<fluent::TermReference>(&node.node)) {
        if (term->arguments) call_arguments(*term->arguments, set);
    } else if (const auto* placeable = std::get_if<fluent::Placeable>(&node.node)) {
        expression(*placeable->expression, set);
    }
}

}  // namespace lib_i18n::characters
