#pragma once

// Compile-time lists of member functions and what they take and give. The interface's own list,
// twInterfaceOperations, is generated from twVornalInterface.h into twVornalOperations.h.

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

namespace Vornal {

template <auto... Members>
struct twOperationList {
    static constexpr std::size_t kCount = sizeof...(Members);
};

// What a member function takes and gives.
template <class Member>
struct twMemberTraits;
template <class R, class C, class... A>
struct twMemberTraits<R (C::*)(A...)> {
    using Result = R;
    using Parameters = std::tuple<A...>;
};
template <class R, class C, class... A>
struct twMemberTraits<R (C::*)(A...) const> {
    using Result = R;
    using Parameters = std::tuple<A...>;
};

// A parameter the operation writes into: a reference to something not const.
template <class P>
inline constexpr bool kIsOutput =
    std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;

namespace detail {
template <auto Member>
struct twMemberTag {};

// The position of Member in the list; a member that is not in it does not compile.
template <auto Member, auto... Members>
consteval std::uint16_t NumberOf(twOperationList<Members...>) {
    std::uint16_t number = 0;
    bool found = false;
    ((found ||
      (std::is_same_v<twMemberTag<Member>, twMemberTag<Members>> ? (found = true) : (++number, false))),
     ...);
    if (!found)
        throw "the operation is not in the list";
    return number;
}
} // namespace detail

} // namespace Vornal
