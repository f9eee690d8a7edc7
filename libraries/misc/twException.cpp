/*
 * Implements the exception hierarchy: each exception carries a code, a wide message and a flat
 * chain of earlier errors copied from the exception given as its cause. Each subclass overrides
 * Rethrow and Clone so that rethrown and cloned copies keep their dynamic type. Subclass
 * constructors first give the base a placeholder text, then replace it with one chosen from the
 * code or from the compared values. A few atomic and thread helpers sit here as well, and the
 * range templates are instantiated only for float, double and std::size_t.
 */
#include "misc/twException.h"

#include <thread>
#include <unordered_map>

namespace misc {

void ThrowNullPointerException() {
    throw twException(0, L"Accessing TW_NULL pointer", nullptr);
}

std::uint32_t AtomicCompareExchange(std::atomic<std::uint32_t>& word, std::uint32_t value,
                                    std::uint32_t expected) {
    // Always returns the value the word held before the call: on success expected already equals
    // it, and on failure compare_exchange_strong writes the current value into expected. A caller
    // therefore compares the result with expected to learn whether value was stored; acquire
    // ordering applies only when it was.
    word.compare_exchange_strong(expected, value, std::memory_order_acquire, std::memory_order_relaxed);
    return expected;
}

std::uint32_t AtomicExchange(std::atomic<std::uint32_t>& word, std::uint32_t value) {
    // Release ordering makes writes done before the exchange visible to a thread that later reads
    // the word with acquire, as AtomicCompareExchange does.
    return word.exchange(value, std::memory_order_release);
}

void YieldThread() {
    std::this_thread::yield();
}

twException::twException(int code, const twstring& message, const twException* previous)
    : message_(message), code_(code) {
    if (previous != nullptr) {
        // The cause's own code and message become element 0 and its whole chain follows, so the
        // chain is copied rather than referenced and previous need not outlive this object; a
        // cause whose chain is [X] yields [cause, X].
        previous_.reserve(previous->previous_.size() + 1);
        previous_.emplace_back(previous->code_, previous->message_);
        previous_.insert(previous_.end(), previous->previous_.begin(), previous->previous_.end());
    }
}

void twException::Rethrow() const {
    // throw *this throws a copy of the static type, so each subclass overrides this to be rethrown
    // as itself rather than sliced to twException.
    throw *this;
}

twAutoPointer<twException> twException::Clone() const {
    // A heap copy made through the copy constructor; subclasses override it so that the copy is
    // not sliced.
    return twAutoPointer<twException>(new twException(*this));
}

twstring twException::GetFullMessage() const {
    twstring text = message_;
    const std::size_t n = previous_.size();
    // Example: message A with chain [B, C] gives "A:\n B:\n  C": a colon follows every text but
    // the last, and entry i is indented by i + 1 blanks.
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0)
            text += L':';
        text += L'\n';
        text += L' ';
        text.append(i, L' ');
        text += previous_[i].second;
        if (i + 1 < n)
            text += L':';
    }
    return text;
}

std::string DescribeException(const twException& exception) {
    return ToUtf8(exception.GetFullMessage());
}

twParserException::twParserException(int code, const twException* previous, const twstring& keyword)
    : twException(code, L"Unknown exception !", previous) {
    // The base is built with a placeholder, which is then replaced by the text chosen from the
    // code and keyword.
    SetErrorMessage(MessageFor(code, keyword));
}

twstring twParserException::MessageFor(int code, const twstring& keyword) {
    switch (code) {
    case 0:
        return L"Unknown exception";
    case 6250:
        return L"Parser not implemented";
    case 6251:
        // Code 6251 with keyword foo gives "foo - Unknown keyword!"; an empty keyword gives the
        // bare text.
        return keyword.empty() ? twstring(L"Unknown keyword!") : twstring(keyword + L" - Unknown keyword!");
    default:
        return L"Unknown exception.";
    }
}

void twParserException::Rethrow() const {
    throw *this;
}
twAutoPointer<twException> twParserException::Clone() const {
    return twAutoPointer<twException>(new twParserException(*this));
}

twBaseRangeException::twBaseRangeException(std::int32_t kind, const twstring& message)
    : twException(0, message, nullptr), kind_(kind) {}

void twBaseRangeException::Rethrow() const {
    throw *this;
}
twAutoPointer<twException> twBaseRangeException::Clone() const {
    return twAutoPointer<twException>(new twBaseRangeException(*this));
}

