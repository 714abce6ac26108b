/*
 * Puts text and images behind one clipboard object. Text calls are forwarded to the text clipboard
 * handed in, while images go through GTK and are converted between premultiplied RGBA and GTK's
 * straight alpha on the way out and in. Setting an image gives GTK a heap record and two
 * callbacks: one delivers the image when a program asks for it, the other frees the record when
 * the offer ends. The record and the clipboard object share a flag that says whether our image is
 * still offered, and `pump` runs GTK's events only while it is set.
 */
#include "platform/system_clipboard.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/glfw_clipboard.hpp"
#include "platform/gtk_start.hpp"

namespace platform {
namespace {

using lib_utils::clipboard::ClipboardImage;

// The straight-alpha pixel buffer of a premultiplied image (GTK's images are straight).
GdkPixbuf* pixbuf_of(const ClipboardImage& image) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                       static_cast<int>(image.height));
    if (pixbuf == nullptr) return nullptr;
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* in = image.rgba.data() + std::size_t{y} * image.width * 4;
        // GdkPixbuf may pad its rows, so output rows are found by the row stride; the input is
        // packed tightly at width * 4 bytes a row.
        guchar* out = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (std::uint32_t x = 0; x < image.width; ++x, in += 4, out += 4) {
            const unsigned a = in[3];
            for (int c = 0; c < 3; ++c) {
                // Divides by alpha, rounded to nearest: a stored 64 at alpha 128 gives (64 * 255 +
                // 64) / 128 = 128. Alpha 0 gives black instead of a division by zero, and the cap
                // keeps a colour larger than its alpha from wrapping round in the cast.
                out[c] = a == 0 ? 0 : static_cast<guchar>(std::min(255u, (in[c] * 255u + a / 2) / a));
            }
            out[3] = static_cast<guchar>(a);
        }
    }
    return pixbuf;
}

// The premultiplied image of a GTK pixel buffer (with or without alpha).
ClipboardImage image_of(GdkPixbuf* pixbuf) {
    ClipboardImage image;
    image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
    image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    image.rgba.resize(std::size_t{image.width} * image.height * 4);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const guchar* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint8_t* out = image.rgba.data() + std::size_t{y} * image.width * 4;
        // The input steps by 3 or 4 bytes a pixel, the output by 4 in either case.
        for (std::uint32_t x = 0; x < image.width; ++x, in += channels, out += 4) {
            // Without an alpha channel in[3] would belong to the next pixel, so the pixel counts
            // as opaque.
            const unsigned a = alpha ? in[3] : 255u;
            // The reverse of the division in `pixbuf_of`, also rounded: 128 at alpha 128 gives
            // (16384 + 127) / 255 = 64.
            for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((in[c] * a + 127u) / 255u);
            out[3] = static_cast<std::uint8_t>(a);
        }
    }
    return image;
}

// What GTK holds while our image is on the clipboard; freed when GTK lets it go.
struct OfferedImage {
    GdkPixbuf* pixbuf = nullptr;
    // Shared, not a plain pointer, because GTK may release the image after the clipboard object is
    // gone.
    std::shared_ptr<bool> owned;  // the clipboard object's flag
};

// The format number goes unused: GTK encodes the pixbuf for whichever target the selection asks
// for.
void serve_image(GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
    gtk_selection_data_set_pixbuf(selection, static_cast<OfferedImage*>(data)->pixbuf);
}

// Once GTK has accepted the offer this is the one place that frees the record and its pixbuf.
void release_image(GtkClipboard*, gpointer data) {
    auto* offered = static_cast<OfferedImage*>(data);
    *offered->owned = false;
    g_object_unref(offered->pixbuf);
    delete offered;
}

class SystemClipboard final : public lib_utils::clipboard::Clipboard {
public:
    explicit SystemClipboard(std::shared_ptr<lib_utils::clipboard::Clipboard> text) : text_(std::move(text)) {}

    lib_utils::Status set_text(std::string_view text) override { return text_->set_text(text); }
    std::optional<std::string> text() override { return text_->text(); }

    lib_utils::Status set_image(const ClipboardImage& image) override {
        // Checked before `pixbuf_of`, which indexes the bytes by width and height with no bounds
        // check of its own.
        if (!image.is_well_formed()) {
            return lib_utils::fail("The clipboard image of {}x{} pixels has {} bytes", image.width, image.height,
                                   image.rgba.size());
        }
        if (!detail::gtk_available()) return lib_utils::fail("GTK clipboard: GTK is not available");
        GdkPixbuf* pixbuf = pixbuf_of(image);
        if (pixbuf == nullptr) return lib_utils::fail("GTK clipboard: no memory for the image");

        GtkTargetList* list = gtk_target_list_new(nullptr, 0);
        // TRUE limits the list to formats that GdkPixbuf can write, since each one offered must be
        // encoded on request.
        gtk_target_list_add_image_targets(list, 0, TRUE);
        int count = 0;
        GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
        gtk_target_list_unref(list);

        // The record takes over the one reference to the pixbuf and a share of the flag.
        auto* offered = new OfferedImage{pixbuf, owned_};
        GtkClipboard* board = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        // Replacing our own earlier image releases it first (which clears the flag).
        const gboolean taken = gtk_clipboard_set_with_data(board, targets, static_cast<guint>(count), serve_image,
                                                           release_image, offered);
        gtk_target_table_free(targets, count);
        // When GTK refuses the offer it never calls `release_image`, so the record and the pixbuf
        // are freed here. The flag is set only after a successful call: set earlier, it would be
        // cleared again by the release of our previous image.
        if (!taken) {
            g_object_unref(pixbuf);
            delete offered;
            return lib_utils::fail("GTK clipboard: the clipboard could not be taken");
        }
        *owned_ = true;
        detail::pump_gtk_events();
        return lib_utils::ok();
    }

    std::optional<ClipboardImage> image() override {
        if (!detail::gtk_available()) return std::nullopt;
        // Blocks until the clipboard's owner has answered, running GTK's main loop meanwhile. The
        // returned pixbuf belongs to us and is released once its pixels are copied.
        GdkPixbuf* pixbuf = gtk_clipboard_wait_for_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
        if (pixbuf == nullptr) return std::nullopt;
        ClipboardImage image = image_of(pixbuf);
        g_object_unref(pixbuf);
        return image;
    }

    bool pump() override {
        // With no image of ours on offer this returns without calling GTK, so polling every frame
        // does not start it.
        if (!*owned_) return false;
        detail::pump_gtk_events();
        // Read again, because the events just run may have included the release of our image.
        return *owned_;
    }

private:
    std::shared_ptr<lib_utils::clipboard::Clipboard> text_;
    std::shared_ptr<bool> owned_ = std::make_shared<bool>(false);
};

}  // namespace

std::shared_ptr<lib_utils::clipboard::Clipboard> make_system_clipboard(
    std::shared_ptr<lib_utils::clipboard::Clipboard> text_clipboard) {
    return std::make_shared<SystemClipboard>(std::move(text_clipboard));
}

void install_system_clipboard() {
    lib_utils::clipboard::install_clipboard(make_system_clipboard(make_glfw_clipboard()));
}

}  // namespace platform
