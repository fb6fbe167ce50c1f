#pragma once
// The SOAP engines. Both variants execute the known methods through the compiled-in SOAP
// stack; they differ in how the small legacy toolkit writes methods outside that list.
#include <corvane/worker.h>

#include "core/client_context.h"

#include <memory>
#include <string>

namespace corvane {

namespace detail {
class SoapSession;
}

class SoapWrapper_MsSoap2 : public SoapWrapper {
public:
    SoapWrapper_MsSoap2();
    ~SoapWrapper_MsSoap2() override;
    ResultInfo* exec(RequestInfo& request) override;
    void execute(RequestInfo& request, ResultSink& sink) override;
    void set_mfp_soap_client(MfpSoapClient* client) override;
    void abort() override;
    void stop_requested() override;
    long idle_connection_msec() override;
    void close_idle_connection() override;

    /// True when `method` is the request element of a service the SOAP stack knows.
    static bool is_known_method(const std::string& method);
    /// Logs the parameter tree of a request as ">>> SEND:" lines, secrets as "****".
    static void log_parameters(const RequestInfo& request);

protected:
    virtual const char* name() const { return "SoapWrapper_MsSoap2"; }
    /// 2 or 3: which toolkit flavour the legacy path writes.
    virtual int toolkit_version() const { return 2; }

private:
    ResultInfo* known_path(RequestInfo& request, detail::Call& call);
    /// One result of the known path: its exchange, then its fault from the client's record.
    ResultInfo* known_result(RequestInfo& request, detail::Call& call);
    ResultInfo* both_box_kinds_flow(RequestInfo& request, detail::Call& call);
    ResultInfo* multi_image_flow(RequestInfo& request, detail::Call& call);
    ResultInfo* preview_flow(RequestInfo& request, detail::Call& call);
    /// A failed result takes the client's fault record, with the message of its error code.
    static void apply_fault(ResultInfo& result, detail::Call& call);
    ResultInfo* toolkit_path(RequestInfo& request, detail::Call& call);
    ResultInfo* exception_result(RequestInfo& request, const char* what, bool platform_error);

    std::shared_ptr<detail::ClientContext> context_;
    /// Lets a stop end the exchange in flight and the pauses between exchanges.
    detail::AbortSlot abort_slot_;
    /// The SOAP context of this worker's requests; used on the worker thread only.
    std::unique_ptr<detail::SoapSession> session_;
};

class SoapWrapper_MsSoap3 : public SoapWrapper_MsSoap2 {
protected:
    const char* name() const override { return "SoapWrapper_MsSoap3"; }
    int toolkit_version() const override { return 3; }
};

}  // namespace corvane
