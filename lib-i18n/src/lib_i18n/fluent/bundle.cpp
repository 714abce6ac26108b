/*
 * Renders the patterns of parsed Fluent catalogues into text. add_resource() and add_function()
 * fill one shared name table, and format_pattern() sets up a Resolver for a single call, which
 * appends to an output string as it walks the pattern and the references in it. Selectors and
 * function arguments are resolved to values instead of being written directly. Problems are added
 * to an error list and mostly leave a form such as {$name} in the text, so rendering goes on; only
 * the size limits set dirty, which ends the walk. Plural rules come from ICU when a select first
 * needs them.
 */
#include "lib_i18n/fluent/bundle.hpp"

#include <array>
#include <cmath>
#include <mutex>
#include <optional>

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>

#include "lib_i18n/isolation.hpp"
#include "lib_utils/float_text.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_i18n::fluent {

namespace {

enum class PluralCategory { Zero, One, Two, Few, Many, Other };

// Any other name gives nullopt, which matches() takes as no match for a number.
std::optional<PluralCategory> category_named(std::string_view name) {
    if (name == "zero") return PluralCategory::Zero;
    if (name == "one") return PluralCategory::One;
    if (name == "two") return PluralCategory::Two;
    if (name == "few") return PluralCategory::Few;
    if (name == "many") return PluralCategory::Many;
    if (name == "other") return PluralCategory::Other;
    return std::nullopt;
}

// A number's text as a catalogue writes a number used without a function.
std::string number_text(double value, int fraction_digits) {
    std::string text = lib_utils::plain_text(value);
    // Digits are only added, never cut: 1.5 with two digits becomes 1.50, 1 with one digit becomes
    // 1.0, and 1.25 with one digit stays as it is. The finite test keeps a dot and zeros off the
    // texts of infinity and NaN.
    if (fraction_digits > 0 && std::isfinite(value)) {
        const std::size_t dot = text.find('.');
        // This is counted before the dot is added below, so a text without a dot has 0 digits and
        // gets the full number of zeros.
        const std::size_t have = dot == std::string::npos ? 0 : text.size() - dot - 1;
        if (dot == std::string::npos) text.push_back('.');
        if (have < static_cast<std::size_t>(fraction_digits)) {
            text.append(static_cast<std::size_t>(fraction_digits) - have, '0');
        }
    }
    return text;
}

}  // namespace

// The locale's cardinal plural rules, loaded on first use (validation bundles
// never need them); categories of small whole numbers are kept ready, others are
// asked of the rules.
class Bundle::PluralRules {
public:
    explicit PluralRules(std::string locale) : locale_(std::move(locale)) {}

    // The category of a number; a number literal written with fraction digits
    // ("1.0") counts them as visible digits, so in English 1.0 is "other".
    PluralCategory category(double value, int fraction_digits) const {
        // category() is const but fills the mutable members on its first call. Concurrent first
        // calls wait here until load() has finished; after that the members are only read.
        std::call_once(loaded_, [this] { load(); });
        if (fraction_digits > 0) return ask_with_fraction_digits(value, fraction_digits);
        // The table covers the whole numbers 0 to 127. The range test must come before the cast,
        // because converting a negative, huge or NaN double to an index would be undefined; such
        // values go to the rules instead.
        if (value >= 0.0 && value < static_cast<double>(small_.size()) && value == std::floor(value)) {
            return small_[static_cast<std::size_t>(value)];
        }
        return ask(value);
    }

private:
    // The order matters: the locale is needed to build the rules, and the rules are needed to fill
    // the table. If the language tag or its rules cannot be loaded, rules_ stays empty and numbers
    // all count as Other.
    void load() const {
        UErrorCode status = U_ZERO_ERROR;
        icu_locale_ = icu::Locale::forLanguageTag(locale_, status);
        if (U_SUCCESS(status)) {
            rules_.reset(icu::PluralRules::forLocale(icu_locale_, UPLURAL_TYPE_CARDINAL, status));
            if (U_FAILURE(status)) rules_.reset();
        }
        // This runs even without rules, because the entries start out as Zero, the first
        // enumerator, and ask() replaces them with Other in that case.
        for (std::size_t k = 0; k < small_.size(); ++k) small_[k] = ask(static_cast<double>(k));
    }

