// The scans of a JPEG file counted before it is decoded. A progressive file is drawn
// in several scans, each a pass over every block of the components it holds: the
// decoding time grows with the scans times the pixels, and nothing in the format
// bounds the scans. Files from cameras and encoders hold about ten.
#include "lib_utils/image/decoders.hpp"

namespace lib_utils::image::detail {
namespace {

constexpr std::uint8_t kJpegMarkerSos = 0xDA;  // start of scan
constexpr std::uint8_t kJpegMarkerEoi = 0xD9;  // end of image

// Markers that stand alone, without a length: restarts, the image's start, TEM.
bool jpeg_marker_stands_alone(std::uint8_t marker) {
    return (marker >= 0xD0 && marker <= 0xD8) || marker == 0x01;
}

}  // namespace

Status check_jpeg_scans(std::span<const std::uint8_t> bytes) {
    std::size_t at = 2;  // past the image's start
    std::size_t scans = 0;
    const std::size_t size = bytes.size();
    while (at + 1 < size) {
        if (bytes[at] != 0xFF) {  // entropy-coded data (or stray bytes): on to the next marker
            ++at;
            continue;
        }
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill byte before a marker
            ++at;
            continue;
        }
        at += 2;
        // A zero is a coded 0xFF byte inside a scan's data; a restart marker stays in it.
        if (marker == 0x00 || jpeg_marker_stands_alone(marker)) continue;
        if (marker == kJpegMarkerEoi) break;
        if (at + 2 > size) break;  // cut short: the decoder names the fault
        const std::size_t length = std::size_t{bytes[at]} << 8 | bytes[at + 1];
        if (marker == kJpegMarkerSos && ++scans > kMaxJpegScans) {
            return fail("The JPEG image has more than {} scans, the limit for one image", kMaxJpegScans);
        }
        at += length;  // the segment; a scan's data follows its header
    }
    return ok();
}

}  // namespace lib_utils::image::detail
