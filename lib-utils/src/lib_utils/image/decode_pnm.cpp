// The portable-anymap family: PBM (P1, P4), PGM (P2, P5), PPM (P3, P6) and PAM (P7).
// Samples are scaled from the file's maximum value to the full range of 8 bits
// (maximum up to 255) or 16 bits (maximum above 255). PBM's 1 is black.
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "lib_utils/image/decoders.hpp"

namespace lib_utils::image::detail {
namespace {

constexpr std::string_view kName = "PNM";

// A read position over bytes it does not own. Neither peek nor advance checks the end, so callers
// test at_end before peeking.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool at_end() const { return pos_ >= bytes_.size(); }
    std::size_t pos() const { return pos_; }
    std::uint8_t peek() const { return bytes_[pos_]; }
    void advance(std::size_t n = 1) { pos_ += n; }
    // Clamped because advance may move past the end, where subspan would be undefined.
    std::span<const std::uint8_t> rest() const { return bytes_.subspan(std::min(pos_, bytes_.size())); }

    static bool is_space(std::uint8_t c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    // Skips white space and comments (from '#' to the end of the line).
    void skip_blank() {
        while (!at_end()) {
            if (is_space(peek())) {
                // This also consumes the line end at which a comment stops, so a run of comments
                // and blank lines is skipped in one call.
                advance();
            } else if (peek() == '#') {
                while (!at_end() && peek() != '\n' && peek() != '\r') advance();
            } else {
                break;
            }
        }
    }

    // A decimal number after optional blanks; nothing when there is none or it overflows.
    std::optional<std::uint64_t> number() {
        skip_blank();
        std::uint64_t value = 0;
        std::size_t digits = 0;
        while (!at_end() && peek() >= '0' && peek() <= '9') {
            // Tested before the multiplication, so value * 10 + 9 always fits in 64 bits. The
            // result can still exceed 32 bits (up to 42949672959), so callers must check the range
            // before narrowing.
            if (value > 0xFFFFFFFFull) return std::nullopt;
            value = value * 10 + (peek() - '0');
            advance();
            ++digits;
        }
        // The character that ended the number stays unread, which lets the caller check the
        // separator after the header itself.
        if (digits == 0) return std::nullopt;
        return value;
    }

    // The rest of the current line (without the line end), then past the line end.
    std::string_view line() {
        std::size_t start = pos_;
        while (!at_end() && peek() != '\n') advance();
        // The view points into the input bytes and is valid as long as they are.
        std::string_view text(reinterpret_cast<const char*>(bytes_.data()) + start, pos_ - start);
        if (!at_end()) advance();
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        return text;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// The defaults matter: a PBM header gives no maximum, so max_value stays 1, and it passes the same
// range check as the other kinds.
struct Header {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t depth = 1;  // channels in the file
    std::uint64_t max_value = 1;
    bool bitmap = false;  // PBM: 1 is black
    bool ascii = false;
};

std::unexpected<Error> format_error(std::string_view detail) {
    return fail("Format error decoding {}: {}", kName, detail);
}

// Reads key and value lines in any order up to ENDHDR, leaving the cursor on the first raster
// byte. When a key is repeated, the last value wins.
Result<Header> read_pam_header(Cursor& in) {
    Header h;
    std::string tuple_type;
    bool have_width = false, have_height = false, have_depth = false, have_max = false;
    for (;;) {
        if (in.at_end()) return format_error("the PAM header has no ENDHDR");
        std::string_view line = in.line();
        while (!line.empty() && Cursor::is_space(static_cast<std::uint8_t>(line.front()))) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        std::size_t split = 0;
        while (split < line.size() && !Cursor::is_space(static_cast<std::uint8_t>(line[split]))) ++split;
        std::string_view key = line.substr(0, split);
        std::string_view value = line.substr(split);
        while (!value.empty() && Cursor::is_space(static_cast<std::uint8_t>(value.front()))) value.remove_prefix(1);
        while (!value.empty() && Cursor::is_space(static_cast<std::uint8_t>(value.back()))) value.remove_suffix(1);
        // Tested before the number is parsed, because ENDHDR carries no value and would be refused
        // as an invalid line.
        if (key == "ENDHDR") break;
        if (key == "TUPLTYPE") {
            tuple_type = std::string(value);
            continue;
        }
        std::uint64_t number = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The whole value must be digits: an empty value, one too large for 64 bits, or one such
        // as '12x' is refused.
        if (ec != std::errc{} || end != value.data() + value.size()) {
            return format_error(fmt::format("invalid PAM header line '{}'", line));
        }
        if (key == "WIDTH") h.width = number, have_width = true;
        else if (key == "HEIGHT") h.height = number, have_height = true;
        else if (key == "DEPTH") h.depth = number, have_depth = true;
        else if (key == "MAXVAL") h.max_value = number, have_max = true;
        else return format_error(fmt::format("unknown PAM header line '{}'", line));
    }
    if (!have_width || !have_height || !have_depth || !have_max) {
        return format_error("the PAM header lacks WIDTH, HEIGHT, DEPTH or MAXVAL");
    }
    // layout_of relies on this range, as its default case takes whatever is not 1, 2 or 3 as four
    // channels.
    if (h.depth < 1 || h.depth > 4) return format_error(fmt::format("unsupported PAM depth {}", h.depth));
    // The tuple type, when given, must agree with the depth.
    if (!tuple_type.empty()) {
        std::uint64_t expected = tuple_type == "BLACKANDWHITE" || tuple_type == "GRAYSCALE" ? 1
                               : tuple_type == "BLACKANDWHITE_ALPHA" || tuple_type == "GRAYSCALE_ALPHA" ? 2
                               : tuple_type == "RGB" ? 3
                               : tuple_type == "RGB_ALPHA" ? 4
                               : 0;
        // 0 marks an unknown name. A known one must match exactly: RGB with DEPTH 4 is refused
        // below.
        if (expected == 0) return format_error(fmt::format("unsupported PAM tuple type {}", tuple_type));
        if (expected != h.depth) return format_error("the PAM tuple type does not match its depth");
    }
    return h;
}

PixelLayout layout_of(const Header& h) {
    const bool sixteen = h.max_value > 255;
    switch (h.depth) {
        case 1: return sixteen ? PixelLayout::L16 : PixelLayout::L8;
        case 2: return sixteen ? PixelLayout::La16 : PixelLayout::La8;
        case 3: return sixteen ? PixelLayout::Rgb16 : PixelLayout::Rgb8;
        default: return sixteen ? PixelLayout::Rgba16 : PixelLayout::Rgba8;
    }
}

}  // namespace

// Parses either header style into one Header, checks the maximum, the size caps and the raster
// length in that order, then allocates the image and fills it with the loop for its kind.
Result<DynamicImage> decode_pnm(std::span<const std::uint8_t> bytes) {
    Cursor in(bytes);
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '7') {
        return format_error("not a portable anymap");
    }
    const char kind = static_cast<char>(bytes[1]);
    in.advance(2);

    Header h;
    if (kind == '7') {
        if (in.at_end() || !Cursor::is_space(in.peek())) return format_error("invalid PAM signature");
        // Drops the rest of the signature line, so that the header reader starts on a fresh line.
        in.line();
        auto pam = read_pam_header(in);
        if (!pam) return std::unexpected(pam.error());
        h = *pam;
    } else {
        // The digits '1' to '3' are the text forms and '4' to '6' their binary counterparts in the
        // same order.
        h.ascii = kind <= '3';
        h.bitmap = kind == '1' || kind == '4';
        h.depth = (kind == '3' || kind == '6') ? 3 : 1;
        auto width = in.number();
        auto height = in.number();
        if (!width || !height) return format_error("invalid image size in the header");
        h.width = *width;
        h.height = *height;
        if (!h.bitmap) {
            auto max_value = in.number();
            if (!max_value) return format_error("invalid maximum value in the header");
            h.max_value = *max_value;
        }
        if (!h.ascii) {
            // Exactly one white-space character separates the header from the raster.
            if (in.at_end() || !Cursor::is_space(in.peek())) return format_error("invalid header end");
            // Skipping more would eat pixels, since a binary sample may itself have the value of a
            // space or a '#'.
            in.advance();
        }
    }
    // Zero would divide by zero in store, and anything above 65535 would not fit a 16-bit sample.
    if (h.max_value < 1 || h.max_value > 65535) {
        return format_error(fmt::format("invalid maximum value {}", h.max_value));
    }
    const PixelLayout layout = layout_of(h);
    // Must come before the products and the narrowing to 32 bits below, as a PAM width or height
    // can be any 64-bit number.
    if (auto fits = check_image_size(h.width, h.height, layout); !fits) {
        return std::unexpected(fits.error());
    }

    // Every sample takes at least a bit (PBM), a byte or a digit of the file: a header
    // that promises more than the file holds is refused before the pixels are allocated.
    const std::uint64_t min_raster = kind == '4' ? (h.width + 7) / 8 * h.height
                                   : kind == '1' ? h.width * h.height
                                   : h.width * h.height * h.depth * (h.max_value > 255 && !h.ascii ? 2 : 1);
    // For example, a 4 × 2 P6 file needs 24 bytes with maximum 255 and 48 with 65535, while a P4
    // row of 10 pixels takes 2 bytes. For the text forms this is a lower bound, so their loops
    // still check for the end.
    if (in.rest().size() < min_raster) return format_error("not enough image data");

    DynamicImage image = DynamicImage::blank(static_cast<std::uint32_t>(h.width),
                                             static_cast<std::uint32_t>(h.height), layout);
    const std::size_t samples = image.pixel_count() * h.depth;
    const bool sixteen = h.max_value > 255;
    const std::uint32_t full = sixteen ? 65535u : 255u;
    // Scales one sample, rounding to nearest, and writes it at sample index i; false means it
    // exceeds the maximum. With maximum 100, 50 becomes (50 * 255 + 50) / 100 = 128.
    auto store = [&](std::size_t i, std::uint32_t value) -> bool {
        if (value > h.max_value) return false;
        // The inversion is for P1 and P4; a PAM with MAXVAL 1 takes the scaling branch, where 1
        // becomes 255.
        std::uint32_t scaled = h.bitmap ? (value ? 0u : 255u)
                                        : static_cast<std::uint32_t>(
                                              (std::uint64_t{value} * full + h.max_value / 2) / h.max_value);
        if (sixteen) {
            auto v = static_cast<std::uint16_t>(scaled);
            // Samples of 16 bits are kept in the machine's own byte order; memcpy avoids an
            // unaligned write into the byte buffer.
            std::memcpy(image.pixels.data() + i * 2, &v, 2);
        } else {
            image.pixels[i] = static_cast<std::uint8_t>(scaled);
        }
        return true;
    };

    if (kind == '4') {
        // Packed bits, each row starting on a byte boundary.
        const std::size_t row_bytes = (image.width + 7) / 8;
        std::span<const std::uint8_t> raster = in.rest();  // long enough: checked above
        for (std::uint32_t y = 0; y < image.height; ++y) {
            for (std::uint32_t x = 0; x < image.width; ++x) {
                // The leftmost pixel is the highest bit: x = 10 reads byte 1 of the row shifted
                // right by 5. Padding bits at a row's end are never read.
                std::uint8_t bit = (raster[y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
                // The result can be ignored, as a bit never exceeds the maximum of 1.
                store(std::size_t{y} * image.width + x, bit);
            }
        }
    } else if (kind == '1') {
        // ASCII bits: '0' and '1', white space optional between them.
        for (std::size_t i = 0; i < samples; ++i) {
            in.skip_blank();
            if (in.at_end()) return format_error("not enough image data");
            std::uint8_t c = in.peek();
            // Read one character at a time because number() would take '1011' as a single value
            // instead of four pixels.
            if (c != '0' && c != '1') return format_error("invalid sample in ASCII data");
            in.advance();
            store(i, c == '1');
        }
    } else if (h.ascii) {
        for (std::size_t i = 0; i < samples; ++i) {
            auto value = in.number();
            if (!value) return format_error("not enough image data");
            // Clamped before narrowing: 4294967296 would become 0 in 32 bits and pass, whereas
            // 65536 is above every allowed maximum and is refused.
            if (!store(i, static_cast<std::uint32_t>(std::min<std::uint64_t>(*value, 0x10000)))) {
                return format_error("a sample is above the maximum value");
            }
        }
    } else {
        std::span<const std::uint8_t> raster = in.rest();  // long enough: checked above
        // Scaling from 255 to 255 changes nothing and the channels are interleaved alike on both
        // sides, so one copy does it.
        if (!sixteen && h.max_value == 255) {  // the common case: samples as they are
            std::memcpy(image.pixels.data(), raster.data(), samples);
            return image;
        }
        for (std::size_t i = 0; i < samples; ++i) {
            // The file stores 16-bit samples high byte first: 01 02 is 258.
            std::uint32_t value = sixteen ? (std::uint32_t{raster[2 * i]} << 8 | raster[2 * i + 1])
                                          : raster[i];
            if (!store(i, value)) return format_error("a sample is above the maximum value");
        }
    }
    return image;
}

}  // namespace lib_utils::image::detail