    PluralCategory ask(double value) const {
        if (!rules_) return PluralCategory::Other;
        return named(rules_->select(value));
    }

    PluralCategory ask_with_fraction_digits(double value, int fraction_digits) const {
        if (!rules_) return PluralCategory::Other;
        UErrorCode status = U_ZERO_ERROR;
        // The formatted number carries its visible digits into select(), which a plain double
        // cannot do.
        const icu::number::FormattedNumber number =
            icu::number::NumberFormatter::withLocale(icu_locale_)
                .precision(icu::number::Precision::minFraction(fraction_digits))
                .formatDouble(value, status);
        const icu::UnicodeString keyword = rules_->select(number, status);
        // One check covers both calls, since ICU functions do nothing when handed a status that
        // already holds a failure. The fallback then judges the bare value, without its visible
        // digits.
        return U_SUCCESS(status) ? named(keyword) : ask(value);
    }

    // A keyword that is none of the five tested here counts as Other, so the result is defined for
    // whatever the rules return.
    static PluralCategory named(const icu::UnicodeString& keyword) {
        if (keyword == u"zero") return PluralCategory::Zero;
        if (keyword == u"one") return PluralCategory::One;
        if (keyword == u"two") return PluralCategory::Two;
        if (keyword == u"few") return PluralCategory::Few;
        if (keyword == u"many") return PluralCategory::Many;
        return PluralCategory::Other;
    }

    std::string locale_;
    mutable std::once_flag loaded_;
    mutable icu::Locale icu_locale_;
    mutable std::unique_ptr<icu::PluralRules> rules_;
    mutable std::array<PluralCategory, 128> small_{};
};

// The rules get the member locale_, because the parameter has been moved from by then. This relies
// on locale_ being declared before plural_rules_ in the class.
Bundle::Bundle(std::string locale, Options options)
    : locale_(std::move(locale)), options_(options), plural_rules_(std::make_unique<PluralRules>(locale_)) {}
// The move operations and the destructor are defined here because destroying the owned PluralRules
// needs its full definition, which stands above.
Bundle::Bundle(Bundle&&) noexcept = default;
Bundle& Bundle::operator=(Bundle&&) noexcept = default;
Bundle::~Bundle() = default;

// Messages, terms and functions share one table, and a term is entered without its leading "-", so
// a term and a message with the same id clash. The first entry stays, the later one is reported,
// and the remaining entries of the resource are still added.
std::vector<std::string> Bundle::add_resource(std::shared_ptr<const Resource> resource) {
    std::vector<std::string> errors;
    for (const Entry& entry : resource->body) {
        std::optional<std::pair<std::string_view, EntryRef>> named;
        if (const auto* message = std::get_if<Message>(&entry)) {
            named.emplace(message->id, EntryRef{EntryRef::Kind::Message, message});
        } else if (const auto* term = std::get_if<Term>(&entry)) {
            named.emplace(term->id, EntryRef{EntryRef::Kind::Term, term});
        }
        if (!named) continue;
        const auto [it, inserted] = entries_.try_emplace(std::string(named->first), named->second);
        if (!inserted) {
            const char* kind = named->second.kind == EntryRef::Kind::Message ? "message" : "term";
            errors.push_back(fmt::format("Attempt to override an existing {}: \"{}\".", kind, named->first));
        }
    }
    // The table points into the resource's body, so the bundle must keep the resource alive, even
    // when some of its entries were refused.
    resources_.push_back(std::move(resource));
    return errors;
}

lib_utils::Status Bundle::add_function(std::string name, Function function) {
    // The name may be held by a message or a term as well, and is refused in that case too.
    if (entries_.contains(name)) {
        return lib_utils::fail("Attempt to override an existing function: \"{}\".", name);
    }
    // The function is allocated on its own so that the pointer stored in the table stays valid
    // when functions_ grows. The name is copied here and moved only in the next statement.
    functions_.emplace_back(name, std::make_unique<Function>(std::move(function)));
    entries_.emplace(std::move(name), EntryRef{EntryRef::Kind::Function, functions_.back().second.get()});
    return lib_utils::ok();
}

