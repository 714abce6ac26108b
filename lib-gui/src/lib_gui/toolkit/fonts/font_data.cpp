/*
 * Supplies font bytes from two sources: arrays compiled into the program and one collection file
 * on disk. Both end up as a FontBytes, which views the bytes and, for the collection, also shares
 * ownership of them. fallback_font chooses the source, and its process-wide cache under a mutex
 * makes the Chinese, Japanese and Korean fonts views of one buffer that differ in face index.
 */
#include "lib_gui/toolkit/fonts/font_data.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace lib_gui::fonts {

namespace embedded {
std::string_view inter_regular();
std::string_view inter_bold();
std::string_view noto_sans_arabic();
std::string_view noto_sans_symbols2();
}  // namespace embedded

namespace {


// The owner stays empty because compiled-in bytes need nobody to keep them alive; face 0 is the
// one face of a plain file.
FontBytes compiled_in(std::string_view bytes) {
    return FontBytes{{}, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, 0};
}

// Face indices of the regions inside NotoSansCJK-Regular.ttc.
std::uint32_t cjk_face_index(UniversalFallbackFont font) {
    switch (font) {
        case UniversalFallbackFont::JP: return 0;
        case UniversalFallbackFont::KR: return 1;
        case UniversalFallbackFont::SC: return 2;
        case UniversalFallbackFont::TC: return 3;
        case UniversalFallbackFont::HK: return 4;
        // fallback_font answers Arabic before it asks for a face index, so this case just keeps
        // the switch complete.
        case UniversalFallbackFont::Arabic: break;
    }
    return 0;
}

lib_utils::Result<std::shared_ptr<const std::vector<std::uint8_t>>> read_collection() {
    std::string path(kCjkCollectionPath);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return lib_utils::fail("can't open the font collection {}: {}", path, std::strerror(errno));
    }
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    std::array<std::uint8_t, 1 << 16> chunk{};
    std::size_t n = 0;
    // fread returns 0 both at the end of the file and on an error, so the loop can't tell them
    // apart. A file of 150000 bytes arrives as 65536, 65536 and 18928, and just the n bytes read
    // are appended each time.
    while ((n = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
        bytes->insert(bytes->end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // The error flag belongs to the stream and has to be read before fclose.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    // An empty file counts as a failure, so the cache can't end up holding a collection without
    // faces.
    if (failed || bytes->empty()) return lib_utils::fail("can't read the font collection {}", path);
    return std::shared_ptr<const std::vector<std::uint8_t>>(std::move(bytes));
}

}  // namespace

FontBytes inter_regular() { return compiled_in(embedded::inter_regular()); }
FontBytes inter_bold() { return compiled_in(embedded::inter_bold()); }
FontBytes noto_sans_arabic() { return compiled_in(embedded::noto_sans_arabic()); }
FontBytes noto_sans_symbols2() { return compiled_in(embedded::noto_sans_symbols2()); }

std::string_view fallback_font_name(UniversalFallbackFont font) {
    switch (font) {
        case UniversalFallbackFont::Arabic: return "Noto Sans Arabic";
        case UniversalFallbackFont::SC: return "Noto Sans SC";
        case UniversalFallbackFont::TC: return "Noto Sans TC";
        case UniversalFallbackFont::HK: return "Noto Sans HK";
        case UniversalFallbackFont::JP: return "Noto Sans JP";
        case UniversalFallbackFont::KR: return "Noto Sans KR";
    }
    // Reached only by a value outside the enumerators.
    return "Noto Sans Arabic";
}

lib_utils::Result<FontBytes> fallback_font(UniversalFallbackFont font) {
    if (font == UniversalFallbackFont::Arabic) return noto_sans_arabic();
    // The collection is read once per process; a failed read is tried again next time.
    static std::mutex mutex;
    static std::shared_ptr<const std::vector<std::uint8_t>> collection;
    // Held during the read as well, so callers that arrive while the first load runs wait for it
    // and share its result if it succeeded.
    std::lock_guard lock(mutex);
    if (!collection) {
        auto read = read_collection();
        if (!read) return std::unexpected(read.error());
        collection = std::move(*read);
    }
    // The span points into the vector that the copied shared_ptr keeps alive. The vector is const,
    // so its buffer can't be reallocated under the span.
    return FontBytes{collection, {collection->data(), collection->size()}, cjk_face_index(font)};
}

}  // namespace lib_gui::fonts
