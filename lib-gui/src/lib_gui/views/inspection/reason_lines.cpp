/*
 * Turns one overlay row into an ordered list of localized lines saying why its message is shown or
 * hidden, and draws that list with ImGui. `sign_overlay_reason_lines` only reads the row: it goes
 * through the flags, the aggregated message, the traces, the telemetry and the route choice in
 * turn and appends to a local `Lines`, whose vector it hands back. The header and one status
 * sentence are certain, while later sections depend on the data the row carries. Traces are
 * searched in the order given, so that order decides which of them speaks for the message.
 */
#include "lib_gui/views/inspection/reason_lines.hpp"

#include <imgui.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"

namespace lib_gui::views::inspection {

using lib_i18n::FluentArgs;
using lib_i18n::MessageId;
using lib_model::messaging::AggregationReason;
using lib_model::messaging::AmbiguitySource;
using lib_model::messaging::RouteAggregationTrace;
using lib_model::messaging::TraceStage;
using Detail = lib_model::messaging::RouteAggregationTraceDetail;

namespace {

// Counts go to the catalogue as doubles, which hold whole numbers exactly up to 2^53.
double n(std::uint64_t v) { return static_cast<double>(v); }

// Separates packaging traces from those that tell how a group was disclosed. The stage is tested
// as well as the detail, so a trace of the capacity stage with some other detail is still kept out
// of the trace section.
bool is_capacity(const RouteAggregationTrace& t) {
    return t.detail.is<Detail::CapacityMerge>() || t.detail.is<Detail::CapacityOverflow>() ||
           t.stage == TraceStage::Capacity;
}

// The result points into `traces` and is valid only while that vector stays unchanged; it is null
// when no trace carries the detail `K`. The earliest match wins, which is the closest group when
// the traces are ordered as `matching_aggregation_traces` orders them.
template <class K>
const RouteAggregationTrace* first_of(const std::vector<RouteAggregationTrace>& traces) {
    for (const auto& t : traces) {
        if (t.detail.is<K>()) return &t;
    }
    return nullptr;
}

MessageId reason_id(AggregationReason reason) {
    switch (reason) {
        case AggregationReason::Destination: return "overlay-aggregation-destination";
        case AggregationReason::Distance: return "overlay-aggregation-distance";
        case AggregationReason::Ambiguity: return "overlay-aggregation-ambiguity";
        case AggregationReason::Capacity: break;
    }
    // Capacity leaves the switch to end here. Without a default label a compiler can still warn
    // about an enumerator the switch does not name, and this return gives every path a value.
    return "overlay-aggregation-capacity";
}

// Any source other than `Policy` counts as an override, so a source added to the enum would be
// worded as an override too.
bool by_override(AmbiguitySource source) { return source != AmbiguitySource::Policy; }

// Collects the lines in reading order. Each helper looks its text up at once, so the finished
// lines own their strings, but the context is held by reference and must outlive this object.
struct Lines {
    const lib_i18n::UiContext& texts;
    std::vector<ReasonLine> out;
    std::string text(MessageId id, const FluentArgs& args = {}) const { return texts.text(id, args); }
    void strong(MessageId id) { out.push_back({ReasonLine::Kind::Strong, text(id)}); }
    void plain(MessageId id, const FluentArgs& args = {}) { out.push_back({ReasonLine::Kind::Plain, text(id, args)}); }
    void separator() { out.push_back({ReasonLine::Kind::Separator, {}}); }
    std::string source(AmbiguitySource s) const {
        return text(by_override(s) ? MessageId("overlay-source-override") : MessageId("overlay-source-policy"));
    }
};

}  // namespace

// A collapse trace counts only when its reference and both covered lists equal the message's, so
// the collapse of another group never lends its count. None means that there is no aggregated
// message, that its reason is not Distance or that no trace matches; it does not mean zero
// branches.
std::optional<std::uint64_t> collapsed_branch_count(const SignOverlayRow& row) {
    const auto& m = row.aggregated_message;
    if (!m || m->reason != AggregationReason::Distance) return std::nullopt;
    for (const auto& t : row.traces) {
        const auto* collapsed = t.detail.get_if<Detail::Collapsed>();
        if (collapsed == nullptr) continue;
        if (t.display_ref == m->destination_display_ref && t.covered_destination_ids == m->covered_destination_ids &&
            t.covered_target_point_ids == m->covered_target_point_ids) {
            return collapsed->branch_count;
        }
    }
    return std::nullopt;
}

// Each section pushes its own separator before its title, so a section that is skipped leaves no
// stray rule behind. `format_distance` must hold a callable, since calling an empty
// `std::function` throws.
std::vector<ReasonLine> sign_overlay_reason_lines(const SignOverlayRow& row, const lib_i18n::UiContext& texts,
                                                  const FormatDistance& format_distance) {
    Lines lines{texts, {}};
    const auto& traces = row.traces;
    const auto& aggregated = row.aggregated_message;
    lines.strong(row.selected ? MessageId("overlay-displayed") : MessageId("overlay-not-displayed"));

    // Status.
    if (row.manual) {
        // The order of this chain matters: exactly one branch adds the status sentence, and the
        // earlier, more specific causes hide the later ones. The override is compared with true
        // and false separately because an unset one equals neither. A row with the override true
        // that is hidden all the same matches neither override branch and ends in the general
        // hidden case, where it is worded as displaced or as lost to capacity.
        lines.plain(row.selected ? MessageId("overlay-manual-selected") : MessageId("overlay-manual-hidden"));
    } else if (row.identification) {
        lines.plain("overlay-identification");
    } else if (row.manual_selected_override == true && row.selected) {
        lines.plain("overlay-override-shown");
    } else if (row.manual_selected_override == false && !row.selected) {
        lines.plain("overlay-override-hidden");
    } else if (!row.selected) {
        lines.plain(row.linked_override_active ? MessageId("overlay-override-displaced") : MessageId("overlay-capacity-hidden"));
    } else if (!aggregated || aggregated->reason == AggregationReason::Destination) {
        // A message left at its plain destination is explained by what kept it from being merged.
        // Partial coverage is named before a first-hop conflict, and that before a suppressed
        // ambiguity, wherever they stand in `traces`.
        if (first_of<Detail::PartialCoverage>(traces) != nullptr) {
            lines.plain("overlay-partial-coverage");
        } else if (first_of<Detail::FirstHopConflict>(traces) != nullptr) {
            lines.plain("overlay-first-hop-conflict");
        } else if (const auto* s = first_of<Detail::AmbiguitySuppressed>(traces)) {
            lines.plain("overlay-suppressed-expanded",
                        {{"source", lines.source(s->detail.get_if<Detail::AmbiguitySuppressed>()->source)}});
        } else {
            lines.plain("overlay-destination");
        }
    } else if (aggregated->reason == AggregationReason::Distance) {
        const auto branches = collapsed_branch_count(row);
        // A count of 2 or more picks the override wording; a count of 1, or no matching trace,
        // picks the plain distance wording.
        lines.plain(branches && *branches >= 2 ? MessageId("overlay-collapsed-override") : MessageId("overlay-collapsed-distance"));
    } else if (aggregated->reason == AggregationReason::Ambiguity) {
        // Without an expansion trace the source is unknown, so the neutral ambiguity sentence is
        // used.
        const auto* e = first_of<Detail::AmbiguityExpanded>(traces);
        lines.plain(e != nullptr && by_override(e->detail.get_if<Detail::AmbiguityExpanded>()->source)
                        ? MessageId("overlay-expanded-override")
                        : MessageId("overlay-expanded-ambiguity"));
    } else {
        lines.plain("overlay-capacity-retained");
    }

    // Coverage.
    if (row.selected && aggregated && aggregated->covered_target_point_ids.size() >= 2) {
        // A single target is not worth a sentence here: 1 covered point adds nothing, 3 add the
        // line with count 3.
        lines.plain("overlay-covers", {{"count", n(aggregated->covered_target_point_ids.size())}});
    } else if (!row.selected && row.manual_selected_override != false && !row.linked_override_active && aggregated) {
        // An unset override also passes the test against false, so a row hidden without any
        // override gets this line, which names the reason its message had before overflow. Rows
        // hidden by their own or a linked override do not, as overflow is not what hid them.
        lines.plain("overlay-before-overflow", {{"reason", lines.text(reason_id(aggregated->reason))}});
    }

    // Aggregation.
    if (aggregated) {
        lines.separator();
        lines.plain("overlay-aggregation", {{"reason", lines.text(reason_id(aggregated->reason))}});
        lines.plain("overlay-covered", {{"count", n(aggregated->covered_target_point_ids.size())}});
    }

    // Trace.
    if (row.selected) {
        // `p` is the first trace that is not about capacity and is described in full. `s`, `q` and
        // `c` are the first ambiguity, partial-coverage and conflict traces found anywhere in the
        // list, with a suppressed ambiguity preferred to an expanded one.
        const RouteAggregationTrace* p = nullptr;
        for (const auto& t : traces) {
            if (!is_capacity(t)) {
                p = &t;
                break;
            }
        }
        const RouteAggregationTrace* s = first_of<Detail::AmbiguitySuppressed>(traces);
        if (s == nullptr) s = first_of<Detail::AmbiguityExpanded>(traces);
        const auto* q = first_of<Detail::PartialCoverage>(traces);
        const auto* c = first_of<Detail::FirstHopConflict>(traces);
        if (p != nullptr || s != nullptr || q != nullptr || c != nullptr) {
            lines.separator();
            lines.strong("overlay-trace-title");
            // Call this only with an expanded or suppressed ambiguity trace: whatever is not
            // expanded is taken as suppressed and dereferenced unchecked.
            const auto ambiguity_args = [&](const RouteAggregationTrace& t) {
                if (const auto* e = t.detail.get_if<Detail::AmbiguityExpanded>()) {
                    return FluentArgs{{"source", lines.source(e->source)},
                                      {"count", n(e->branch_count)},
                                      {"distance", format_distance(e->distance)}};
                }
                const auto* x = t.detail.get_if<Detail::AmbiguitySuppressed>();
                return FluentArgs{{"source", lines.source(x->source)},
                                  {"count", n(x->branch_count)},
                                  {"distance", format_distance(x->distance)}};
            };
            // The trace must carry `PartialCoverage`, as its detail is dereferenced unchecked. The
            // caller's id chooses between the wording for the message itself and that for a higher
            // group; the line on other faces is the same for both.
            const auto partial_lines = [&](const RouteAggregationTrace& t, MessageId id) {
                const auto* pc = t.detail.get_if<Detail::PartialCoverage>();
                lines.plain(id, {{"local", n(pc->local_count)}, {"required", n(pc->required_count)}});
                lines.plain("overlay-trace-other-faces", {{"count", n(pc->other_face_target_point_ids.size())}});
            };
            if (p != nullptr) {
                if (const auto* col = p->detail.get_if<Detail::Collapsed>()) {
                    // No threshold means there was no distance limit to name, so that case has a
                    // text of its own.
                    if (col->expand_threshold) {
                        lines.plain("overlay-trace-collapsed", {{"distance", format_distance(col->distance)},
                                                                {"threshold", format_distance(*col->expand_threshold)}});
                    } else {
                        lines.plain("overlay-trace-collapsed-unlimited", {{"distance", format_distance(col->distance)}});
                    }
                    lines.plain("overlay-trace-branches", {{"count", n(col->branch_count)}});
                } else if (p->detail.is<Detail::PartialCoverage>()) {
                    partial_lines(*p, "overlay-trace-partial");
                } else if (const auto* fc = p->detail.get_if<Detail::FirstHopConflict>()) {
                    lines.plain("overlay-trace-conflict", {{"count", n(fc->sibling_first_hop_point_ids.size())}});
                } else if (p->detail.is<Detail::AmbiguityExpanded>()) {
                    lines.plain("overlay-trace-ambiguity", ambiguity_args(*p));
                } else if (p->detail.is<Detail::AmbiguitySuppressed>()) {
                    lines.plain("overlay-trace-suppressed", ambiguity_args(*p));
                }
            }
            // The lines for higher groups are left out when `p` already is of that kind, so
            // nothing is told twice. For example, a collapsed `p` with a partial-coverage trace
            // after it gives the collapse lines, then the higher partial lines; a partial `p`
            // gives only its own.
            const bool p_ambiguity =
                p != nullptr && (p->detail.is<Detail::AmbiguityExpanded>() || p->detail.is<Detail::AmbiguitySuppressed>());
            if (s != nullptr && !p_ambiguity) {
                lines.plain(s->detail.is<Detail::AmbiguitySuppressed>() ? MessageId("overlay-trace-higher-suppressed")
                                                                          : MessageId("overlay-trace-higher-ambiguity"),
                            ambiguity_args(*s));
            }
            if (q != nullptr && !(p != nullptr && p->detail.is<Detail::PartialCoverage>())) {
                partial_lines(*q, "overlay-trace-higher-partial");
            }
            if (c != nullptr && !(p != nullptr && p->detail.is<Detail::FirstHopConflict>())) {
                lines.plain("overlay-trace-higher-conflict",
                            {{"count", n(c->detail.get_if<Detail::FirstHopConflict>()->sibling_first_hop_point_ids.size())}});
            }
        }
    }

    // Capacity.
    const RouteAggregationTrace* k = nullptr;
    // There is no break, so the last capacity trace wins. With a merge followed by an overflow,
    // `k` is the overflow and `merge` stays null.
    for (const auto& t : traces) {
        if (is_capacity(t)) k = &t;
    }
    const auto* merge = k != nullptr ? k->detail.get_if<Detail::CapacityMerge>() : nullptr;
    const auto* limit = k != nullptr ? k->detail.get_if<Detail::CapacityOverflow>() : nullptr;
    // Both pointers come from the one detail of `k`, so at most one is set. A merge explains only
    // a shown row and an overflow only a hidden one; any other pairing prints no capacity section.
    if ((merge != nullptr && row.selected) || (limit != nullptr && !row.selected)) {
        lines.separator();
        lines.strong("overlay-capacity-title");
        if (limit != nullptr) {
            lines.plain(limit->sign_wide ? MessageId("overlay-capacity-sign") : MessageId("overlay-capacity-face"),
                        {{"max", n(limit->max)}, {"retained", n(limit->retained)}, {"overflow", n(limit->overflowed)}});
            // The cutoff values are optional and their line is dropped when they are absent.
            if (limit->cutoff) {
                lines.plain("overlay-capacity-cutoff", {{"weight", limit->cutoff->priority_weight},
                                                        {"coverage", n(limit->cutoff->coverage)},
                                                        {"distance", format_distance(limit->cutoff->distance)}});
            }
        } else {
            lines.plain("overlay-capacity-merged",
                        {{"before", n(merge->before)}, {"after", n(merge->after)}, {"max", n(merge->capacity)}});
            lines.plain("overlay-capacity-candidates", {{"count", n(merge->candidates.size())}});
            // Only the first candidate marked as selected is described; the line above gives the
            // number of all candidates.
            for (const auto& candidate : merge->candidates) {
                if (!candidate.selected) continue;
                lines.plain("overlay-capacity-selected", {{"count", n(candidate.reduction)},
                                                          {"depth", n(candidate.depth)},
                                                          {"weight", candidate.priority_weight},
                                                          {"coverage", n(candidate.coverage)},
                                                          {"distance", format_distance(candidate.distance)}});
                break;
            }
        }
    }

    // Telemetry.
    const bool any_disclosure = std::any_of(traces.begin(), traces.end(), [](const auto& t) { return !is_capacity(t); });
    // Plan totals are added only for a shown row with something for them to explain: a disclosure
    // trace or the merge found above. Capacity traces alone, without a merge, do not bring them
    // up.
    if (row.selected && row.telemetry && (any_disclosure || merge != nullptr)) {
        const auto& t = *row.telemetry;
        lines.separator();
        lines.strong("overlay-telemetry-title");
        lines.plain("overlay-telemetry-disclosure", {{"considered", n(t.groups_considered)},
                                                     {"collapsed", n(t.groups_collapsed)},
                                                     {"expanded", n(t.ambiguity_expansions)}});
        lines.plain("overlay-telemetry-capacity", {{"rounds", n(t.capacity_rounds)},
                                                   {"candidates", n(t.merge_candidates)},
                                                   {"merges", n(t.merges_applied)}});
        lines.plain("overlay-telemetry-messages", {{"selected", n(t.selected_count)}, {"overflow", n(t.overflow_count)}});
    }

    // Route choice.
    if (row.route_choice && row.path && *row.path == row.route_choice->accepted.path.to_vector()) {
        // The choice is described only when the drawn path equals the accepted one point for
        // point, as the counts would otherwise belong to another route. Every filtered entry goes
        // to `a` or `b` and every rejected one to `c`, `d` or `e`, so their sum is the number of
        // alternatives: 2 filtered by signing distance and 3 rejected by first-hop weight give a
        // total of 5 and two detail lines.
        std::uint64_t a = 0, b = 0, c = 0, d = 0, e = 0;
        for (const auto& f : row.route_choice->filtered) {
            if (f.reason.is<lib_model::routing::RouteChoiceFilterReason::SigningDistance>()) ++a;
            else ++b;
        }
        for (const auto& r : row.route_choice->rejected) {
            if (r.reason.is<lib_model::routing::RouteChoiceRejectReason::FirstHopWeight>()) ++c;
            else if (r.reason.is<lib_model::routing::RouteChoiceRejectReason::EqualWeightDistance>()) ++d;
            else ++e;
        }
        lines.separator();
        lines.strong("overlay-route-choice");
        const std::uint64_t total = a + b + c + d + e;
        if (total == 0) {
            lines.plain("overlay-route-none");
        } else {
            lines.plain("overlay-route-alternatives", {{"count", n(total)}});
            const std::pair<std::uint64_t, MessageId> counts[] = {{a, MessageId("overlay-route-signing-distance")},
                                                                  {b, MessageId("overlay-route-best")},
                                                                  {c, MessageId("overlay-route-weight")},
                                                                  {d, MessageId("overlay-route-distance")},
                                                                  {e, MessageId("overlay-route-ties")}};
            for (const auto& [count, id] : counts) {
                if (count > 0) lines.plain(id, {{"count", n(count)}});
            }
        }
    }
    // The explicit move is needed because a member of a local object is not moved implicitly on
    // return; without it the vector would be copied.
    return std::move(lines.out);
}

void show_sign_overlay_reason_ui(Context& ctx, const SignOverlayRow& row, const FormatDistance& format_distance) {
    // An item of no height reserves the width first, so that wrapped text in a window sized to its
    // content has room to wrap in.
    ImGui::Dummy(ImVec2(260.0f, 0.0f));
    for (const auto& line : sign_overlay_reason_lines(row, i18n::context(ctx), format_distance)) {
        switch (line.kind) {
            case ReasonLine::Kind::Separator: ImGui::Separator(); break;
            case ReasonLine::Kind::Strong:
                // The bold font is requested at the current size, so titles follow the text around
                // them. Each push needs its pop before the next line, or the font would leak into
                // later widgets.
                ImGui::PushFont(ctx.font(fonts::FontId{ImGui::GetFontSize(), fonts::FontFamily::named(fonts::kInterBoldFamily)}));
                ImGui::TextUnformatted(line.text.c_str());
                ImGui::PopFont();
                break;
            // The text is passed as an argument, not as the format, so a percent sign in a
            // translation is printed as it stands.
            case ReasonLine::Kind::Plain: ImGui::TextWrapped("%s", line.text.c_str()); break;
        }
    }
}

}  // namespace lib_gui::views::inspection