const Message* Bundle::get_message(std::string_view id) const {
    const auto it = entries_.find(id);
    // The kind has to be tested before the cast, since the pointer alone does not tell a message
    // from a term or a function.
    if (it == entries_.end() || it->second.kind != EntryRef::Kind::Message) return nullptr;
    return static_cast<const Message*>(it->second.entry);
}

const Term* Bundle::get_term(std::string_view id) const {
    const auto it = entries_.find(id);
    if (it == entries_.end() || it->second.kind != EntryRef::Kind::Term) return nullptr;
    return static_cast<const Term*>(it->second.entry);
}

// Two errors a and b give "[a; b]", and an empty list gives "[]".
std::string Bundle::describe(const std::vector<std::string>& errors) {
    std::string out = "[";
    for (std::size_t k = 0; k < errors.size(); ++k) {
        if (k > 0) out += "; ";
        out += errors[k];
    }
    out += "]";
    return out;
}

// One resolution: the arguments, the reference chain, the placeable count.
struct Bundle::Resolver {
    const Bundle& bundle;
    const FluentArgs* args;
    std::vector<std::string>& errors;
    const std::vector<NamedValue>* local_args = nullptr;  // inside a term: only the call's arguments
    // Counts over the whole call, including placeables in referenced patterns and chosen variants,
    // and is not lowered when a pattern ends.
    int placeables = 0;
    // Once set, each write_pattern() still on the stack stops before its next element, so the walk
    // unwinds without writing more text.
    bool dirty = false;
    // The reference chain; a few levels deep at most, so kept inline.
    struct Chain {
        std::array<const Pattern*, 16> inline_items{};
        std::size_t size = 0;
        std::vector<const Pattern*> more;
        bool empty() const { return size == 0; }
        void push_back(const Pattern* pattern) {
            // The first 16 patterns go into the array, and the 17th and later ones into the
            // vector.
            if (size < inline_items.size()) {
                inline_items[size] = pattern;
            } else {
                more.push_back(pattern);
            }
            ++size;
        }
        void pop_back() {
            // The size is lowered first so that it is the index of the item to remove: from 17 it
            // drops to 16 and the vector loses its last item, from 16 it drops to 15 and only the
            // array is concerned. The chain must not be empty.
            --size;
            if (size >= inline_items.size()) more.pop_back();
        }
        bool contains(const Pattern* pattern) const {
            // Slots beyond size may still hold popped patterns, so the loop must stop at size.
            // Patterns are compared by address, so two with equal text are still different.
            for (std::size_t k = 0; k < size && k < inline_items.size(); ++k) {
                if (inline_items[k] == pattern) return true;
            }
            for (const Pattern* p : more) {
                if (p == pattern) return true;
            }
            return false;
        }
    } travelled;

    // ---- writing -----------------------------------------------------------------------

    void write_pattern(const Pattern& pattern, std::string& out) {
        const std::size_t length = pattern.elements.size();
        for (const PatternElement& element : pattern.elements) {
            if (dirty) return;
            if (const auto* text = std::get_if<TextElement>(&element)) {
                out += text->value;
                continue;
            }
            const Expression& expression = *std::get<Placeable>(element).expression;
            // The count is tested before an isolation mark is written, so leaving here cannot
            // leave an open mark behind.
            if (++placeables > kMaxPlaceables) {
                dirty = true;
                errors.emplace_back("Too many placeables");
                return;
            }
            // A pattern that consists of one placeable alone gets no marks, as there is no text
            // around it to keep apart.
            const bool isolate = bundle.options_.use_isolating && length > 1 && needs_isolation(expression);
            if (isolate) out += kFirstStrongIsolate;
            // The outermost pattern is not entered through track(), so it is added at its first
            // placeable. Without this, a message that refers to itself would be written out once
            // more before the circle is noticed.
            if (travelled.empty()) travelled.push_back(&pattern);
            write_expression(expression, out);
            // The limit was hit inside this placeable. Its form is added in braces at each level
            // on the way out, and the closing mark below is still written so that the marks stay
            // paired.
            if (dirty) {
                out += '{';
                write_error_form(expression, out);
                out += '}';
            }
            if (isolate) out += kPopDirectionalIsolate;
        }
    }

