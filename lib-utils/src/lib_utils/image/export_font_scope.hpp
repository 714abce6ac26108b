#pragma once
// A scope in which SVG text drawn on this thread (librsvg lays it out) uses only the
// fonts of an export font set (svg_pdf.hpp), not the system's: the copied image of a
// plan selection shows the faces its PDF export would embed.

namespace lib_utils::image {

class ExportFontSet;

class ExportFontScope {
public:
    explicit ExportFontScope(const ExportFontSet& fonts);
    ~ExportFontScope();
    ExportFontScope(const ExportFontScope&) = delete;
    ExportFontScope& operator=(const ExportFontScope&) = delete;

private:
    void* previous_;  // the thread's font map before the scope
};

}  // namespace lib_utils::image
