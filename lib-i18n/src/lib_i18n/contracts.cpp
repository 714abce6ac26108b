/*
 * Works out which arguments the messages of a parsed catalogue need, and checks a caller's
 * arguments against the result. arguments() first registers the message and term patterns by name,
 * then resolves the message names one after another. Resolver walks the placeables of a pattern,
 * and a reference leads back into resolve(), so the recursion follows the references of the
 * catalogue. in_progress and depths mirror that recursion, while derived keeps finished contracts
 * for later references. The first error ends the whole derivation, with no partial map.
 */
#include "lib_i18n/contracts.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib_i18n/fluent/ast.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_i18n::contracts {

namespace {

constexpr std::string_view kFormatNumber = "FORMAT_NUMBER";

}  // namespace

void Contract::extend(const Contract& other) {
    required.insert(other.required.begin(), other.required.end());
    numeric.insert(other.numeric.begin(), other.numeric.end());
}

// Only names in required are visited, so a name in numeric has an effect only if it is in required
// as well. With null arguments the first required name is reported as missing; a contract without
// required names passes.
lib_utils::Status Contract::check(const FluentArgs* arguments) const {
    for (const std::string& name : required) {
        const FluentValue* value = arguments != nullptr ? arguments->get(name) : nullptr;
        if (value == nullptr) return lib_utils::fail("Missing argument: {}", name);
        if (numeric.contains(name) && (!value->is_number() || !std::isfinite(value->number()))) {
            return lib_utils::fail("Expected a finite numeric argument: {}", name);
        }
    }
    return lib_utils::ok();
}

lib_utils::Result<ContractMap> arguments(const fluent::Resource& resource) {
    Resolver resolver;
    // Terms get a pattern below but no entry in this list: they are worked through only when a
    // reference from a message reaches them.
    std::vector<std::string> names;
    for (const fluent::Entry& entry : resource.body) {
        if (const auto* message = std::get_if<fluent::Message>(&entry)) {
            if (message->value) {
                // The map holds pointers into resource, so its entries must not move or change
                // until resolving is done.
                resolver.patterns[message->id] = &*message->value;
                names.push_back(message->id);
            }
            for (const fluent::Attribute& attribute : message->attributes) {
                std::string name = message->id + "." + attribute.id;
                resolver.patterns[name] = &attribute.value;
                names.push_back(std::move(name));
            }
        } else if (const auto* term = std::get_if<fluent::Term>(&entry)) {
            const std::string id = "-" + term->id;
            resolver.patterns[id] = &term->value;
            for (const fluent::Attribute& attribute : term->attributes) {
                resolver.patterns[id + "." + attribute.id] = &attribute.value;
            }
        }
    }
    ContractMap contracts;
    // Resolving starts only once the patterns are all registered, so a message may refer to one
    // that stands later in the catalogue.
    for (const std::string& name : names) {
        auto contract = resolver.resolve(name);
        if (!contract) return std::unexpected(contract.error());
        contracts[name] = std::move(*contract);
    }
    return contracts;
}

// On failure the name stays in in_progress and its level stays in depths, so a Resolver must not
// be used again after an error. arguments() returns at once in that case and drops it.
lib_utils::Result<Contract> Resolver::resolve(const std::string& name) {
    // The depth of the chain below this name, for the name that refers to it.
    const auto reached = [this](std::size_t depth) {
        if (!depths.empty()) depths.back() = std::max(depths.back(), depth + 1);
    };
    // A name already derived needs no second pass unless its chain, hung below the
    // names under way, would go too deep.
    if (const auto it = derived.find(name);
        it != derived.end() && in_progress.size() + it->second.depth < kMaxReferenceDepth) {
        reached(it->second.depth);
        return it->second.contract;
    }
    // The size is tested first, so a name beyond the limit is not inserted. A failed insert means
    // the name is already under way: if a refers to b and b to a, the second visit to a ends here.
    if (in_progress.size() >= kMaxReferenceDepth || !in_progress.insert(name).second) {
        return lib_utils::fail("Circular or excessively deep message reference: {}", name);
    }
    const auto it = patterns.find(name);
    if (it == patterns.end()) return lib_utils::fail("Missing message reference: {}", name);
    Contract contract;
    depths.push_back(0);
    for (const fluent::PatternElement& element : it->second->elements) {
        if (const auto* placeable = std::get_if<fluent::Placeable>(&element)) {
            if (auto status = expression(*placeable->expression, contract); !status) {
                return std::unexpected(status.error());
            }
        }
    }
    const std::size_t depth = depths.back();
    // This level must be popped before reached() runs, because reached() writes to the last level,
    // which has to be that of the referring name. For a chain a, b, c this gives c depth 0, b
    // depth 1 and a depth 2.
    depths.pop_back();
    in_progress.erase(name);
    reached(depth);
    derived.insert_or_assign(name, Derived{contract, depth});
    return contract;
}