    static bool needs_isolation(const Expression& expression) {
        const auto* inline_expression = std::get_if<InlineExpression>(&expression.node);
        // A select expression is isolated whatever its variants hold. Only the outermost node
        // counts, so a string literal inside a nested placeable is isolated too.
        if (inline_expression == nullptr) return true;
        return !(std::holds_alternative<MessageReference>(inline_expression->node) ||
                 std::holds_alternative<TermReference>(inline_expression->node) ||
                 std::holds_alternative<StringLiteral>(inline_expression->node));
    }

    void write_expression(const Expression& expression, std::string& out) {
        if (const auto* inline_expression = std::get_if<InlineExpression>(&expression.node)) {
            write_inline(*inline_expression, out);
            return;
        }
        const auto& select = std::get<SelectExpression>(expression.node);
        const Value selector = resolve_inline(select.selector);
        if (!selector.is_error()) {
            // The first match in list order wins. For the number 1 in English, [one] placed before
            // [1] is taken, although both fit.
            for (const Variant& variant : select.variants) {
                if (matches(variant.key, selector)) {
                    write_pattern(variant.value, out);
                    return;
                }
            }
        }
        // This needs a second pass because the default may stand anywhere in the list and must not
        // win over a later match. A selector in error comes straight here.
        for (const Variant& variant : select.variants) {
            if (variant.is_default) {
                write_pattern(variant.value, out);
                return;
            }
        }
        errors.emplace_back("No default");
    }

    bool matches(const VariantKey& key, const Value& selector) const {
        if (const auto* identifier = std::get_if<std::string>(&key.key)) {
            // A text selector is compared as it is, so the text "one" picks [one] without any
            // plural rule. It never matches a numeric key.
            if (selector.is_text()) return selector.as_text() == *identifier;
            if (selector.is_number()) {
                const auto category = category_named(*identifier);
                return category && bundle.plural_rules_->category(selector.as_number(), selector.fraction_digits()) == *category;
            }
            return false;
        }
        // Numeric keys compare values: [0.5] matches 0.5 and [1.0] matches 1.
        const auto& number = std::get<NumberLiteral>(key.key);
        return selector.is_number() && selector.as_number() == number.value;
    }

    // A value that is neither text nor number writes nothing; callers handle the error value
    // themselves.
    void write_value(const Value& value, std::string& out) const {
        if (value.is_text()) {
            out += value.as_text();
        } else if (value.is_number()) {
            out += number_text(value.as_number(), value.fraction_digits());
        }
    }

    void write_inline(const InlineExpression& expression, std::string& out) {
        std::visit(
            lib_utils::overloaded{
                [&](const StringLiteral& literal) { out += literal.value; },
                [&](const NumberLiteral& literal) { out += number_text(literal.value, literal.fraction_digits); },
                [&](const MessageReference& reference) {
                    const Message* message = bundle.get_message(reference.id);
                    if (message == nullptr) {
                        reference_error(expression, out);
                        return;
                    }
                    if (reference.attribute) {
                        for (const Attribute& attribute : message->attributes) {
                            if (attribute.id == *reference.attribute) {
                                track(attribute.value, expression, out);
                                return;
                            }
                        }
                        reference_error(expression, out);
                        return;
                    }
                    // A message may consist of attributes alone, so it can exist and still have no
                    // text to insert.
                    if (!message->value) {
                        errors.push_back(fmt::format("No value: {}", reference.id));
                        out += '{';
                        write_error_form(expression, out);
                        out += '}';
                        return;
                    }
                    track(*message->value, expression, out);
                },
                [&](const TermReference& reference) {
                    std::vector<NamedValue> call_args;
                    if (reference.arguments) {
                        // The arguments are resolved while the caller's scope still applies; the
                        // switch to the term's scope follows below. Positional arguments are not
                        // used here.
                        for (const NamedArgument& named : reference.arguments->named) {
                            call_args.push_back(NamedValue{named.name, resolve_inline(named.value)});
                        }
                    }
                    const auto* saved = local_args;
                    // This is set even when the call has no arguments: an empty list hides the
                    // caller's arguments, while a null pointer would let them through.
                    local_args = &call_args;
                    const Term* term = bundle.get_term(reference.id);
                    const Pattern* pattern = nullptr;
                    if (term != nullptr) {
                        if (!reference.attribute) {
                            pattern = &term->value;
                        } else {
                            for (const Attribute& attribute : term->attributes) {
                                if (attribute.id == *reference.attribute) pattern = &attribute.value;
                            }
                        }
                    }
                    if (pattern != nullptr) {
                        track(*pattern, expression, out);
                    } else {
                        reference_error(expression, out);
                    }
                    // The former scope must be restored on the way out, because call_args ends
                    // with this block and the text after the term belongs to the caller again.
                    local_args = saved;
                },
                [&](const FunctionReference& reference) {
                    const Value result = call(reference);
                    // call() has already recorded the reason, so only the form is written here,
                    // for instance {FORMAT_NUMBER()}.
                    if (result.is_error()) {
                        out += '{';
                        write_error_form(expression, out);
                        out += '}';
                    } else {
                        write_value(result, out);
                    }
                },
                [&](const VariableReference& reference) {
                    if (const auto value = variable(reference.id)) {
                        write_value(*value, out);
                        return;
                    }
                    // Inside a term a variable that the call left out is not recorded as an error;
                    // only its form, such as {$name}, shows in the text.
                    if (local_args == nullptr) errors.push_back(fmt::format("Unknown variable: ${}", reference.id));
                    out += '{';
                    write_error_form(expression, out);
                    out += '}';
                },
                [&](const Placeable& placeable) { write_expression(*placeable.expression, out); },
            },
            expression.node);
    }

