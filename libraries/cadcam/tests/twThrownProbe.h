#pragma once

#include "misc/twException.h"

#include <string>
#include <utility>

// What a call throws, for tables of expected failures: the code (or -1 when nothing is thrown) and
// the message (or "<no exception>").
template <class F>
int CodeOf(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const misc::twException& e) {
        return e.GetErrorCode();
    }
    return -1;
}

template <class F>
std::wstring MessageOf(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const misc::twException& e) {
        return e.GetErrorMessage();
    }
    return L"<no exception>";
}
