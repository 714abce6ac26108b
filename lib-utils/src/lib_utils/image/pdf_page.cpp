/*
 * Stores each drawn item in a list for its kind and adds its kind and index to parts_, which alone
 * keeps the painting order across kinds. Verbs and coordinates of all paths share two flat lists,
 * and draw_path marks off the range added since its last call.
 */
#include "lib_utils/image/pdf_page.hpp"

namespace lib_utils::image {

void PdfPage::move_to(double x, double y) {
    verbs_.push_back(Verb::Move);
    points_.push_back(x);
    points_.push_back(y);
}

void PdfPage::line_to(double x, double y) {
    verbs_.push_back(Verb::Line);
    points_.push_back(x);
    points_.push_back(y);
}

void PdfPage::curve_to(double x1, double y1, double x2, double y2, double x3, double y3) {
    verbs_.push_back(Verb::Curve);
    points_.insert(points_.end(), {x1, y1, x2, y2, x3, y3});
}

void PdfPage::close_path() { verbs_.push_back(Verb::Close); }

void PdfPage::draw_path(const PdfPaint& paint) {
    const auto verbs_end = static_cast<std::uint32_t>(verbs_.size());
    // Nothing is recorded without new verbs. After a first move_to and line_to the path covers
    // verbs 0 to 2, and the next starts at verb 2 and point value 4.
    if (verbs_end > open_verbs_) {
        parts_.push_back({PartKind::Path, static_cast<std::uint32_t>(paths_.size())});
        paths_.push_back({open_verbs_, verbs_end, open_points_, paint});
    }
    open_verbs_ = verbs_end;
    open_points_ = static_cast<std::uint32_t>(points_.size());
}

void PdfPage::draw_text(PdfText text) {
    parts_.push_back({PartKind::Text, static_cast<std::uint32_t>(texts_.size())});
    texts_.push_back(std::move(text));
}

void PdfPage::draw_image(std::shared_ptr<const DynamicImage> image, const PdfRect& rect) {
    if (!image) return;
    parts_.push_back({PartKind::Image, static_cast<std::uint32_t>(images_.size())});
    images_.push_back({std::move(image), rect});
}

void PdfPage::draw_svg(std::string document, const PdfRect& viewport, const PdfRect& clip) {
    parts_.push_back({PartKind::Svg, static_cast<std::uint32_t>(drawings_.size())});
    drawings_.push_back({std::move(document), viewport, clip});
}

}  // namespace lib_utils::image