    // ---- values ----------------------------------------------------------------------------

    // The argument of a variable, if given. Inside a term only the call's arguments count.
    std::optional<Value> variable(const std::string& id) const {
        if (local_args != nullptr) {
            for (const NamedValue& named : *local_args) {
                if (named.name == id) return named.value;
            }
            return std::nullopt;
        }
        if (args == nullptr) return std::nullopt;
        const FluentValue* argument = args->get(id);
        if (argument == nullptr) return std::nullopt;
        return argument->is_number() ? Value::number(argument->number()) : Value::borrowed_text(argument->text());
    }

    Value resolve_inline(const InlineExpression& expression) {
        if (const auto* literal = std::get_if<StringLiteral>(&expression.node)) {
            return Value::borrowed_text(literal->value);
        }
        if (const auto* literal = std::get_if<NumberLiteral>(&expression.node)) {
            return Value::number(literal->value, literal->fraction_digits);
        }
        if (const auto* reference = std::get_if<VariableReference>(&expression.node)) {
            if (auto value = variable(reference->id)) return std::move(*value);
            if (local_args == nullptr) errors.push_back(fmt::format("Unknown variable: ${}", reference->id));
            return Value::error();
        }
        if (const auto* reference = std::get_if<FunctionReference>(&expression.node)) {
            return call(*reference);
        }
        // Message references, term references and nested placeables are rendered into a string of
        // their own. A number in a nested placeable therefore becomes text, and as a selector it
        // is no longer matched by plural category.
        std::string text;
        write_inline(expression, text);
        return Value::text(std::move(text));
    }

    Value call(const FunctionReference& reference) {
        const Function* function = nullptr;
        for (const auto& [name, registered] : bundle.functions_) {
            if (name == reference.id) function = registered.get();
        }
        // This returns before the arguments are resolved, so a missing variable among them adds no
        // second error.
        if (function == nullptr) {
            errors.push_back(fmt::format("Unknown function: {}()", reference.id));
            return Value::error();
        }
        const auto& arguments = reference.arguments;
        // The usual call has one positional argument: no allocation for it.
        std::optional<Value> single;
        std::vector<Value> positional;
        if (arguments.positional.size() == 1 && arguments.named.empty()) {
            single.emplace(resolve_inline(arguments.positional.front()));
        } else {
            positional.reserve(arguments.positional.size());
            for (const InlineExpression& argument : arguments.positional) positional.push_back(resolve_inline(argument));
        }
        std::vector<NamedValue> named;
        for (const NamedArgument& argument : arguments.named) {
            named.push_back(NamedValue{argument.name, resolve_inline(argument.value)});
        }
        // The span views the one value held in single, which lives until the function has
        // returned. In that case named is empty, as the test above requires.
        Value result = single ? (*function)(std::span<const Value>(&*single, 1), named) : (*function)(positional, named);
        if (result.is_error()) errors.push_back(fmt::format("Function failed: {}()", reference.id));
        return result;
    }