template <class T>
twRangeException<T>::twRangeException(const T& minimum, const T& maximum, const T& value,
                                      unsigned short precision)
    : twBaseRangeException(Neither, twstring()), minimum_(minimum), maximum_(maximum), value_(value) {
    // Kind starts as Neither and is set by the comparisons below; all three values are formatted
    // with the same precision.
    const twstring v = ToString(value, precision);
    const twstring lo = ToString(minimum, precision);
    const twstring hi = ToString(maximum, precision);
    // Example: min 0, max 10, value -1 gives BelowMinimum and "less than allowed min value (0)". A
    // value equal to a bound matches neither test, and for floating types a NaN makes both
    // comparisons false; both reach the last branch with kind Neither.
    if (value < minimum) {
        SetKind(BelowMinimum);
        SetErrorMessage(L"Given value (" + v + L") is less than allowed min value (" + lo + L")");
    } else if (value > maximum) {
        SetKind(AboveMaximum);
        SetErrorMessage(L"Given value (" + v + L") is greater than allowed max value (" + hi + L")");
    } else {
        SetErrorMessage(L"Given value (" + v + L") is out of range (" + lo + L" , " + hi + L")");
    }
}

template <class T>
void twRangeException<T>::Rethrow() const {
    throw *this;
}

template <class T>
twAutoPointer<twException> twRangeException<T>::Clone() const {
    return twAutoPointer<twException>(new twRangeException(*this));
}

template <class T>
twIdxRangeException<T>::twIdxRangeException(const T& maximumIndex, const T& givenIndex)
    : twException(0,
                  L"Index out of bounds. Max index accepted: " +
                      ToString(static_cast<std::uint64_t>(maximumIndex)) + L", index given: " +
                      ToString(static_cast<std::uint64_t>(givenIndex)) + L".",
                  nullptr),
      maximumIndex_(maximumIndex), givenIndex_(givenIndex) {}

template <class T>
void twIdxRangeException<T>::Rethrow() const {
    throw *this;
}

template <class T>
twAutoPointer<twException> twIdxRangeException<T>::Clone() const {
    return twAutoPointer<twException>(new twIdxRangeException(*this));
}

// The template members are defined only in this file, so these explicit instantiations, matched by
// the extern declarations in the header, are the only types for which the range exceptions link.
template class twRangeException<float>;
template class twRangeException<double>;
template class twIdxRangeException<std::size_t>;

} // namespace misc

twmiscException::twmiscException(int code, const misc::twException* previous)
    : misc::twException(code, L"Unknown error.", previous) {
    // As with the parser exception, MessageFor replaces the placeholder; an unknown code keeps the
    // same text.
    SetErrorMessage(MessageFor(code));
}

void twmiscException::Rethrow() const {
    throw *this;
}

misc::twAutoPointer<misc::twException> twmiscException::Clone() const {
    return misc::twAutoPointer<misc::twException>(new twmiscException(*this));
}

misc::twstring twmiscException::MessageFor(int code) {
    // Built once on the first call (function-local statics initialize thread-safely) and only read
    // afterwards.
    static const std::unordered_map<int, const wchar_t*> table = {
        {2018, L"Unexpected end of binary log stream!"},
        {2149, L"Unexpected end of output stream!"},
        {2157, L"Conversion from 64-bit data to 32-bit data failed"},
        {2576, L"Conversion from value to string failed"},
        {2578, L"String too big. It can not be stored"},
        {2579, L"Conversion from string to value failed"},
        {3600, L"The requested message doesn't exist!"},
        {3601, L"The requested file couldn't be loaded!"},
        {3602, L"Failed to unload the resource file!"},
        {3603, L"Failed locking specified resource!"},
        {3604, L"Failed loading specified resource!"},
        {3605, L"The requested resource was not found!"},
        {3606, L"Invalid entry found while parsing custom resource TWMSGMAP!"},
        {3607, L"Resource dll is not initialized!"},
        {5503, L"No container available, insertion failed."},
        {6000, L"USER_BREAK"},
        {6252, L"Parser not implemented!"},
        {6253, L"Unknown keyword!"},
        {7100, L"Undefined MATH EXCEPTION TYPE!!! Please review twMathException"},
        {7101, L"Division by zero exception"},
        {7103, L"Incompatible vectors"},
        {7104, L"Incompatible matrices"},
        {7105, L"Matrix and vector are incompatible"},
        {7109, L"Incompatible pair of matrices for this operation"},
        {7110, L"Matrix not square"},
        {7111, L"Matrix creation parameters are invalid"},
        {7112, L"Vector creation parameters are invalid"},
        {7113, L"Determinant is zero, cannot find matrix inverse"},
        {8000, L"Unrecognized action string"},
        {8001, L"The given action string is already employed"},
        {8002, L"Given action was not found in action string sheet"},
        {8003, L"No action string found for given file keyword"},
        {8004, L"No keyword found for given action string"},
        {8005, L"A keyword was already assigned for the given action string"},
        {8006, L"Value is out of range"},
        {8007, L"UTF-8 encoding is not supported"},
        {10008, L"Unknown file format."},
        {10009, L"Duplicate message IDs found during string table generation for resource dll."},
        {10011, L"Index out of bounds"},
        {10012, L"Unexpected end of input stream!"},
        {10013, L"Conversion to ascii failed"},
    };
    const auto it = table.find(code);
    // Codes absent from the table, 0 and negative codes among them, yield "Unknown error.".
    return it == table.end() ? misc::twstring(L"Unknown error.") : misc::twstring(it->second);
}
