// The one way the library turns exceptions into status codes. An exported
// function that owns a task runs its body under Guarded (or, where a failure
// needs clean-up first, its handler cleans up and then calls
// StatusOfCurrentException), and returns 0 or a status without throwing.
// Some exported functions let an exception pass to their caller on purpose:
// they are listed, each group with its reason, in
// scripts/exceptions-pass.txt, and scripts/check-guards fails when an
// exported function is neither guarded nor listed.
//
// A host error exception (Velk::Error::Exception) is taken unchanged and
// gets the operation's source location; any other standard exception,
// std::bad_alloc included, becomes the host's error exception through
// Velk::Error::Severe::Convert with that location. Anything else is an
// unexpected internal error (KESTRA_ERR_STD_EXCEPTION). Neither function can
// throw: a failure while annotating (no memory left for the location or the
// converted exception's text) still gives a status.
#pragma once
#include <exception>
#include <new>

#include "kestra/error.h"

namespace tml {

// Where an operation reports what it caught: the source path the host knows
// the module by and the line of its handler. Both are data: moving code to
// another file leaves them as they are.
struct ErrorOrigin {
    const char* path;
    int line;
};

// The status of the exception being handled (call only inside a handler).
inline int StatusOfCurrentException(ErrorOrigin origin) noexcept {
    try {
        try {
            throw;
        } catch (Velk::Error::Exception& e) {
            const int code = e.Code();
            try {
                e.AddLocation(origin.path, origin.line);
            } catch (...) {
                // The code stands without the location.
            }
            return code;
        } catch (const std::exception& e) {
            return Velk::Error::Severe::Convert(e, origin.path, origin.line).Code();
        }
    } catch (const std::bad_alloc&) {
        return KESTRA_ERR_NO_MEMORY;  // no memory left even for the report
    } catch (...) {
        return KESTRA_ERR_STD_EXCEPTION;
    }
}

// Runs `body` (returning an int status) and returns its status, or the
// status of what it throws.
template <class Body>
int Guarded(ErrorOrigin origin, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return StatusOfCurrentException(origin);
    }
}

}  // namespace tml
