// Compressed drawings: the cap on the inflated content is counted as the content comes,
// so that a small file claiming much is refused without holding more than the cap, by
// the inflater and by every reader of drawings (texts, the rasteriser, the clean-up).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "gzip_samples.hpp"
#include "lib_utils/image/gzip.hpp"
#include "lib_utils/image/limits.hpp"
#include "lib_utils/image/svg_drawing_cleanup.hpp"
#include "lib_utils/image/svg_raster.hpp"
#include "lib_utils/image/svg_texts.hpp"
#include "test_support.hpp"

namespace compressed_drawing_test {

namespace {

namespace img = lib_utils::image;
using gzip_samples::gzip_bomb;
using gzip_samples::gzip_of;
using gzip_samples::joined;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::string_view kOpen = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><!--)";
constexpr std::string_view kClose = "--></svg>";

// What the inflater handed on: the running total after each piece, and how it ended.
struct Handed {
    std::uint64_t total = 0;
    std::uint64_t largest_total = 0;
    std::size_t pieces = 0;
    std::optional<img::InflateFault> fault;
};

Handed inflate_counting(const lib_utils::Bytes& data, std::uint64_t max_bytes) {
    Handed handed;
    const auto inflated = img::inflate_gzip_pieces(data, max_bytes, [&](std::span<const std::uint8_t> piece) {
        EXPECT_LE(piece.size(), img::kGzipPieceBytes);
        handed.total += piece.size();
        handed.largest_total = std::max(handed.largest_total, handed.total);
        ++handed.pieces;
    });
    if (!inflated) handed.fault = inflated.error().fault;
    return handed;
}

}  // namespace

TEST(CompressedDrawing, TheInflaterNeverHandsOnMoreThanTheCap) {
    struct Case {
        const char* name;
        lib_utils::Bytes data;
        std::uint64_t max_bytes;
        std::optional<img::InflateFault> fault;
        std::uint64_t least_handed;  // before it stops
        std::uint64_t most_handed;
    };
    const std::uint64_t whole = kOpen.size() + 8 * kMiB + kClose.size();
    const Case cases[] = {
        // A 600 KB bomb of 620 MiB whose trailer says so: refused before anything is
        // inflated.
        {"stated beyond the cap", gzip_bomb(kOpen, 620, kClose), img::kMaxSvgBytes, img::InflateFault::TooLarge, 0, 0},
        // Trailers that tell nothing (a last member of a few bytes, a lying trailer):
        // inflating stops at the cap, with the cap handed on at most.
        {"last member small", joined({gzip_bomb(kOpen, 8, ""), gzip_of(kClose)}), 4 * kMiB,
         img::InflateFault::TooLarge, 4 * kMiB - img::kGzipPieceBytes, 4 * kMiB},
        {"lying trailer", gzip_bomb(kOpen, 8, kClose, 12), 4 * kMiB, img::InflateFault::TooLarge,
         4 * kMiB - img::kGzipPieceBytes, 4 * kMiB},
        {"lying trailer, within the cap", gzip_bomb(kOpen, 8, kClose, 12), 16 * kMiB, img::InflateFault::Damaged,
         whole, whole},
        // At the cap exactly, and one byte past it.
        {"at the cap", gzip_bomb(kOpen, 8, kClose), whole, std::nullopt, whole, whole},
        {"a byte past the cap", gzip_bomb(kOpen, 8, kClose), whole - 1, img::InflateFault::TooLarge,
         whole - 1 - img::kGzipPieceBytes, whole - 1},
        {"members joined", joined({gzip_of("<svg>"), gzip_of("</svg>")}), 11, std::nullopt, 11, 11},
    };
    for (const Case& c : cases) {
        const Handed handed = inflate_counting(c.data, c.max_bytes);
        EXPECT_EQ(handed.fault, c.fault) << c.name;
        EXPECT_LE(handed.largest_total, c.max_bytes) << c.name;
        EXPECT_GE(handed.total, c.least_handed) << c.name;
        EXPECT_LE(handed.total, c.most_handed) << c.name;
    }
}

