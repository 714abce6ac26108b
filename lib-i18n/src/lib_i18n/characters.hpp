#pragma once
// The characters a catalogue's own texts can produce.
//
// `collect` walks every message and term value and attribute: text elements,
// string literals (escapes resolved) and number literals add their characters;
// function calls and term calls add what their arguments add; variables and
// references add nothing (referenced texts are collected where they are
// defined). Characters of argument values arrive only with each lookup and are
// not in the set. The interface uses the set to decide whether the installed
// fonts can show a language.

#include <set>

namespace lib_i18n::fluent {
struct Resource;
struct Pattern;
struct InlineExpression;
}  // namespace lib_i18n::fluent

namespace lib_i18n::characters {

// Ordered by code point.
using CharacterSet = std::set<char32_t>;

CharacterSet collect(const fluent::Resource& resource);
void pattern(const fluent::Pattern& pattern, CharacterSet& set);
void inline_expression(const fluent::InlineExpression& expression, CharacterSet& set);

}  // namespace lib_i18n::characters
