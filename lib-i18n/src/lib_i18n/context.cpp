/*
 * Resolves message names to formatted texts. Building a context walks the contracts once and ties
 * each name to its contract and its pattern in the bundle, so a lookup is one hash search, then
 * the argument check, then formatting. The interface context chains two such lookups and ends with
 * the identifier, turning every error into a fallback.
 */
#include "lib_i18n/context.hpp"

#include <unordered_map>

#include "lib_i18n/fluent/bundle.hpp"
#include "lib_i18n/formatting.hpp"

namespace lib_i18n {

namespace {

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

// Message name -> its contract and pattern, for one hash lookup per text.
struct ContextMessages::Index {
    // Both pointers borrow from the contract map and the bundle, which the owning context keeps
    // alive and unchanged.
    struct Target {
        const contracts::Contract* contract;
        const fluent::Pattern* pattern;  // null: the bundle has no such message or attribute
    };
    // The keys are views of the names stored in the contract map, so that map must outlive the
    // index.
    std::unordered_map<std::string_view, Target, StringHash, std::equal_to<>> targets;
};

ContextMessages::ContextMessages(std::string language, std::unique_ptr<fluent::Bundle> bundle,
                                 std::shared_ptr<const RegionalFormatter> formatter,
                                 std::shared_ptr<const contracts::ContractMap> contracts,
                                 std::shared_ptr<const characters::CharacterSet> characters)
    : language_(std::move(language)),
      bundle_(std::move(bundle)),
      formatter_(std::move(formatter)),
      contracts_(std::move(contracts)),
      characters_(std::move(characters)),
      index_(std::make_unique<Index>()) {
    // From here on the members must be used, since the constructor's parameters have been moved
    // from.
    index_->targets.reserve(contracts_->size());
    for (const auto& [name, contract] : *contracts_) {
        // "id" or "id.attribute": split at the first full stop.
        const std::string_view full = name;
        // For "history.tooltip" the stop is at 7, giving the message "history" and the attribute
        // "tooltip". Without a stop `dot` is `npos` and `substr` keeps the whole name.
        const std::size_t dot = full.find('.');
        const std::string_view message_id = full.substr(0, dot);
        const fluent::Pattern* pattern = nullptr;
        if (const fluent::Message* message = bundle_->get_message(message_id)) {
            if (dot == std::string_view::npos) {
                if (message->value) pattern = &*message->value;
            } else {
                const std::string_view attribute_id = full.substr(dot + 1);
                for (const fluent::Attribute& attribute : message->attributes) {
                    // The search does not stop at a match, so the last attribute with this name
                    // wins.
                    if (attribute.id == attribute_id) pattern = &attribute.value;
                }
            }
        }
        // A name without a pattern is entered too; `text` then checks the arguments before it
        // reports the message as missing.
        index_->targets.emplace(full, Index::Target{&contract, pattern});
    }
}

// Defined here because destroying the `unique_ptr` members needs the complete types `Index` and
// `fluent::Bundle`, which the header only declares.
ContextMessages::~ContextMessages() = default;

Result<std::string> ContextMessages::text(MessageId id, const FluentArgs* arguments) const {
    const std::string_view name = id.view();
    const auto it = index_->targets.find(name);
    if (it == index_->targets.end()) return fail(Error::missing_message(std::string(name)));
    const Index::Target& target = it->second;
    if (auto status = target.contract->check(arguments); !status) {
        return fail(Error::invalid_message(std::string(name), status.error().message));
    }
    if (target.pattern == nullptr) return fail(Error::missing_message(std::string(name)));
    std::vector<std::string> errors;
    std::string text = bundle_->format_pattern(*target.pattern, arguments, errors);
    // Any formatting error discards the text, even if a partial one was produced, so callers never
    // receive half-formatted output.
    if (!errors.empty()) return fail(Error::invalid_message(std::string(name), fluent::Bundle::describe(errors)));
    return text;
}

UiContext::UiContext(std::shared_ptr<const ContextMessages> active, std::shared_ptr<const ContextMessages> english)
    : active_(std::move(active)), english_(std::move(english)) {}

std::string UiContext::text(MessageId id, const FluentArgs* arguments) const {
    // Every failure leads on to English, not just a missing message. Arguments that break the
    // contract fail in both catalogues, as their contracts are equal, and so the identifier is
    // shown.
    if (auto text = active_->text(id, arguments)) return std::move(*text);
    if (auto text = english_->text(id, arguments)) return std::move(*text);
    return std::string(id.view());
}

std::vector<char32_t> UiContext::required_characters() const {
    std::vector<char32_t> out;
    // Reserving the sum of both sizes makes one allocation enough, as repeated characters are
    // kept.
    out.reserve(active_->characters()->size() + english_->characters()->size());
    out.insert(out.end(), active_->characters()->begin(), active_->characters()->end());
    out.insert(out.end(), english_->characters()->begin(), english_->characters()->end());
    return out;
}

}  // namespace lib_i18n
