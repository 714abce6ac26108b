#pragma once
// The plain steps of a level viewport's clipboard operations (copy, cut, paste, copy
// as image), apart from the viewport so that tests and benchmarks call them directly.
//
// Copy: the buffer of the selection holds the selected points, the selected segments
// with both their ends, the selected signs with their decision points (each point once;
// items the model no longer has are skipped), with bounds and centre.
//
// Paste: `build_paste_commands` turns a clipboard buffer into the commands of one
// paste at an offset, with fresh ids throughout. The list runs from its last item to
// its first (a batch command's order), arranged so that the steps run as: the point
// creations (last clipboard point first); each point's kind, then its name, comment
// and label position (last point first: setting the kind first keeps a target
// point's name, which a later kind change would clear); the segments, each created
// and then given its weight (last segment first); one creation of all signs; the
// signs' label positions (last sign first). Segments and signs whose points are not in
// the buffer are left out; so are signs whose sign type the project lacks (listed in
// `missing_sign_types`, each once, so the caller can say so): the rest is pasted whole.
//
// Copy as image: the selection's SVG is drawn at the GUI's pixels per point, scaled
// down so that its longer side is at most `kCopyImageMaxSide` pixels, in horizontal
// bands on several threads when asked (the same pixels as one pass).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib_geometry/types.hpp"
#include "lib_gui/plan/clipboard.hpp"
#include "lib_gui/plan/viewport/interaction_state.hpp"
#include "lib_model/commands/undoable.hpp"
#include "lib_model/commands/multi.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/clipboard.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/image/svg_raster.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::plan::viewport {

class Selection;

// A pasted segment whose weight is within this of 1 keeps the weight it is created with.
inline constexpr float kPasteWeightEpsilon = 1.1920929e-7f;
// The longer side of a copied image at most, in pixels.
inline constexpr std::uint32_t kCopyImageMaxSide = 4096;

// The buffer of `selection` on `level`, as `model` holds it; none when nothing is selected.
[[nodiscard]] std::optional<lib_gui::plan::Clipboard> build_clipboard_from_selection(
    const Selection& selection, const lib_model::model::Model& model, const lib_model::LevelKey& level);
// Builds the buffer (under the model's read lock), makes it `shared`'s content and puts
// its payload text (when it has one) on the system clipboard; false, changing nothing,
// when nothing is selected.
bool copy_selection_to_clipboard_with_os(const Selection& selection, const lib_model::commands::ModelHandle& model,
                                         const lib_model::LevelKey& level, lib_gui::plan::Clipboard& shared);

struct PasteCommands {
    std::vector<lib_model::commands::CompositeItem> commands;
    PasteSelection selection;
    std::vector<lib_model::SignTypeKey> missing_sign_types;  // in first-seen order
};

// The commands of a paste of `buffer` onto `level`, every position moved by `offset`.
// `sign_type_exists` answers for the project's sign types.
[[nodiscard]] PasteCommands build_paste_commands(const lib_gui::plan::Clipboard& buffer,
                                                 const lib_model::LevelKey& level, lib_geometry::Vec2 offset,
                                                 const std::function<bool(const lib_model::SignTypeKey&)>& sign_type_exists);

// The SVG text of a selection and its size in SVG user units.
struct SelectionSvg {
    std::string svg;
    float width = 0.0f;
    float height = 0.0f;
};

// The pixel size and the scale of a copied image of a `width` × `height` drawing at
// `pixels_per_point` (1 when not above zero): each side max(side, 1) × scale rounded
// up; when a side exceeds the cap the scale shrinks so that the longer side fits.
struct CopyImagePlan {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    float scale = 1.0f;
    bool operator==(const CopyImagePlan&) const = default;
};
[[nodiscard]] CopyImagePlan copy_image_plan(float width, float height, float pixels_per_point);

// The selection's SVG drawn as a clipboard image (premultiplied colours) by
// `copy_image_plan`; the SVG reader's or the rasteriser's error otherwise. With more
// than one thread in `drawing` it is drawn in bands; its text is laid out in
// `drawing.fonts` when given, else in the calling thread's fonts (one thread) or the
// system's (bands).
[[nodiscard]] lib_utils::Result<lib_utils::clipboard::ClipboardImage> rasterize_selection_image(
    const SelectionSvg& selection, float pixels_per_point, const lib_utils::image::SvgBands& drawing = {});

}  // namespace lib_gui::plan::viewport
