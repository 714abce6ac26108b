#pragma once
// The Pango font map of an export font set (svg_pdf.hpp) on the calling thread: made
// on the thread's first use of that set and kept for the thread's life (font maps must
// stay on their thread). Only the image library's sources include this header.

#include <pango/pango.h>

namespace lib_utils::image {

class ExportFontSet;

PangoFontMap* export_font_map_for_thread(const ExportFontSet& fonts);

}  // namespace lib_utils::image
