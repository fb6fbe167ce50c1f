#pragma once
// The receiving half of a generated SOAP call, which also tells whether the answer held the
// response element at all: the stack alone reads a body without it as a default answer, that
// is a "SUCCESS" with nothing in it.
#include "stdsoap2.h"

namespace corvane {
namespace detail {

/// Reads the answer to a call sent with a generated send_ operation into `out`, whose element
/// is `tag` ("prefix:name"). Returns the stack's status; a SOAP fault gives its status, an
/// answer without the element SOAP_NO_DATA.
template <class Out>
int receive_response(struct soap* s, Out& out, const char* tag) {
    out.soap_default(s);
    if (soap_begin_recv(s) || soap_envelope_begin_in(s) || soap_recv_header(s) ||
        soap_body_begin_in(s))
        return soap_closesock(s);
    const bool found = out.soap_get(s, tag, nullptr) != nullptr;
    if (!found || s->error) {
        const int fault = soap_recv_fault(s, 0);
        if (fault != SOAP_OK) return fault;
        soap_closesock(s);
        return s->error = SOAP_NO_DATA;
    }
    if (soap_body_end_in(s) || soap_envelope_end_in(s) || soap_end_recv(s))
        return soap_closesock(s);
    return soap_closesock(s);
}

}  // namespace detail
}  // namespace corvane
