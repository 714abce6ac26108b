#pragma once
// `overloaded{...}`: a visitor made of lambdas, for std::visit over variants.
//
//     std::visit(lib_utils::overloaded{
//         [](const Move& m) { ... },
//         [](const Rotate& r) { ... },
//     }, command);

namespace lib_utils {

template <class... Fs>
struct overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
overloaded(Fs...) -> overloaded<Fs...>;

}  // namespace lib_utils
