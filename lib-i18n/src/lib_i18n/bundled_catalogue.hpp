#pragma once
// The built-in English (UK) catalogue text, compiled into the library from
// lib-i18n/catalogues/en-GB.ftl.

#include <string_view>

namespace lib_i18n::embedded {

std::string_view en_gb_catalogue();

}  // namespace lib_i18n::embedded
