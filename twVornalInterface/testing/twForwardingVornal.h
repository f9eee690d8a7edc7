#pragma once

// Passes every operation on to another interface object, which must outlive it. A test derives from
// it and overrides what it wants to watch or break, whatever library stands behind.

#include "twVornalInterface/twVornalOperations.h"

class twForwardingVornal : public Vornal::twVornalRelay<twForwardingVornal> {
public:
    explicit twForwardingVornal(Vornal::twVornalInterface& inner) : inner_(inner) {}

    Vornal::twVornalInterface& Inner() const { return inner_; }

private:
    friend Vornal::twVornalRelay<twForwardingVornal>;

    template <auto Member, class... Args>
    decltype(auto) Relay(Args&... args) const {
        return (inner_.*Member)(args...);
    }

    Vornal::twVornalInterface& inner_;
};
