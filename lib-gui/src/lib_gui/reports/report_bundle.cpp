#include "lib_gui/reports/report_bundle.hpp"

#include <cstdint>
#include <span>

#include <fmt/format.h>

#include "lib_gui/reports/csv.hpp"
#include "lib_gui/reports/message_schedule_csv.hpp"
#include "lib_model/model/model.hpp"
#include "lib_settings/user.hpp"
#include "lib_utils/file_names.hpp"
#include "lib_utils/zip_archive.hpp"

namespace lib_gui::reports {

std::string localised_csv_name(std::string_view name) {
    if (name.ends_with(".csv")) name.remove_suffix(4);
    return fmt::format("{}-localised.csv", name);
}

lib_utils::Result<std::string> iso_local_date(std::time_t time) {
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr && gmtime_r(&time, &local) == nullptr) {
        return lib_utils::fail("The date of the export cannot be formatted");
    }
    return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string level_name(const lib_model::model::Model& model, const lib_model::LevelKey& level) {
    if (const auto* found = model.levels.find(level)) return found->code;
    return fmt::format("{}", level);
}

lib_utils::Result<ReportBundle> build_report_bundle(const ReportBundleRequest& request) {
    std::string stem;
    {
        auto model = request.model.read();
        stem = lib_utils::sanitize_file_name_part(model->file_stem());
    }
    PlanExportOptions plan_options{request.report, {}};
    std::string plan_suffix;
    std::string boq_suffix;
    {
        auto settings = request.settings.read();
        plan_options.settings = settings->report_export;
        plan_suffix = lib_utils::sanitize_file_name_part(settings->user.location_plan_suffix);
        boq_suffix = lib_utils::sanitize_file_name_part(settings->user.boq_suffix);
    }
    const lib_i18n::ReportContext* csv_context = request.csv_localised ? request.report : nullptr;

    auto date = iso_local_date(request.started);
    if (!date) return std::unexpected(date.error());
    const lib_utils::zip::EntryOptions entry_options{.modification_time = request.started};
    lib_utils::zip::ZipWriter zip;
    // Each entry is compressed as it is added, straight from the caller's bytes.
    const auto add_entry = [&](std::string name, std::span<const std::uint8_t> bytes) -> lib_utils::Status {
        return zip.add_entry(std::move(name), entry_options, bytes);
    };

    // The BoQ is made before the plans; the message schedule, the largest table, is
    // written last, straight into its entry as its records are made (its rows and its
    // text are never held whole). Their failures are reported in the same order as the
    // entries, after the plans'.
    auto boq = csv::bill_of_quantities_csv(request.model, request.settings, request.boq_levels, csv_context,
                                           std::nullopt);

    for (const lib_model::LevelKey& level : request.plan_levels) {
        std::string name;
        {
            auto model = request.model.read();
            name = lib_utils::sanitize_file_name_part(level_name(*model, level));
        }
        if (plan_options.settings.export_to_pdf) {
            auto pdf = request.plans->pdf_bytes(level, plan_options);
            if (!pdf) return std::unexpected(pdf.error());
            if (auto added = add_entry(fmt::format("{}-{}{}.pdf", stem, name, plan_suffix), *pdf); !added) {
                return std::unexpected(added.error());
            }
        }
        if (plan_options.settings.export_to_svg) {
            auto svg = request.plans->svg_string(level, plan_options);
            if (!svg) return std::unexpected(svg.error());
            if (auto added = add_entry(fmt::format("{}-{}{}.svg", stem, name, plan_suffix),
                                       std::span(reinterpret_cast<const std::uint8_t*>(svg->data()), svg->size()));
                !added) {
                return std::unexpected(added.error());
            }
        }
    }

    if (!boq) return std::unexpected(boq.error());
    std::string boq_name = fmt::format("{}{}.csv", stem, boq_suffix);
    if (request.csv_localised) boq_name = localised_csv_name(boq_name);
    if (auto added = add_entry(std::move(boq_name), *boq); !added) return std::unexpected(added.error());
    lib_utils::Bytes().swap(*boq);  // compressed: its text is not needed any more

    {
        auto model = request.model.read();
        auto settings = request.settings.read();
        lib_settings::user::UserSettings named = settings->user;
        named.message_schedule_suffix = lib_utils::sanitize_file_name_part(named.message_schedule_suffix);
        std::string schedule_name = lib_utils::sanitize_file_name_part(
            lib_gui::reports::csv_file_name(*model, named));
        if (request.csv_localised) schedule_name = localised_csv_name(schedule_name);
        if (auto started = zip.start_entry(std::move(schedule_name), entry_options); !started) {
            return std::unexpected(started.error());
        }
        auto written = lib_gui::reports::write_message_schedule_csv(
            *model, settings->user, request.schedule_levels, csv_context, std::nullopt,
            [&zip](std::span<const std::uint8_t> text) { return zip.write(text); });
        if (!written) return std::unexpected(written.error());
    }

    auto archive = std::move(zip).finish();
    if (!archive) return std::unexpected(archive.error());
    return ReportBundle{std::move(*archive), fmt::format("{}-reports-{}.zip", stem, *date)};
}

}  // namespace lib_gui::reports
