#pragma once
// The content stream of a PDF page as cairo writes paths: in the page's own coordinates
// (y down) under one flip of the axis ("q 1 0 0 -1 0 H cm"), each point rounded as cairo
// holds it (1/256 of a unit) and written with three decimals, a closed rectangle with
// sides along the axes as "x y w h re" (viewers snap such a rectangle to their
// pixels), colours as "r g b rg" and "RG", opacity through named graphics states,
// "B", "f" or "S" after each path. Forms ("/x{n} Do") are drawn unflipped, in the
// page's own space. Colours, pen and opacity are written when they change.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib_utils/image/pdf_page.hpp"

namespace lib_utils::image {

class PdfContent {
public:
    explicit PdfContent(double page_height);

    // Paints `part` of `page` with `paint` (the paint of something drawn: a fill of no
    // area or an empty pen left out).
    void path(const PdfPage& page, const PdfPage::PathPart& part, const PdfPaint& paint);
    // Draws the form named "/x{index}".
    void form(std::size_t index);
    // The content, complete.
    const std::string& finished();
    // The graphics states the content names: "/a{n} << /CA stroke /ca fill >> ...".
    std::string graphics_states() const;

private:
    void number(double v, int decimals);
    void point(double x, double y);
    void color(const PdfColor& c, std::string_view op);
    void select(const PdfPaint& paint);
    void unflip();
    bool rectangle(const PdfPage& page, const PdfPage::PathPart& part);

    std::string flip_;
    bool flipped_ = false;
    std::string text_;
    std::optional<PdfColor> fill_;
    std::optional<PdfColor> stroke_;
    double width_ = 1.0;
    double stroke_alpha_ = 1.0;
    double fill_alpha_ = 1.0;
    std::vector<std::pair<double, double>> alphas_;
};

}  // namespace lib_utils::image
