#pragma once

#include "misc/twAutoPointer.h"
#include "misc/twString.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace misc {

// Base of every exception of the libraries: a wide message, a code, and the chain of earlier errors
// that led to it (element 0 the immediate cause, later elements older causes).
class twException {
public:
    using PreviousError = std::pair<std::int32_t, twstring>;

    twException(int code, const twstring& message, const twException* previous = nullptr);
    twException(const twException&) = default;
    twException& operator=(const twException&) = default;
    virtual ~twException() = default;

    [[noreturn]] virtual void Rethrow() const;
    virtual twAutoPointer<twException> Clone() const;

    int GetErrorCode() const { return code_; }
    void SetErrorCode(int code) { code_ = code; }
    const twstring& GetErrorMessage() const { return message_; }
    void SetErrorMessage(const twstring& message) { message_ = message; }
    const std::vector<PreviousError>& GetPreviousErrors() const { return previous_; }

    // The message followed by the previous messages, one per line, each indented one blank deeper.
    twstring GetFullMessage() const;

private:
    twstring message_;
    std::int32_t code_ = 0;
    std::vector<PreviousError> previous_;
};

class twParserException : public twException {
public:
    twParserException(int code, const twException* previous, const twstring& keyword);
    [[noreturn]] void Rethrow() const override;
    twAutoPointer<twException> Clone() const override;

    static twstring MessageFor(int code, const twstring& keyword);
};

class twBaseRangeException : public twException {
public:
    enum Kind : std::int32_t { AboveMaximum = 0, BelowMinimum = 1, Neither = 2 };

    [[noreturn]] void Rethrow() const override;
    twAutoPointer<twException> Clone() const override;
    std::int32_t GetKind() const { return kind_; }

protected:
    twBaseRangeException(std::int32_t kind, const twstring& message);
    void SetKind(std::int32_t kind) { kind_ = kind; }

private:
    std::int32_t kind_;
};

template <class T>
class twRangeException : public twBaseRangeException {
public:
    twRangeException(const T& minimum, const T& maximum, const T& value, unsigned short precision);
    [[noreturn]] void Rethrow() const override;
    twAutoPointer<twException> Clone() const override;

    const T& GetMinimum() const { return minimum_; }
    const T& GetMaximum() const { return maximum_; }
    const T& GetValue() const { return value_; }

private:
    T minimum_;
    T maximum_;
    T value_;
};

template <class T>
class twIdxRangeException : public twException {
public:
    twIdxRangeException(const T& maximumIndex, const T& givenIndex);
    [[noreturn]] void Rethrow() const override;
    twAutoPointer<twException> Clone() const override;

    const T& GetMaximumIndex() const { return maximumIndex_; }
    const T& GetGivenIndex() const { return givenIndex_; }

private:
    T maximumIndex_;
    T givenIndex_;
};

extern template class twRangeException<float>;
extern template class twRangeException<double>;
extern template class twIdxRangeException<std::size_t>;

// Narrow UTF-8 text of an exception's full message, for logs and test failures.
std::string DescribeException(const twException& exception);

} // namespace misc

// The foundation library's own exception: its message comes from its code.
class twmiscException : public misc::twException {
public:
    twmiscException(int code, const misc::twException* previous);
    [[noreturn]] void Rethrow() const override;
    misc::twAutoPointer<misc::twException> Clone() const override;

    static misc::twstring MessageFor(int code);
};
