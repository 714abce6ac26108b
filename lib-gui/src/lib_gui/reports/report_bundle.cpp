/*
 * Builds the bundle in three stages: name parts and options are read from the model and settings,
 * the parts are made, and the results are joined into one archive. The bill of quantities is made
 * on the calling thread; the message schedule and the levels' plans are then shared among threads,
 * which compress their own entries. Each thread writes only to the slot of its item, and the plan
 * threads also share one atomic, the lowest failing level. Failures of the parts are kept as
 * values until the entries are joined in order, so thread timing does not decide which one is
 * returned.
 */
#include "lib_gui/reports/report_bundle.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "lib_gui/reports/csv.hpp"
#include "lib_gui/reports/message_schedule_csv.hpp"
#include "lib_model/model/model.hpp"
#include "lib_settings/user.hpp"
#include "lib_utils/file_names.hpp"
#include "lib_utils/parallel.hpp"
#include "lib_utils/run_timeline.hpp"
#include "lib_utils/zip_archive.hpp"

namespace lib_gui::reports {

std::string localised_csv_name(std::string_view name) {
    // One ending is taken off, not all: "a.csv.csv" becomes "a.csv-localised.csv".
    if (name.ends_with(".csv")) name.remove_suffix(4);
    return fmt::format("{}-localised.csv", name);
}

lib_utils::Result<std::string> iso_local_date(std::time_t time) {
    std::tm local{};
    // UTC stands in when the local conversion fails; only when both fail is there an error.
    if (localtime_r(&time, &local) == nullptr && gmtime_r(&time, &local) == nullptr) {
        return lib_utils::fail("The date of the export cannot be formatted");
    }
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 print as 2024 and 03.
    return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string level_name(const lib_model::model::Model& model, const lib_model::LevelKey& level) {
    if (const auto* found = model.levels.find(level)) return found->code;
    return fmt::format("{}", level);
}

namespace {

// Caps only the count taken from the machine; a nonzero `threads` in the request is used as it
// stands.
constexpr std::size_t kMaxBundleThreads = 8;

// One level's plan entries, compressed, or the failure that stopped them.
struct LevelPlanEntries {
    // May hold entries even with a failure set: when the PDF succeeds and the SVG fails, the PDF's
    // entry stays here.
    std::vector<lib_utils::zip::CompressedZipEntry> entries;
    std::optional<lib_utils::Error> failure;
};

// Makes the PDF, then the SVG, each only when its format is on, and stops at the first failure.
// With both formats off it returns no entries and no failure, which is a valid result.
LevelPlanEntries level_plan_entries(const ReportBundleRequest& request, const lib_model::LevelKey& level,
                                    const PlanExportOptions& plan_options, std::string_view stem,
                                    std::string_view plan_suffix, const lib_utils::zip::EntryOptions& entry_options) {
    LevelPlanEntries out;
    std::string name;
    {
        // The read lock ends with this block, so it is not held through the slow rendering and
        // compressing below.
        auto model = request.model.read();
        name = lib_utils::sanitize_file_name_part(level_name(*model, level));
    }
    // Compresses one file on the calling thread. On failure it records the error and returns
    // false, which tells the caller to stop.
    const auto add = [&](std::string entry_name, std::span<const std::uint8_t> bytes) {
        auto entry = lib_utils::zip::CompressedZipEntry::compress(std::move(entry_name), entry_options, bytes);
        if (!entry) {
            out.failure = entry.error();
            return false;
        }
        out.entries.push_back(std::move(*entry));
        return true;
    };
    if (plan_options.settings.export_to_pdf) {
        auto pdf = request.plans->pdf_bytes(level, plan_options);
        if (!pdf) {
            out.failure = pdf.error();
            return out;
        }
        // Stem "Hospital", level "L1" and suffix "-plan" give "Hospital-L1-plan.pdf".
        if (!add(fmt::format("{}-{}{}.pdf", stem, name, plan_suffix), *pdf)) return out;
    }
    if (plan_options.settings.export_to_svg) {
        auto svg = request.plans->svg_string(level, plan_options);
        if (!svg) {
            out.failure = svg.error();
            return out;
        }
        // The span only borrows the string's bytes; `svg` stays alive until the compression has
        // returned.
        if (!add(fmt::format("{}-{}{}.svg", stem, name, plan_suffix),
                 std::span(reinterpret_cast<const std::uint8_t*>(svg->data()), svg->size()))) {
            return out;
        }
    }
    return out;
}

// The message schedule of the levels ticked for it, written into an entry of its own as
// its records are made (neither its rows nor its text are ever held whole) and
// compressed apart, under the model and settings read locks.
lib_utils::Result<lib_utils::zip::CompressedZipEntry> schedule_entry(const ReportBundleRequest& request,
                                                                     const lib_utils::zip::EntryOptions& entry_options,
                                                                     const lib_i18n::ReportContext* csv_context,
                                                                     std::size_t threads) {
    auto model = request.model.read();
    auto settings = request.settings.read();
    // A copy, so that the cleaned suffix goes into the file name only; the schedule itself is
    // written below from the user's settings unchanged.
    lib_settings::user::UserSettings named = settings->user;
    named.message_schedule_suffix = lib_utils::sanitize_file_name_part(named.message_schedule_suffix);
    std::string name = lib_utils::sanitize_file_name_part(lib_gui::reports::csv_file_name(*model, named));
    if (request.csv_localised) name = localised_csv_name(name);
    // Its pieces compressed on threads of their own as the text comes.
    lib_utils::zip::ZipWriter zip(lib_utils::zip::ZipWriterOptions{.pieces_in_background = threads > 1 ? threads : 0});
    if (auto started = zip.start_entry(std::move(name), entry_options); !started) {
        return std::unexpected(started.error());
    }
    // A failed `zip.write` ends the schedule and comes back through `written`. With no delimiter
    // override, the user's byte-order-mark setting applies to this text.
    auto written = lib_gui::reports::write_message_schedule_csv(
        *model, settings->user, request.schedule_levels, csv_context, std::nullopt,
        [&zip](std::span<const std::uint8_t> text) { return zip.write(text); });
    if (!written) return std::unexpected(written.error());
    return zip.finish_entry();
}

// What the threads make: the plans of the ticked levels and the message schedule.
struct BundleParts {
    // Same length and order as the request's plan levels. A level that was skipped keeps an empty
    // slot, without entries or failure.
    std::vector<LevelPlanEntries> plans;
    // Empty until item 0 has run; after that it holds the entry or its failure.
    std::optional<lib_utils::Result<lib_utils::zip::CompressedZipEntry>> schedule;
};

// The message schedule (the longest part, first) and the levels' plans on several
// threads; the levels after one that failed are not made: that failure, or one before
// it, ends the export.
BundleParts make_bundle_parts(const ReportBundleRequest& request, const PlanExportOptions& plan_options,
                              std::string_view stem, std::string_view plan_suffix,
                              const lib_utils::zip::EntryOptions& entry_options,
                              const lib_i18n::ReportContext* csv_context) {
    const std::size_t count = request.plan_levels.size();
    const std::size_t threads =
        request.threads != 0 ? request.threads : std::min(lib_utils::hardware_threads(), kMaxBundleThreads);
    BundleParts parts;
    // Sized before the threads start: each then assigns its own element and the vector never
    // reallocates, so no lock is needed.
    parts.plans.resize(count);
    // `count` stands for "no failure yet", as every level index is below it.
    std::atomic<std::size_t> first_failure{count};
    // Item 0 is the schedule and item n is level n - 1: three levels make four items, and item 3
    // makes level 2. With no levels ticked the schedule is still made.
    lib_utils::parallel_for_each(count + 1, threads, [&](std::size_t, std::size_t item) {
        if (item == 0) {
            parts.schedule = schedule_entry(request, entry_options, csv_context, threads);
            return;
        }
        const std::size_t level = item - 1;
        // Only levels after the failure are skipped. If level 4 has failed, level 5 is passed over
        // but level 2 is still made, since a failure there would have to be reported instead.
        // Relaxed order is enough because this value only saves work; the results are read after
        // the loop has returned.
        if (level > first_failure.load(std::memory_order_relaxed)) return;
        parts.plans[level] = level_plan_entries(request, request.plan_levels[level], plan_options, stem, plan_suffix,
                                                entry_options);
        if (parts.plans[level].failure) {
            std::size_t known = first_failure.load(std::memory_order_relaxed);
            // Lowers the shared index to the smallest failing level. A failed exchange reloads
            // `known`, so the loop ends when this level is stored or an equal or lower one already
            // stands.
            while (level < known && !first_failure.compare_exchange_weak(known, level, std::memory_order_relaxed)) {
            }
        }
    });
    return parts;
}

}  // namespace

lib_utils::Result<ReportBundle> build_report_bundle(const ReportBundleRequest& request) {
    std::string stem;
    {
        // This guard and the settings guard below end with their blocks, before any part is made;
        // the schedule takes its own read locks on its thread.
        auto model = request.model.read();
        stem = lib_utils::sanitize_file_name_part(model->file_stem());
    }
    PlanExportOptions plan_options{.report = request.report, .settings = {}, .created = request.started};
    std::string plan_suffix;
    std::string boq_suffix;
    {
        auto settings = request.settings.read();
        // Copied once, so all plans use the same formats and layers even if the settings change
        // while they are being made.
        plan_options.settings = settings->report_export;
        plan_suffix = lib_utils::sanitize_file_name_part(settings->user.location_plan_suffix);
        boq_suffix = lib_utils::sanitize_file_name_part(settings->user.boq_suffix);
    }
    // The language choice concerns the two CSV files alone; the plans get the report context
    // either way.
    const lib_i18n::ReportContext* csv_context = request.csv_localised ? request.report : nullptr;

    // Worked out before the long work, so a date that cannot be formatted ends the export at once.
    auto date = iso_local_date(request.started);
    if (!date) return std::unexpected(date.error());
    const lib_utils::zip::EntryOptions entry_options{.modification_time = request.started};

    // The BoQ is made first; the plans and the message schedule on the threads; then
    // the entries in their order: plans level by level, the BoQ, the schedule. The
    // failures are reported in that order too.
    std::optional<lib_utils::timeline::Step> step("bill of quantities");
    auto boq = csv::bill_of_quantities_csv(request.model, request.settings, request.boq_levels, csv_context,
                                           std::nullopt);
    step.reset();
    step.emplace("plans and message schedule");
    BundleParts parts = make_bundle_parts(request, plan_options, stem, plan_suffix, entry_options, csv_context);
    step.reset();
    step.emplace("archive");
    lib_utils::zip::ZipWriter zip;
    // Skipped levels have empty slots that look like levels with nothing to export. They always
    // come after a failed one, so the loop returns that failure before it reaches them; this needs
    // the slots to be walked in order.
    for (LevelPlanEntries& level : parts.plans) {
        for (lib_utils::zip::CompressedZipEntry& entry : level.entries) {
            if (auto added = zip.add_entry(std::move(entry)); !added) return std::unexpected(added.error());
        }
        if (level.failure) return std::unexpected(std::move(*level.failure));
    }

    if (!boq) return std::unexpected(boq.error());
    std::string boq_name = fmt::format("{}{}.csv", stem, boq_suffix);
    if (request.csv_localised) boq_name = localised_csv_name(boq_name);
    if (auto added = zip.add_entry(std::move(boq_name), entry_options, *boq); !added) {
        return std::unexpected(added.error());
    }
    lib_utils::Bytes().swap(*boq);  // compressed: its text is not needed any more

    // The first dereference opens the optional, which item 0 has filled by now; the test is then
    // on the result inside it.
    if (!*parts.schedule) return std::unexpected(parts.schedule->error());
    if (auto added = zip.add_entry(std::move(**parts.schedule)); !added) return std::unexpected(added.error());

    auto archive = std::move(zip).finish();
    if (!archive) return std::unexpected(archive.error());
    return ReportBundle{std::move(*archive), fmt::format("{}-reports-{}.zip", stem, *date)};
}

}  // namespace lib_gui::reports
