#pragma once

// What every operation of the interface object does at the boundary: find the objects its
// identifiers name (or throw naming the operation and the identifier), and let nothing but
// misc::twException leave.

#include "twVornal/model/twModel.h"
#include "twVornal/model/twModelChecks.h"
#include "twVornal/model/twVornalException.h"

#include "twVornalInterface/vnTypes.h"

#include "misc/twException.h"

#include <exception>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vornal {

// Throws twVornalException::NotAvailable naming the operation that this build of the library does
// not provide.
[[noreturn]] void NotBuilt(const char* operation);

// The object, or twVornalException::UnknownObject naming the operation, the kind and the identifier.
template <class T>
T& Require(T* object, const char* operation, const wchar_t* what, const vnID& id) {
    if (object == nullptr)
        ThrowUnknown(operation, what, id.GetID());
    return *object;
}

// The element of a mesh chain, or twVornalException::UnknownObject naming the chain or the element.
template <class Model>
auto& RequireElement(Model& model, const vnMeshChainID& chain, const vnChainElementID& element,
                     const char* operation) {
    Require(model.FindChain(chain.GetID()), operation, L"mesh chain", chain);
    return Require(model.FindElement(chain.GetID(), element.GetID()), operation,
                   (L"element of mesh chain " + misc::ToString(chain.GetID()) + L" numbered").c_str(),
                   element);
}

// Runs the operation's body, which may take the operation's name for its messages; a failure that
// is not misc::twException leaves as one.
template <class Body>
decltype(auto) Guarded(const char* operation, Body&& body) {
    try {
        if constexpr (std::is_invocable_v<Body, const char*>)
            return std::forward<Body>(body)(operation);
        else
            return std::forward<Body>(body)();
    } catch (const misc::twException&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw twVornalException(twVornalException::OutOfMemory, OperationName(operation),
                                L"there is not enough memory.");
    } catch (const std::exception& e) {
        throw twVornalException(twVornalException::Internal, OperationName(operation),
                                misc::FromUtf8(e.what()));
    } catch (...) {
        throw twVornalException(twVornalException::Internal, OperationName(operation),
                                L"an unknown failure.");
    }
}

// The identifiers of a map's keys, in ascending order, into the caller's list.
template <class Id, class Map>
void ListIds(const Map& map, std::vector<Id>& ids) {
    ids.clear();
    ids.reserve(map.size());
    for (const auto& entry : map)
        ids.emplace_back(entry.first);
}

} // namespace Vornal
