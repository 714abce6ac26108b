#pragma once
// SVG documents converted to one-page PDF files (librsvg drawing onto a cairo PDF
// surface), with a font set of their own.
//
// Export fonts: an `ExportFontDb` lists font files and the family names documents use
// for them (a face whose own family differs, "Noto Sans CJK SC", is aliased to the
// documents' name, "Noto Sans SC") and the family that stands for "sans-serif". It
// becomes an `ExportFontSet`, a private fontconfig configuration holding only those
// files: no system font takes part, and nothing outside the conversion sees the set.
// A set is built once and shared; building reads only the fonts' names and coverage.
//
// The conversion: the page measures the document's view box in points (72 dots per
// inch: one document unit is one point; a document without view box takes its own
// size at 72 dots per inch); streams are compressed; text stays text, with subsets of
// its fonts embedded; what must be rasterised is drawn at 1.5 × (108 dots per inch).
// The document is read as the rasteriser reads it (svg_raster.hpp): no base location
// (nothing outside it is loaded), at most kMaxSvgBytes long, compressed documents
// inflated with the cap counted, the planner's own limits first. Runs on the caller's thread; several threads may convert at once with the
// same set.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lib_utils/bytes.hpp"
#include "lib_utils/error.hpp"

namespace lib_utils::image {

struct ExportFontFile {
    std::string path;
    std::string family;       // the name documents use
    std::string face_family;  // the family inside the file, when it differs; else empty
};

struct ExportFontDb {
    std::vector<ExportFontFile> files;
    std::string sans_serif_family;

    void load_font_file(std::string path, std::string family, std::string face_family = {}) {
        files.push_back({std::move(path), std::move(family), std::move(face_family)});
    }
    void set_sans_serif_family(std::string family) { sans_serif_family = std::move(family); }
};

class ExportFontSet {
public:
    // Files that are missing or hold no font are left out without a word (their texts
    // then fall back to another face of the set).
    static std::shared_ptr<const ExportFontSet> build(const ExportFontDb& db);
    ~ExportFontSet();
    ExportFontSet(const ExportFontSet&) = delete;
    ExportFontSet& operator=(const ExportFontSet&) = delete;

    // The families of the faces the set holds, in the order fontconfig lists them.
    std::vector<std::string> families() const;
    // The private configuration (an `FcConfig*`) and a number no other set has.
    void* config() const { return config_; }
    std::uint64_t serial() const { return serial_; }

private:
    ExportFontSet(void* config, std::uint64_t serial) : config_(config), serial_(serial) {}
    void* config_;
    std::uint64_t serial_;
};

// The PDF file. Errors: the SVG reader's message when the text does not read; " librsvg
// conversion error {description}" when drawing or writing the page fails.
Result<Bytes> svg_to_pdf(std::span<const std::uint8_t> svg, const ExportFontSet& fonts);

}  // namespace lib_utils::image
