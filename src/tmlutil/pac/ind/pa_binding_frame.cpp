// Exceptions at the catch sites of the automation layer.
#include "tmlutil/pac/ind/pa_binding_frame.h"

#include <exception>

#include "kestra/error.h"
#include "pavo/pavo.h"

namespace {

// The exception being handled, as the host's error exception.
Velk::Error::Exception current_as_host_exception() {
    try {
        throw;
    } catch (const Velk::Error::Exception& e) {
        return e;
    } catch (const std::exception& e) {
        return Velk::Error::Severe::Convert(e);
    }
}

int finish(Velk::Error::Exception& e, int kind) {
    int code = e.askCode();
    if (code > PA_STATUS_MACHINE_FAULT) e.Handle();
    e.Close(kind);
    return code;
}

}  // namespace

int PA_journalled_routine_exception(const char* source, int line) {
    Velk::Error::Exception e = current_as_host_exception();
    e.SetSource(source, line, 2);
    if (PAVO_had_exception(e.askCode())) e.Rethrow();
    return finish(e, 2);
}

int PA_library_exception(const char* source, int line) {
    Velk::Error::Exception e = current_as_host_exception();
    e.SetSource(source, line, 0);
    return finish(e, 0);
}
