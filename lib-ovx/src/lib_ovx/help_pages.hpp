#pragma once
// The web addresses of the Help menu's pages.

#include <string_view>

namespace lib_ovx::help_pages {

inline constexpr std::string_view kContents = "https://orvanta.example/planner/help/";
inline constexpr std::string_view kShortcuts = "https://orvanta.example/planner/help/shortcuts/";
inline constexpr std::string_view kGlossary = "https://orvanta.example/planner/help/glossary/";
inline constexpr std::string_view kSamples = "https://orvanta.example/planner/help/sample-projects/";

}  // namespace lib_ovx::help_pages