lib_utils::Status Resolver::expression(const fluent::Expression& expression, Contract& contract) {
    if (const auto* inline_node = std::get_if<fluent::InlineExpression>(&expression.node)) {
        return inline_expression(*inline_node, contract);
    }
    const auto& select = std::get<fluent::SelectExpression>(expression.node);
    if (auto status = inline_expression(select.selector, contract); !status) return status;
    // Which variant is shown depends on the selector at run time, so the needs of all variants are
    // collected, even those that a given call will not show.
    for (const fluent::Variant& variant : select.variants) {
        for (const fluent::PatternElement& element : variant.value.elements) {
            if (const auto* placeable = std::get_if<fluent::Placeable>(&element)) {
                if (auto status = this->expression(*placeable->expression, contract); !status) return status;
            }
        }
    }
    return lib_utils::ok();
}

lib_utils::Status Resolver::inline_expression(const fluent::InlineExpression& expression, Contract& contract) {
    return std::visit(
        lib_utils::overloaded{
            [](const fluent::StringLiteral&) { return lib_utils::ok(); },
            [](const fluent::NumberLiteral&) { return lib_utils::ok(); },
            [&](const fluent::VariableReference& reference) {
                contract.required.insert(reference.id);
                return lib_utils::ok();
            },
            [&](const fluent::Placeable& placeable) { return this->expression(*placeable.expression, contract); },
            [&](const fluent::MessageReference& reference) -> lib_utils::Status {
                // The name must have the form under which arguments() registered the pattern, such
                // as "login.title" for the attribute title of login.
                const std::string name = reference.attribute ? reference.id + "." + *reference.attribute : reference.id;
                auto referenced = resolve(name);
                if (!referenced) return std::unexpected(referenced.error());
                contract.extend(*referenced);
                return lib_utils::ok();
            },
            [&](const fluent::TermReference& reference) -> lib_utils::Status {
                std::string name = "-" + reference.id;
                if (reference.attribute) name += "." + *reference.attribute;
                auto term = resolve(name);
                if (!term) return std::unexpected(term.error());
                if (reference.arguments) {
                    for (const fluent::InlineExpression& argument : reference.arguments->positional) {
                        if (auto status = inline_expression(argument, contract); !status) return status;
                    }
                    for (const fluent::NamedArgument& argument : reference.arguments->named) {
                        // term is a copy of the kept contract, so removing names here does not
                        // affect other references to the same term. If the term needs count and
                        // name, a call with count: 3 leaves only name to be merged into the
                        // caller's contract.
                        term->required.erase(argument.name);
                        if (term->numeric.erase(argument.name) > 0 && !finite_number_literal(argument.value)) {
                            return lib_utils::fail("Expected a numeric term argument: {}", argument.name);
                        }
                        if (auto status = inline_expression(argument.value, contract); !status) return status;
                    }
                }
                contract.extend(*term);
                return lib_utils::ok();
            },
            [&](const fluent::FunctionReference& reference) -> lib_utils::Status {
                const auto& arguments = reference.arguments;
                // The size test also guards the front() call below, which needs a non-empty list.
                if (reference.id != kFormatNumber || arguments.positional.size() != 1 || !arguments.named.empty()) {
                    return lib_utils::fail("Unsupported message function or arguments: {}", reference.id);
                }
                const fluent::InlineExpression& argument = arguments.positional.front();
                if (const auto* variable = std::get_if<fluent::VariableReference>(&argument.node)) {
                    // Both sets get the name, because check() finds numeric names only while it
                    // goes through required.
                    contract.numeric.insert(variable->id);
                    contract.required.insert(variable->id);
                    return lib_utils::ok();
                }
                if (finite_number_literal(argument)) return lib_utils::ok();
                return lib_utils::fail("FORMAT_NUMBER requires a numeric literal or argument");
            },
        },
        expression.node);
}

// A quoted "3" is a string literal and gives false, as does a number inside a nested placeable,
// since only the outermost node is looked at.
bool finite_number_literal(const fluent::InlineExpression& expression) {
    const auto* literal = std::get_if<fluent::NumberLiteral>(&expression.node);
    return literal != nullptr && std::isfinite(literal->value);
}

}  // namespace lib_i18n::contracts
