#include "lib_model/debouncer/signmsg_regen.hpp"

#include <cstddef>
#include <iterator>
#include <map>

#include <fmt/core.h>

#include "lib_model/debug_text.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_model::debouncer {

SignMsgRegenAnnouncement SignMsgRegenAnnouncement::for_signs(std::span<const SignKey> signs, bool announce) {
    SignMsgRegenAnnouncement announcement;
    for (const SignKey& sign : signs) announcement.overrides.insert_or_assign(sign, announce);
    return announcement;
}

bool SignMsgRegenAnnouncement::announces(const SignKey& sign) const {
    const auto it = overrides.find(sign);
    return it != overrides.end() ? it->second : default_announce;
}

SignMsgRegenRequest SignMsgRegenRequest::from_sign_with_announcement(const std::optional<SignKey>& sign,
                                                                     bool announce) {
    if (!sign) return SignMsgRegenRequest{All{SignMsgRegenAnnouncement{announce, {}}}};
    return SignMsgRegenRequest{Signs{{{*sign, true}}, SignMsgRegenAnnouncement{false, {{*sign, announce}}}}};
}

SignMsgRegenRequest SignMsgRegenRequest::from_signs_with_announcement(std::span<const SignKey> signs,
                                                                      bool keep_marked_state, bool announce) {
    Signs request;
    for (const SignKey& sign : signs) request.signs.insert_or_assign(sign, keep_marked_state);
    request.announcement = SignMsgRegenAnnouncement::for_signs(signs, announce);
    return SignMsgRegenRequest{std::move(request)};
}

const SignMsgRegenAnnouncement& SignMsgRegenRequest::announcement() const {
    return std::visit([](const auto& held) -> const SignMsgRegenAnnouncement& { return held.announcement; }, kind);
}

SignMsgRegenAnnouncement& SignMsgRegenRequest::announcement() {
    return std::visit([](auto& held) -> SignMsgRegenAnnouncement& { return held.announcement; }, kind);
}

std::optional<SignKey> SignMsgRegenRequest::single_sign() const {
    const auto* signs = get_if<Signs>();
    if (signs == nullptr || signs->signs.size() != 1) return std::nullopt;
    return signs->signs.begin()->first;
}

std::string debug_text(const SignMsgRegenAnnouncement& announcement) {
    using lib_model::debug::debug_text;
    return fmt::format("SignMsgRegenAnnouncement {{ default: {}, overrides: {} }}",
                       debug_text(announcement.default_announce), debug_text(announcement.overrides));
}

std::string debug_text(const SignMsgRegenRequest& request) {
    using lib_model::debug::debug_text;
    return std::visit(lib_utils::overloaded{
                          [](const SignMsgRegenRequest::All& all) {
                              return fmt::format("All {{ announcement: {} }}", debouncer::debug_text(all.announcement));
                          },
                          [](const SignMsgRegenRequest::Signs& signs) {
                              return fmt::format("Signs {{ signs: {}, announcement: {} }}", debug_text(signs.signs),
                                                 debouncer::debug_text(signs.announcement));
                          },
                      },
                      request.kind);
}

namespace {

// Signs set or joined into a map of flags, mostly in ascending order (a request's own
// signs, or a sorted list): each is looked for right after the one before it first, so
// a run of signs in order, held or new, costs no search of the whole map.
class SignsInOrder {
public:
    explicit SignsInOrder(std::map<SignKey, bool>& map) : map_(map), hint_(map.begin()) {}

    // The sign's flag set to `value`.
    void set(const SignKey& sign, bool value) { hint_ = std::next(map_.insert_or_assign(hint_, sign, value)); }
    // A new sign takes `keep`; a held one keeps its flag only when `keep` is set too.
    void join(const SignKey& sign, bool keep) {
        const std::size_t before = map_.size();
        const auto it = map_.try_emplace(hint_, sign, keep);
        if (map_.size() == before) it->second = it->second && keep;
        hint_ = std::next(it);
    }

private:
    std::map<SignKey, bool>& map_;
    std::map<SignKey, bool>::iterator hint_;
};

}  // namespace

bool SignMsgRegenState::merge(SignMsgRegenRequest request) {
    merge_regen_request(pending, std::move(request));
    if (running || scheduled) return false;
    scheduled = true;
    return true;
}

void merge_regen_request(std::optional<SignMsgRegenRequest>& pending, SignMsgRegenRequest request) {
    if (!pending) {
        pending = std::move(request);
        return;
    }
    // Changed in place: a batch merges one request per edit into what it owes, so the
    // merge costs what the new request names, never a copy of what is held.
    if (const auto* signs = request.get_if<SignMsgRegenRequest::Signs>()) {
        // The announcements first (the held ones, each of the new signs set to its own
        // choice), then the kinds (an `All` held stays `All`).
        SignMsgRegenAnnouncement& announcement = pending->announcement();
        SignsInOrder into_announcement(announcement.overrides);
        for (const auto& [sign, keep] : signs->signs) {
            (void)keep;
            into_announcement.set(sign, signs->announcement.announces(sign));
        }
        if (auto* held = pending->get_if<SignMsgRegenRequest::Signs>()) {
            SignsInOrder into_held(held->signs);
            for (const auto& [sign, keep] : signs->signs) into_held.join(sign, keep);
        }
        return;
    }
    // A new `All` absorbs everything, with its own announcement.
    SignMsgRegenAnnouncement announcement = std::move(request.announcement());
    if (pending->is<SignMsgRegenRequest::Signs>()) pending = SignMsgRegenRequest{SignMsgRegenRequest::All{}};
    pending->announcement() = std::move(announcement);
}

void merge_regen_request_for_signs(std::optional<SignMsgRegenRequest>& into, std::span<const SignKey> signs,
                                   bool keep_marked_state, bool announce) {
    if (!into) {
        into = SignMsgRegenRequest::from_signs_with_announcement(signs, keep_marked_state, announce);
        return;
    }
    // As `merge_regen_request` takes a `Signs` request: each sign's announcement set to
    // `announce`; joined into held signs, a sign held already keeping its marked state
    // only when both say so.
    SignsInOrder into_announcement(into->announcement().overrides);
    for (const SignKey& sign : signs) into_announcement.set(sign, announce);
    if (auto* held = into->get_if<SignMsgRegenRequest::Signs>()) {
        SignsInOrder into_held(held->signs);
        for (const SignKey& sign : signs) into_held.join(sign, keep_marked_state);
    }
}

}  // namespace lib_model::debouncer
