/*
 * Builds the page's content as one growing string, remembering the colours, pen width and opacity
 * last written so that unchanged ones are skipped. Each path opens the flipped section if it is
 * closed, brings the graphics state up to date, then writes its geometry and a painting operator.
 * Drawing a form or finishing closes that section and forgets the remembered state along with it.
 * The opacity pairs gather as paths are added, so the graphics states are to be read after the
 * last path.
 */
#include "lib_utils/image/pdf_content.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "lib_utils/image/pdf_objects.hpp"

namespace lib_utils::image {
namespace {

// A coordinate as cairo holds it: rounded to 1/256.
double cairo_fixed(double v) { return std::nearbyint(v * 256.0) / 256.0; }

// Alpha is left out because opacity travels through the named graphics states; an empty `b`
// matches nothing, which forces the colour to be written.
bool same_rgb(const PdfColor& a, const std::optional<PdfColor>& b) {
    return b && a.r == b->r && a.g == b->g && a.b == b->b;
}

}  // namespace

PdfContent::PdfContent(double page_height) {
    // Maps y to `page_height` - y: on a page 842 high, y 100 lands at 742. The `q` is paired with
    // the `Q` in `unflip`.
    flip_ = "q 1 0 0 -1 0 ";
    pdf::append_number(flip_, page_height, 6);
    flip_ += " cm\n";
    // Stands before the first `q`, so the `Q` that ends a flipped part does not undo it.
    text_ = "4 M\n";  // SVG's mitre limit
}

void PdfContent::path(const PdfPage& page, const PdfPage::PathPart& part, const PdfPaint& paint) {
    if (!flipped_) {
        text_ += flip_;
        flipped_ = true;
    }
    select(paint);
    // On success `rectangle` has written the whole geometry; on failure it has written nothing and
    // the verbs are walked instead.
    if (!rectangle(page, part)) {
        const auto& verbs = page.verbs();
        // Must advance by exactly the coordinates each verb owns: 2 for a move or line, 6 for a
        // curve, none for a close.
        const double* p = page.points().data() + part.points_begin;
        for (std::uint32_t v = part.verbs_begin; v < part.verbs_end; ++v) {
            switch (verbs[v]) {
                case PdfPage::Verb::Move:
                    point(p[0], p[1]);
                    text_ += "m ";
                    p += 2;
                    break;
                case PdfPage::Verb::Line:
                    point(p[0], p[1]);
                    text_ += "l ";
                    p += 2;
                    break;
                case PdfPage::Verb::Curve:
                    point(p[0], p[1]);
                    point(p[2], p[3]);
                    point(p[4], p[5]);
                    text_ += "c ";
                    p += 6;
                    break;
                case PdfPage::Verb::Close: text_ += "h "; break;
            }
        }
    }
    // Relies on a fill or a stroke being present, since `S` is also what remains when both are
    // absent.
    text_ += paint.fill && paint.stroke ? "B\n" : (paint.fill ? "f\n" : "S\n");
}

void PdfContent::form(std::size_t index) {
    unflip();
    text_ += fmt::format("/x{} Do\n", index);
}

const std::string& PdfContent::finished() {
    unflip();
    return text_;
}

std::string PdfContent::graphics_states() const {
    std::string out;
    // The name is the position in `alphas_`, the same number `select` writes; entries are only
    // appended, so names already in the content stay valid.
    for (std::size_t i = 0; i < alphas_.size(); ++i) {
        out += fmt::format("/a{} << /CA ", i);
        pdf::append_number(out, alphas_[i].first, 6);
        out += " /ca ";
        pdf::append_number(out, alphas_[i].second, 6);
        out += " >> ";
    }
    return out;
}

void PdfContent::number(double v, int decimals) {
    pdf::append_number(text_, v, decimals);
    text_ += ' ';
}

void PdfContent::point(double x, double y) {
    // 10.3 becomes 2637/256 = 10.30078125 before it is written.
    number(cairo_fixed(x), 3);
    number(cairo_fixed(y), 3);
}

void PdfContent::color(const PdfColor& c, std::string_view op) {
    number(c.r / 255.0, 6);
    number(c.g / 255.0, 6);
    number(c.b / 255.0, 6);
    text_ += op;
    text_ += ' ';
}

// The graphics state is back to the page's when the flipped part ends: colours, pen
// and opacity as the next path finds them are written again.
void PdfContent::unflip() {
    if (!flipped_) return;
    text_ += "Q\n";
    flipped_ = false;
    // Emptied rather than set to black, so the next path writes its colour in any case; the width
    // and opacities go back to the PDF defaults of 1.
    fill_.reset();
    stroke_.reset();
    width_ = 1.0;
    stroke_alpha_ = 1.0;
    fill_alpha_ = 1.0;
}

void PdfContent::select(const PdfPaint& paint) {
    // A side that is not painted keeps its current opacity, which avoids a switch that would
    // change nothing visible.
    const double stroke_alpha = paint.stroke ? paint.stroke->alpha : stroke_alpha_;
    const double fill_alpha = paint.fill ? paint.fill->alpha : fill_alpha_;
    if (stroke_alpha != stroke_alpha_ || fill_alpha != fill_alpha_) {
        const auto wanted = std::make_pair(stroke_alpha, fill_alpha);
        auto found = std::find(alphas_.begin(), alphas_.end(), wanted);
        // One state sets both opacities, so pairs are stored: a half-transparent fill after opaque
        // painting adds (1, 0.5), and going back to opaque adds (1, 1).
        if (found == alphas_.end()) found = alphas_.insert(alphas_.end(), wanted);
        text_ += fmt::format("/a{} gs ", found - alphas_.begin());
        stroke_alpha_ = stroke_alpha;
        fill_alpha_ = fill_alpha;
    }
    if (paint.fill && !same_rgb(*paint.fill, fill_)) {
        color(*paint.fill, "rg");
        fill_ = *paint.fill;
    }
    if (paint.stroke) {
        if (!same_rgb(*paint.stroke, stroke_)) {
            color(*paint.stroke, "RG");
            stroke_ = *paint.stroke;
        }
        if (paint.stroke_width != width_) {
            number(paint.stroke_width, 6);
            text_ += "w ";
            width_ = paint.stroke_width;
        }
    }
}

// A path of one closed rectangle with sides along the axes is written "x y w h re",
// as cairo writes it (viewers snap such a rectangle to their pixels).
bool PdfContent::rectangle(const PdfPage& page, const PdfPage::PathPart& part) {
    const auto& verbs = page.verbs();
    const std::uint32_t n = part.verbs_end - part.verbs_begin;
    // Five verbs are a move, three lines and a close; six have a fourth line, which must end
    // exactly on the start point.
    if (n != 5 && n != 6) return false;
    const PdfPage::Verb* v = verbs.data() + part.verbs_begin;
    if (v[0] != PdfPage::Verb::Move || v[1] != PdfPage::Verb::Line || v[2] != PdfPage::Verb::Line ||
        v[3] != PdfPage::Verb::Line || v[n - 1] != PdfPage::Verb::Close || (n == 6 && v[4] != PdfPage::Verb::Line)) {
        return false;
    }
    const double* p = page.points().data() + part.points_begin;
    if (n == 6 && (p[8] != p[0] || p[9] != p[1])) return false;
    // `across` has a horizontal first side, `down` a vertical one. The corners (10,20), (30,20),
    // (30,50), (10,50) pass as `across` and give x 10, y 20, width 20, height 30.
    const bool across = p[1] == p[3] && p[2] == p[4] && p[5] == p[7] && p[6] == p[0];
    const bool down = p[0] == p[2] && p[3] == p[5] && p[4] == p[6] && p[7] == p[1];
    if (!across && !down) return false;
    // Three corners suffice, as they already include two opposite ones. Edges are rounded before
    // the size is taken, so they fall where the same points would in an ordinary path.
    const double x0 = cairo_fixed(std::min({p[0], p[2], p[4]}));
    const double x1 = cairo_fixed(std::max({p[0], p[2], p[4]}));
    const double y0 = cairo_fixed(std::min({p[1], p[3], p[5]}));
    const double y1 = cairo_fixed(std::max({p[1], p[3], p[5]}));
    number(x0, 3);
    number(y0, 3);
    number(x1 - x0, 3);
    number(y1 - y0, 3);
    text_ += "re ";
    return true;
}

}  // namespace lib_utils::image
