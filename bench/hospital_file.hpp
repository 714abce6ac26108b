#pragma once
// The hospital project as one file (bench/hospital_model.hpp at `kHospital`: 40 levels,
// 120,000 path points, 160,000 segments, 13,300 signs with ten messages a face, about
// 247,000 messages, 25,000 destinations; about 283 MB of JSON), at full size or scaled
// (points, segments, signs and the dictionary scaled together, the levels kept), made
// once into the build folder's bench-data/ and kept there.
//
//     const std::filesystem::path file = bench_hospital_file::hospital_project_file();       // full size
//     const std::filesystem::path half = bench_hospital_file::hospital_project_file(0.5);

#include <cstddef>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "hospital_model.hpp"
#include "large_project_file.hpp"

namespace bench_hospital_file {

using bench_hospital::kHospital;

// The hospital at `scale` (1.0: `kHospital`): every count but the levels and the
// messages a face scaled.
inline bench_hospital::HospitalOptions scaled_hospital(double scale) {
    const auto times = [scale](std::size_t n) { return static_cast<std::size_t>(static_cast<double>(n) * scale); };
    bench_hospital::HospitalOptions o = kHospital;
    o.points = times(o.points);
    o.segments = times(o.segments);
    o.removed_points = times(o.removed_points);
    o.signs = times(o.signs);
    o.destinations = times(o.destinations);
    o.groups = times(o.groups);
    o.hierarchy_rows = times(o.hierarchy_rows);
    return o;
}

// The file's name in bench-data/, without its extension.
inline std::string hospital_file_name(double scale = 1.0) {
    return fmt::format("hospital-{}", static_cast<int>(scale * 100.0));
}

inline std::filesystem::path hospital_project_file(double scale = 1.0) {
    return bench_large_file::project_file(hospital_file_name(scale),
                                          [scale] { return bench_hospital::make_hospital_model(scaled_hospital(scale)); });
}

}  // namespace bench_hospital_file
