#pragma once
// Message contracts: which named arguments a message needs, and which of them
// must be finite numbers (those passed to FORMAT_NUMBER).
//
// Contracts are derived once from a parsed catalogue (`arguments`), which also
// rejects catalogues that call functions other than FORMAT_NUMBER with one
// positional argument, refer to messages or terms that do not exist, or refer in
// circles or more than 64 names deep. Every lookup checks the caller's arguments
// against the message's contract (`Contract::check`) before formatting.
//
// Error texts (exact):
//   "Circular or excessively deep message reference: {}"
//   "Missing message reference: {}"
//   "Unsupported message function or arguments: {}"
//   "FORMAT_NUMBER requires a numeric literal or argument"
//   "Expected a numeric term argument: {}"
//   "Missing argument: {}"
//   "Expected a finite numeric argument: {}"

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib_i18n/args.hpp"
#include "lib_utils/error.hpp"

namespace lib_i18n::fluent {
struct Resource;
struct Pattern;
struct Expression;
struct InlineExpression;
}  // namespace lib_i18n::fluent

namespace lib_i18n::contracts {

inline constexpr std::size_t kMaxReferenceDepth = 64;

struct Contract {
    std::set<std::string, std::less<>> required;  // every variable the text uses, also through references
    std::set<std::string, std::less<>> numeric;   // the subset that FORMAT_NUMBER receives

    // Set union with `other`.
    void extend(const Contract& other);
    // Checks caller arguments (null: none given). Arguments the contract does not
    // name are ignored. Reports the first missing or non-numeric argument in
    // ascending name order.
    lib_utils::Status check(const FluentArgs* arguments) const;

    bool operator==(const Contract&) const = default;
};

// Message name (identifier, or identifier.attribute) -> contract.
using ContractMap = std::map<std::string, Contract, std::less<>>;

// Derives the contract of every message value and message attribute.
lib_utils::Result<ContractMap> arguments(const fluent::Resource& resource);

// Resolves contracts through references; lives only while one catalogue's
// contracts are derived. Each name's pattern is worked through once: its contract is
// kept, with the length of the longest reference chain below it, and a later reference
// takes the kept contract unless the chain from there would reach the depth limit (then
// the name is worked through again, so the error names the same culprit as before).
struct Resolver {
    // name -> pattern: message values ("id"), message attributes ("id.attr"), term
    // values ("-id") and term attributes ("-id.attr").
    std::map<std::string, const fluent::Pattern*, std::less<>> patterns;
    // The names whose resolution is under way.
    std::set<std::string, std::less<>> in_progress;

    // A name's contract once derived, and how many names deep its references go below it
    // (0: it refers to none).
    struct Derived {
        Contract contract;
        std::size_t depth = 0;
    };
    std::map<std::string, Derived, std::less<>> derived;
    // For each name under way (innermost last): the deepest reference chain below it so far.
    std::vector<std::size_t> depths;

    lib_utils::Result<Contract> resolve(const std::string& name);
    lib_utils::Status expression(const fluent::Expression& expression, Contract& contract);
    lib_utils::Status inline_expression(const fluent::InlineExpression& expression, Contract& contract);
};

// True for a number literal whose text reads as a finite 64-bit float.
bool finite_number_literal(const fluent::InlineExpression& expression);

}  // namespace lib_i18n::contracts
