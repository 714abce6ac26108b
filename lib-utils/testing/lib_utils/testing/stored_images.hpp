#pragma once
// Test helper: stored images (drawings) as written by hand from the stored form: JSON
// arrays of the bytes of one-entry ZIP archives made with another ZIP writer
// (Python's zipfile). For test binaries only; nothing in the product includes it.

#include <string_view>

namespace lib_utils::test_help::stored_images {

// Entry "svg", deflated, holding
//   <svg xmlns="http://www.w3.org/2000/svg" width="4" height="2"><rect width="2" height="2" fill="#f00"/></svg>
inline constexpr std::string_view kStoredSvg =
    "[80,75,3,4,20,0,0,0,8,0,0,0,33,88,12,164,47,196,87,0,0,0,107,0,0,0,3,0,0,0,115,118,103,77,204,73,10,"
    "128,48,12,64,209,171,148,184,111,66,117,37,109,47,163,118,128,58,208,6,227,241,213,133,224,250,125,"
    "190,109,103,84,215,90,182,230,32,49,31,35,162,136,104,233,245,94,35,26,34,194,167,0,37,121,230,228,"
    "96,0,149,150,28,19,59,48,224,109,93,38,254,200,252,73,133,92,138,131,46,16,1,122,251,62,252,13,80,"
    "75,1,2,20,3,20,0,0,0,8,0,0,0,33,88,12,164,47,196,87,0,0,0,107,0,0,0,3,0,0,0,0,0,0,0,0,0,0,0,164,1,0,"
    "0,0,0,115,118,103,80,75,5,6,0,0,0,0,1,0,1,0,49,0,0,0,120,0,0,0,0,0]";

inline constexpr std::string_view kTinySvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"2\">"
    "<rect width=\"2\" height=\"2\" fill=\"#f00\"/></svg>";

// Entry "dynamic_image", stored without compression, holding a 2 x 1 24-bit BMP:
// a red pixel, then a blue one.
inline constexpr std::string_view kStoredImage =
    "[80,75,3,4,20,0,0,0,0,0,0,0,33,88,145,132,143,143,62,0,0,0,62,0,0,0,13,0,0,0,100,121,110,97,109,105,"
    "99,95,105,109,97,103,101,66,77,62,0,0,0,0,0,0,0,54,0,0,0,40,0,0,0,2,0,0,0,1,0,0,0,1,0,24,0,0,0,0,0,"
    "8,0,0,0,19,11,0,0,19,11,0,0,0,0,0,0,0,0,0,0,0,0,255,255,0,0,0,0,80,75,1,2,20,3,20,0,0,0,0,0,0,0,33,"
    "88,145,132,143,143,62,0,0,0,62,0,0,0,13,0,0,0,0,0,0,0,0,0,0,0,164,1,0,0,0,0,100,121,110,97,109,105,"
    "99,95,105,109,97,103,101,80,75,5,6,0,0,0,0,1,0,1,0,59,0,0,0,105,0,0,0,0,0]";

}  // namespace lib_utils::test_help::stored_images
