#pragma once
// Text contexts: ready lookups of one language with one regional formatting.
//
// `UiContext` is what the interface uses: `text` looks a message up in the active
// language, then in English (UK), then gives the identifier itself; it never
// fails and never logs. `ReportContext` is for report output in the project's
// output language, with no fallback. Both are cheap to copy (shared references).
//
//     std::string label = ui.text("history-undo");
//     std::string caption = ui.text("level-caption", {{"code", "L0"}, {"elevation", "+0.00"}, {"unit", "m"}});
//
// Texts carry U+2068/U+2069 around variable placeables (see isolation.hpp);
// numbers passed as arguments are formatted by the catalogue's FORMAT_NUMBER with
// the context's regional formatter.

#include <memory>
#include <string>
#include <vector>

#include "lib_i18n/args.hpp"
#include "lib_i18n/characters.hpp"
#include "lib_i18n/contracts.hpp"
#include "lib_i18n/error.hpp"
#include "lib_i18n/message_id.hpp"

namespace lib_i18n::formatting {
class RegionalFormatter;
}

namespace lib_i18n {

using formatting::RegionalFormatter;
namespace fluent {
class Bundle;
}

// Everything needed to produce texts of one language with one regional
// formatting. Built by `Catalogue::context`; immutable and shared.
class ContextMessages {
public:
    ContextMessages(std::string language, std::unique_ptr<fluent::Bundle> bundle,
                    std::shared_ptr<const RegionalFormatter> formatter,
                    std::shared_ptr<const contracts::ContractMap> contracts,
                    std::shared_ptr<const characters::CharacterSet> characters);
    ~ContextMessages();
    ContextMessages(const ContextMessages&) = delete;
    ContextMessages& operator=(const ContextMessages&) = delete;

    const std::string& language() const { return language_; }
    const fluent::Bundle& bundle() const { return *bundle_; }
    const std::shared_ptr<const RegionalFormatter>& formatter() const { return formatter_; }
    const std::shared_ptr<const contracts::ContractMap>& contracts() const { return contracts_; }
    const std::shared_ptr<const characters::CharacterSet>& characters() const { return characters_; }

    // The text of a message value ("id") or attribute ("id.attr"). Fails with
    // MissingMessage for an unknown id and InvalidMessage when the arguments do not
    // meet the message's contract or formatting reports an error.
    Result<std::string> text(MessageId id) const { return text(id, nullptr); }
    Result<std::string> text(MessageId id, const FluentArgs& arguments) const { return text(id, &arguments); }
    Result<std::string> text(MessageId id, const FluentArgs* arguments) const;

private:
    struct Index;
    std::string language_;
    std::unique_ptr<fluent::Bundle> bundle_;
    std::shared_ptr<const RegionalFormatter> formatter_;
    std::shared_ptr<const contracts::ContractMap> contracts_;
    std::shared_ptr<const characters::CharacterSet> characters_;
    std::unique_ptr<Index> index_;
};

class UiContext {
public:
    // `active` and `english` may be the same context.
    UiContext(std::shared_ptr<const ContextMessages> active, std::shared_ptr<const ContextMessages> english);

    // Active language, then English, then the identifier itself. Never fails.
    std::string text(MessageId id) const { return text(id, nullptr); }
    std::string text(MessageId id, const FluentArgs& arguments) const { return text(id, &arguments); }
    std::string text(MessageId id, const FluentArgs* arguments) const;

    // The active context's characters then the English context's, each ascending;
    // a character in both occurs twice.
    std::vector<char32_t> required_characters() const;

    const std::shared_ptr<const ContextMessages>& active() const { return active_; }
    const std::shared_ptr<const ContextMessages>& english() const { return english_; }
    // The active language tag.
    const std::string& language() const { return active_->language(); }
    // The regional formatter shared by both contexts.
    const std::shared_ptr<const RegionalFormatter>& formatter() const { return active_->formatter(); }

private:
    std::shared_ptr<const ContextMessages> active_;
    std::shared_ptr<const ContextMessages> english_;
};

class ReportContext {
public:
    explicit ReportContext(std::shared_ptr<const ContextMessages> messages) : messages_(std::move(messages)) {}

    // Exactly `ContextMessages::text`: no fallback.
    Result<std::string> text(MessageId id) const { return messages_->text(id); }
    Result<std::string> text(MessageId id, const FluentArgs& arguments) const { return messages_->text(id, arguments); }

    const std::shared_ptr<const ContextMessages>& messages() const { return messages_; }
    const std::string& language() const { return messages_->language(); }
    const std::shared_ptr<const RegionalFormatter>& formatter() const { return messages_->formatter(); }

private:
    std::shared_ptr<const ContextMessages> messages_;
};

}  // namespace lib_i18n