TEST(CompressedDrawing, TheInflatedBufferNeverGrowsPastTheCap) {
    // Contents whose last member states only a few bytes, so that the content runs past
    // the stated length; each exactly at the cap.
    for (const std::uint64_t mebibytes : {1u, 3u, 5u}) {
        const lib_utils::Bytes data = joined({gzip_bomb(kOpen, mebibytes, ""), gzip_of(kClose)});
        const std::uint64_t cap = kOpen.size() + mebibytes * kMiB + kClose.size();
        auto inflated = img::inflate_gzip_content(data, cap);
        ASSERT_TRUE(inflated.has_value()) << mebibytes;
        EXPECT_EQ(inflated->size(), cap) << mebibytes;
        EXPECT_LE(inflated->capacity(), cap) << mebibytes;
        EXPECT_EQ(std::string(inflated->end() - static_cast<std::ptrdiff_t>(kClose.size()), inflated->end()), kClose);

        auto refused = img::inflate_gzip(data, cap - 1);
        ASSERT_FALSE(refused.has_value()) << mebibytes;
        EXPECT_EQ(refused.error().message, fmt::format("the compressed drawing inflates beyond {} bytes", cap - 1));
    }
}

TEST(CompressedDrawing, ALyingTrailerIsRefusedWithoutHoldingTheContent) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    // 40 MiB of content whose trailer states 1000 bytes, against a cap of 32 MiB: the
    // content is refused at the cap with little more than a piece's worth held.
    const lib_utils::Bytes bomb = gzip_bomb(kOpen, 40, kClose, 1000);
    std::optional<img::InflateFault> fault;
    {
        test_support::AddressSpaceLimit limit(16 * kMiB);
        ASSERT_TRUE(limit.applied());
        const auto inflated = img::inflate_gzip_content(bomb, 32 * kMiB);
        if (!inflated) fault = inflated.error().fault;
    }
    EXPECT_EQ(fault, img::InflateFault::TooLarge);
}

TEST(CompressedDrawing, EveryReaderRefusesABombWithoutHoldingIt) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    // 620 MiB of content in about 600 KB. With 64 MiB of address space to spare, a
    // reader that inflated it before counting would fail to allocate.
    const lib_utils::Bytes bomb = gzip_bomb(kOpen, 620, kClose);
    ASSERT_LT(bomb.size(), std::size_t{700'000});
    const std::string beyond = fmt::format("the compressed drawing inflates beyond {} bytes", img::kMaxSvgBytes);
    struct Case {
        const char* reader;
        std::function<lib_utils::Status()> read;
        std::string error;
    };
    const auto status_of = [](auto result) -> lib_utils::Status {
        if (!result) return std::unexpected(result.error());
        return {};
    };
    const Case cases[] = {
        {"inflate_gzip", [&] { return status_of(img::inflate_gzip(bomb)); }, beyond},
        {"svg_texts", [&] { return status_of(img::svg_texts(bomb)); },
         fmt::format("The compressed drawing is larger than {} bytes", img::kMaxSvgBytes)},
        {"svg_document_size", [&] { return status_of(img::svg_document_size(bomb)); }, beyond},
        {"rasterize_svg", [&] { return status_of(img::rasterize_svg(bomb, img::SvgFit{})); }, beyond},
        {"rasterize_svg_in_bands",
         [&] { return status_of(img::rasterize_svg_in_bands(bomb, img::SvgFit{}, img::SvgAlpha::Straight, {})); },
         beyond},
        {"clean_svg_drawing", [&] { return status_of(img::clean_svg_drawing(bomb, "p-")); }, beyond},
    };
    for (const Case& c : cases) {
        lib_utils::Status read;
        {
            test_support::AddressSpaceLimit limit(64 * kMiB);
            ASSERT_TRUE(limit.applied());
            read = c.read();
        }
        ASSERT_FALSE(read.has_value()) << c.reader;
        EXPECT_EQ(read.error().message, c.error) << c.reader;
    }
}

TEST(CompressedDrawing, ReadersTakeTheInflatedDocument) {
    const std::string red = R"(<svg xmlns="http://www.w3.org/2000/svg" width="3" height="2">)"
                            R"(<rect width="3" height="2" fill="#ff0000"/><text>Ward</text></svg>)";
    const lib_utils::Bytes packed = gzip_of(red);
    auto drawn = img::rasterize_svg(packed, img::SvgFit{});
    ASSERT_TRUE(drawn.has_value()) << drawn.error().what();
    EXPECT_EQ(drawn->width, 3u);
    EXPECT_EQ((lib_utils::Bytes(drawn->pixels.begin(), drawn->pixels.begin() + 4)), (lib_utils::Bytes{255, 0, 0, 255}));
    auto size = img::svg_document_size(packed);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 3.0);
    auto texts = img::svg_texts(packed);
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(*texts, std::vector<std::string>{"Ward"});

    // A document compressed twice is not handed to a reader that would inflate the
    // inner one without the cap.
    auto twice = img::rasterize_svg(gzip_of(std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size())),
                                    img::SvgFit{});
    ASSERT_FALSE(twice.has_value());
    EXPECT_EQ(twice.error().message, "The SVG document is compressed more than once");
}

}  // namespace compressed_drawing_test