    // ---- references and errors --------------------------------------------------------------

    void track(const Pattern& pattern, const InlineExpression& expression, std::string& out) {
        // The chain holds only the patterns being written now, as each is removed again below. A
        // message may thus be used twice side by side, but not within itself.
        if (travelled.contains(&pattern)) {
            errors.emplace_back("Cyclical dependency detected");
            out += '{';
            write_error_form(expression, out);
            out += '}';
            return;
        }
        travelled.push_back(&pattern);
        const std::size_t start = out.size();
        write_pattern(pattern, out);
        travelled.pop_back();
        // The length includes text from nested references and isolation marks. If dirty is already
        // set, a deeper level has reported the limit and no second error is added.
        if (!dirty && characters_from(out, start) > kMaxPlaceableLength) {
            // The reference's text is dropped and the call stops, like after too many placeables.
            out.resize(start);
            // The form goes only into the error text here; write_pattern() sees dirty and adds it
            // to the output in braces.
            dirty = true;
            std::string form;
            write_error_form(expression, form);
            errors.push_back(fmt::format("Too many characters in placeable: {}", form));
        }
    }

    // The number of characters of `text` from byte `start` on (UTF-8: every byte that
    // does not continue a character begins one).
    static std::size_t characters_from(std::string_view text, std::size_t start) {
        std::size_t count = 0;
        for (std::size_t k = start; k < text.size(); ++k) {
            // For a two-byte character such as é, C3 is counted and A9 is not, because its top two
            // bits are 10.
            if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) ++count;
        }
        return count;
    }

    void reference_error(const InlineExpression& expression, std::string& out) {
        std::string form;
        write_error_form(expression, form);
        if (const auto* message = std::get_if<MessageReference>(&expression.node)) {
            // An attribute reference gets this text whether the attribute or the whole message is
            // absent, for instance "Unknown attribute: login.title".
            errors.push_back(message->attribute ? fmt::format("Unknown attribute: {}", form)
                                                : fmt::format("Unknown message: {}", form));
        } else if (const auto* term = std::get_if<TermReference>(&expression.node)) {
            errors.push_back(term->attribute ? fmt::format("Unknown attribute: {}", form)
                                             : fmt::format("Unknown term: {}", form));
        }
        out += '{';
        out += form;
        out += '}';
    }

    static void write_error_form(const Expression& expression, std::string& out) {
        // A select expression has no form of its own, so the caller's braces stay empty.
        if (const auto* inline_expression = std::get_if<InlineExpression>(&expression.node)) {
            write_error_form(*inline_expression, out);
        }
    }

    static void write_error_form(const InlineExpression& expression, std::string& out) {
        std::visit(lib_utils::overloaded{
                       [&](const MessageReference& r) {
                           out += r.id;
                           if (r.attribute) out += "." + *r.attribute;
                       },
                       [&](const TermReference& r) {
                           out += "-" + r.id;
                           if (r.attribute) out += "." + *r.attribute;
                       },
                       [&](const FunctionReference& r) { out += r.id + "()"; },
                       [&](const VariableReference& r) { out += "$" + r.id; },
                       [&](const auto&) {},
                   },
                   expression.node);
    }

};

std::string Bundle::format_pattern(const Pattern& pattern, const FluentArgs* args,
                                   std::vector<std::string>& errors) const {
    // A pattern of plain text is returned directly, without a Resolver. An empty pattern takes the
    // longer way and gives an empty string.
    if (pattern.elements.size() == 1) {
        if (const auto* text = std::get_if<TextElement>(&pattern.elements.front())) return text->value;
    }
    // The values follow the order in which Resolver declares its members. A new one for each call
    // starts the placeable count and the chain afresh, while errors is only added to, so what the
    // caller already had in it stays.
    Resolver resolver{*this, args, errors, nullptr, 0, false, {}};
    std::string out;
    out.reserve(64);
    resolver.write_pattern(pattern, out);
    return out;
}

}  // namespace lib_i18n::fluent
