// corvane_bench: what the library's facade costs over the generated SOAP proxy called directly,
// against one in-process simulator on 127.0.0.1, measured in one run.
//
//   1. 2,000 get_detail_box_information exchanges: through the facade (service_box_get_info,
//      queue, one worker, callback), and with the generated BoxInformationProxy alone; each with
//      a new connection per exchange and with one connection kept for all.
//   2. A listing of 5,000 user boxes in chunks of 100: create, read until ALL_GET_COMPLETE,
//      destroy, through the facade and with the proxy alone, five times each; median time and
//      peak memory.
//
// With --peers it sets the facade and the raw proxy against two other SOAP clients made from
// the simulator's WSDL, zeep and node-soap (bench/peers/, run as child processes): 2,000
// get_detail_box_information calls each, over HTTP and TLS, with a new connection per call and
// with one kept connection (over TLS with a new connection 200 calls, each a handshake, unless
// --tls-handshakes says otherwise), in five interleaved rounds; then listings of 1,000, 5,000
// and 20,000 boxes, facade against raw. A peer that cannot run is named and left out.
//
// Each phase runs in its own process, this program executed again with "--phase" (see
// phase_process.h), while the simulator keeps serving from the first one. The program prints
// figures and ratios and judges none of them; it exits 0 when every exchange gave the expected
// answer, and non-zero (with the reason) otherwise.
#include <corvane/corvane.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "phase_process.h"
#include "sim/simulator.h"
#include "wire/generated.h"

namespace {

using corvane_bench::MemoryWindow;
using corvane_bench::PhaseReport;
using Clock = std::chrono::steady_clock;

constexpr int kInfoRequests = 2000;
constexpr int kTlsRequests = 200;    // over TLS, where each new connection costs a handshake
constexpr int kWarmupRequests = 20;  // before the timed section: connections, lazy set-up, arenas
constexpr int kBoxCount = 5000;
constexpr int kChunk = 100;
constexpr int kListingRounds = 5;  // listings per phase; the median time is shown
constexpr int kRounds = 5;         // interleaved rounds of all phases; the median round is shown
constexpr auto kWaitLimit = std::chrono::seconds(60);  // for any one wait on the facade
constexpr int kPhaseLimitSeconds = 120;                // for a whole phase's process
// As the library does for "PREPARING_NOW": pause, ask again, give up after this many.
constexpr auto kPreparingPause = std::chrono::milliseconds(300);
constexpr int kPreparingMax = 200;

struct Setup {
    std::string endpoint;      // "http://127.0.0.1:<port>/ws/qv-wsdl/setting/box_information"
    std::string vendor_base;   // the simulator's and the client's namespace base
    bool keep_alive = false;   // one connection for all exchanges, or one per exchange
    std::string tls_endpoint;  // the same service over https ("https://localhost:<port>/...")
    std::string ca_file;       // the CA the simulator's certificate is signed by
    int requests = kInfoRequests;
    int boxes = kBoxCount;     // the user boxes on the device: the rows a listing gives
    bool library_envelope = false;  // the raw proxy declares the library's namespaces
    bool library_timeouts = false;  // and bounds its waits as the library does by default
    bool tls() const { return endpoint.compare(0, 6, "https:") == 0; }
};

/// The same set-up over TLS, with fewer requests.
Setup over_tls(const Setup& setup) {
    Setup with = setup;
    with.endpoint = setup.tls_endpoint;
    with.requests = kTlsRequests;
    return with;
}

/// The same set-up, the raw proxy sending the library's envelope.
Setup library_envelope(const Setup& setup) {
    Setup with = setup;
    with.library_envelope = true;
    return with;
}

/// The raw proxy set up as the library sets up its own calls: its envelope and its time-outs.
Setup like_library(const Setup& setup) {
    Setup with = library_envelope(setup);
    with.library_timeouts = true;
    return with;
}

/// The same set-up with connections kept.
Setup kept(const Setup& setup) {
    Setup with = setup;
    with.keep_alive = true;
    return with;
}

// The device's boxes for the run: user boxes 1..kBoxCount without password, whose name and
// owner follow from the number so that every answer can be checked.
std::string box_name(int number) { return "Box " + std::to_string(number); }
std::string box_owner(int number) { return "owner" + std::to_string(number % 37); }

void seed_boxes(corvane::sim::DeviceState& state, int count = kBoxCount) {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.boxes.clear();
    state.box_enumerations.clear();
    state.boxes.reserve(static_cast<size_t>(count));
    for (int number = 1; number <= count; ++number) {
        corvane::sim::Box box;
        box.type = 0;  // USER
        box.number = number;
        box.name = box_name(number);
        box.owner = box_owner(number);
        box.owner_type = number % 2;
        box.permission_setting = number % 2;
        box.quota_size = 100;
        box.storage_period = 7;
        box.document_count = number % 5;
        box.used_size = number % 11;
        state.boxes.push_back(box);
    }
    state.max_boxes = count;
}

// The box the k-th get_detail request asks for, the same sequence on both paths.
int info_box_number(int k) { return k % kBoxCount + 1; }

// --- the facade ----------------------------------------------------------------------------

/// A started client whose results go to `checker` on the worker thread, counted for waiting.
class FacadeHost {
public:
    using Checker = std::function<void(corvane::ResultInfo&, std::string& error)>;

    FacadeHost() : callback_([this](corvane::ResultInfo& r) { deliver(r); }) {
        client_.set_callback(callback_);
    }
    ~FacadeHost() { client_.stop_service(); }
    FacadeHost(const FacadeHost&) = delete;
    FacadeHost& operator=(const FacadeHost&) = delete;

    bool start(const Setup& setup, PhaseReport& report) {
        client_.set_vendor_namespace_base(setup.vendor_base.c_str());
        client_.set_keep_alive(setup.keep_alive);
        if (setup.tls()) client_.set_ssl_ca(setup.ca_file.c_str(), nullptr);
        if (!client_.set_server(setup.endpoint.c_str(), setup.tls())) {
            report.fail("set_server refused " + setup.endpoint);
            return false;
        }
        if (!client_.start_service(1)) {
            report.fail("start_service failed");
            return false;
        }
        return true;
    }

    corvane::MfpSoapClient& client() { return client_; }

    /// Sets what every following result is checked with and starts counting from zero.
    void expect(Checker checker) {
        std::lock_guard<std::mutex> lock(mutex_);
        checker_ = std::move(checker);
        delivered_ = 0;
    }

    /// Waits until `count` results arrived since expect(); false after kWaitLimit.
    bool wait_for(size_t count, PhaseReport& report) {
        std::unique_lock<std::mutex> lock(mutex_);
        awaited_ = count;
        if (cv_.wait_for(lock, kWaitLimit, [&] { return delivered_ >= count; })) return true;
        report.fail("only " + std::to_string(delivered_) + " of " + std::to_string(count) +
                    " results arrived within " + std::to_string(kWaitLimit.count()) + " s");
        return false;
    }

    /// The first failed check, or empty.
    std::string first_error() {
        std::lock_guard<std::mutex> lock(mutex_);
        return first_error_;
    }

private:
    void deliver(corvane::ResultInfo& result) {
        // One worker delivers; the check runs under the lock so that the waiting thread sees
        // its outcome together with the count.
        std::lock_guard<std::mutex> lock(mutex_);
        std::string error;
        if (checker_) checker_(result, error);
        if (!error.empty() && first_error_.empty()) first_error_ = error;
        // The waiting thread is woken once, when what it waits for has come, as a host that
        // awaits a batch would do; waking it for every result would make it compete with the
        // worker for nothing.
        if (++delivered_ >= awaited_) cv_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    Checker checker_;
    size_t delivered_ = 0;
    size_t awaited_ = 1;
    std::string first_error_;
    // Declared after the state the callback touches and destroyed before it; the destructor
    // stops the worker first in any case.
    corvane::FunctionCallback callback_;
    corvane::MfpSoapClient client_;
};

void check_box_info(corvane::ResultInfo& result, std::string& error) {
    auto* info = dynamic_cast<corvane::ResultInfo_BoxInfo*>(&result);
    if (!info) {
        error = "a get-info result of another class";
        return;
    }
    if (info->get_result_code() != corvane::RESULT_SUCCESS) {
        error = "get-info result code " + std::to_string(info->get_result_code()) + " (" +
                info->get_error_msg() + ")";
        return;
    }
    const auto* box = dynamic_cast<const corvane::BoxInfo*>(&info->get_base_box_info());
    const int number = box ? std::atoi(box->get_no()) : 0;
    if (!box || number < 1 || number > kBoxCount || box_name(number) != box->get_name() ||
        box_owner(number) != box->get_owner_id())
        error = "a get-info result with unexpected box data";
}

bool queue_get_info(FacadeHost& host, int k, PhaseReport& report) {
    const std::string number = std::to_string(info_box_number(k));
    const int id = host.client().service_box_get_info(
        corvane::BoxHandle(corvane::BOX_TYPE_USER, number.c_str(), ""));
    if (id >= 0) return true;
    report.fail("service_box_get_info refused box " + number);
    return false;
}

// all_at_once: every request is queued first, then the results are awaited; the single worker
// still makes one exchange at a time, as the raw loop does. Otherwise each request waits for
// its result before the next is queued, which adds the hand-over to and from the worker.
void facade_get_info(const Setup& setup, bool all_at_once, PhaseReport& report) {
    FacadeHost host;
    if (!host.start(setup, report)) return;
    host.expect(check_box_info);
    for (int k = 0; k < kWarmupRequests; ++k)
        if (!queue_get_info(host, k, report)) return;
    if (!host.wait_for(kWarmupRequests, report)) return;

    host.expect(check_box_info);
    MemoryWindow memory;
    memory.open(report);
    const auto start = Clock::now();
    for (int k = 0; k < setup.requests; ++k) {
        if (!queue_get_info(host, k, report)) return;
        if (!all_at_once && !host.wait_for(static_cast<size_t>(k) + 1, report)) return;
    }
    if (!host.wait_for(static_cast<size_t>(setup.requests), report)) return;
    report.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    memory.close(report);
    report.items = setup.requests;
    const std::string error = host.first_error();
    if (!error.empty()) report.fail(error);
}

/// Records the median, the fastest and the slowest of the listing rounds in `report`.
void record_rounds(std::vector<double> seconds, PhaseReport& report) {
    std::sort(seconds.begin(), seconds.end());
    report.seconds = seconds[seconds.size() / 2];
    report.min_seconds = seconds.front();
    report.max_seconds = seconds.back();
    report.rounds = static_cast<long>(seconds.size());
}

// One listing through the facade: create, read every chunk (one request, the library loops
// over the chunks), destroy, each awaited before the next. The rows are checked in the callback,
// while the result that holds them still exists.
bool facade_list_once(FacadeHost& host, const Setup& setup, PhaseReport& report) {
    unsigned enumeration = 0;
    long rows = -1;
    host.expect([&](corvane::ResultInfo& result, std::string& error) {
        if (result.get_result_code() != corvane::RESULT_SUCCESS) {
            error = "listing step " + std::to_string(result.get_service_id()) + ": result code " +
                    std::to_string(result.get_result_code()) + " (" + result.get_error_msg() + ")";
            return;
        }
        if (auto* created = dynamic_cast<corvane::ResultInfo_Enum*>(&result)) {
            if (result.get_service_id() == corvane::SID_CREATE_BOX_ENUMERATION)
                enumeration = created->get_enumeration();
            return;
        }
        if (auto* list = dynamic_cast<corvane::ResultInfo_BoxList*>(&result)) {
            const auto& boxes = list->get_list();
            rows = static_cast<long>(boxes.size());
            for (size_t i = 0; i < boxes.size(); ++i) {
                const int number = static_cast<int>(i) + 1;
                if (std::atoi(boxes[i].get_no()) != number || box_name(number) != boxes[i].get_name() ||
                    boxes[i].get_type() != corvane::BOX_TYPE_USER) {
                    error = "listing row " + std::to_string(i) + " holds unexpected box data";
                    return;
                }
            }
            if (list->get_user_box_count() != static_cast<unsigned>(setup.boxes))
                error = "listing counted " + std::to_string(list->get_user_box_count()) + " user boxes";
        }
    });
    // The checker refers to this frame: it must be gone before the frame is, even when a wait
    // below gives up while a result is still on its way.
    struct CheckerScope {
        FacadeHost& host;
        ~CheckerScope() { host.expect(nullptr); }
    } scope{host};
    corvane::MfpSoapClient& client = host.client();
    if (client.service_create_box_enum(corvane::BOX_TYPE_USER, kChunk) < 0) {
        report.fail("service_create_box_enum refused");
        return false;
    }
    if (!host.wait_for(1, report)) return false;
    if (enumeration == 0) {
        report.fail("no enumeration handle: " + host.first_error());
        return false;
    }
    if (client.service_get_box_info_enum(enumeration) < 0) {
        report.fail("service_get_box_info_enum refused");
        return false;
    }
    if (!host.wait_for(2, report)) return false;
    if (client.service_destroy_box_enum(enumeration) < 0) {
        report.fail("service_destroy_box_enum refused");
        return false;
    }
    if (!host.wait_for(3, report)) return false;
    const std::string error = host.first_error();
    if (!error.empty()) report.fail(error);
    else if (rows != setup.boxes) report.fail("the listing gave " + std::to_string(rows) + " rows");
    report.items = rows;
    return report.ok;
}

void facade_listing(const Setup& setup, PhaseReport& report) {
    FacadeHost host;
    if (!host.start(setup, report)) return;
    host.expect(check_box_info);
    if (!queue_get_info(host, 0, report) || !host.wait_for(1, report)) return;

    MemoryWindow memory;
    memory.open(report);
    std::vector<double> seconds;
    for (int round = 0; round < kListingRounds; ++round) {
        const auto start = Clock::now();
        if (!facade_list_once(host, setup, report)) return;
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    memory.close(report);
    record_rounds(seconds, report);
}

// --- the generated proxy alone -------------------------------------------------------------

/// A context set up as the library sets up its own: UTF-8 text both ways and no SIGPIPE on a
/// reset connection. Installing the proxy on it installs the proxy's generated namespace
/// table, as in the library's exchanges (the run compares the bodies both paths sent).
struct soap* new_context(const Setup& setup) {
    // Kept connections need the flag in both directions.
    const int keep = setup.keep_alive ? SOAP_IO_KEEPALIVE : 0;
    struct soap* ctx = soap_new1(SOAP_C_UTFSTRING | keep);
    soap_set_omode(ctx, SOAP_C_UTFSTRING | keep);
    if (setup.tls() && soap_ssl_client_context(ctx, SOAP_SSL_DEFAULT, nullptr, nullptr,
                                               setup.ca_file.c_str(), nullptr, nullptr) != SOAP_OK)
        std::fprintf(stderr, "corvane_bench: the raw context refused the CA file\n");
    ctx->socket_flags = MSG_NOSIGNAL;
    if (setup.library_timeouts) {
        // The library's defaults (set_timeouts(30, 120)): every wait on the device is bounded.
        ctx->connect_timeout = 30;
        ctx->recv_timeout = 120;
        ctx->send_timeout = 120;
        ctx->transfer_timeout = 120;
    }
    return ctx;
}

/// The namespace table the library declares on every envelope, in its order: the envelope,
/// encoding and schema namespaces, WS-Security, signature, discovery, eventing, addressing,
/// XOP, then the five device services under the vendor base.
const struct Namespace* library_namespaces(const std::string& vendor_base) {
    static std::vector<std::string> uris;
    static std::vector<struct Namespace> table;
    if (!table.empty()) return table.data();
    const char* const services[] = {"qvboxinfo", "/ws/qv-wsdl/setting/box_information",
                                    "qvsavedata", "/ws/qv-wsdl/job/stored_data_operation",
                                    "qvauth", "/ws/qv-wsdl/security/authentication_authorization",
                                    "qvuserlist", "/ws/qv-wsdl/setting/user_list",
                                    "qvaddrbook", "/ws/qv-wsdl/setting/address_book"};
    for (int i = 0; i < 5; ++i) uris.push_back(vendor_base + services[2 * i + 1]);
    table = {
        {"SOAP-ENV", "http://www.w3.org/2003/05/soap-envelope", "http://schemas.xmlsoap.org/soap/envelope/", nullptr},
        {"SOAP-ENC", "http://www.w3.org/2003/05/soap-encoding", "http://schemas.xmlsoap.org/soap/encoding/", nullptr},
        {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
        {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
        {"c14n", "http://www.w3.org/2001/10/xml-exc-c14n#", nullptr, nullptr},
        {"wsu", "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd", nullptr, nullptr},
        {"wsse", "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd", nullptr, nullptr},
        {"ds", "http://www.w3.org/2000/09/xmldsig#", nullptr, nullptr},
        {"discovery", "http://schemas.xmlsoap.org/ws/2005/04/discovery", nullptr, nullptr},
        {"eventing", "http://schemas.xmlsoap.org/ws/2004/08/eventing", nullptr, nullptr},
        {"addressing", "http://schemas.xmlsoap.org/ws/2004/08/addressing", nullptr, nullptr},
        {"wsa", "http://schemas.xmlsoap.org/ws/2004/08/addressing", nullptr, nullptr},
        {"xop", "http://www.w3.org/2004/08/xop/include", nullptr, nullptr},
    };
    for (int i = 0; i < 5; ++i) table.push_back({services[2 * i], uris[static_cast<size_t>(i)].c_str(), nullptr, nullptr});
    table.push_back({nullptr, nullptr, nullptr, nullptr});
    return table.data();
}

void free_context(struct soap* ctx) {
    soap_destroy(ctx);
    soap_end(ctx);
    soap_free(ctx);
}

std::string action_of(const Setup& setup, const char* operation) {
    return corvane::ResultInfo::get_name_space(corvane::SID_GET_DETAIL_BOX_INFORMATION,
                                               setup.vendor_base.c_str()) +
           "/" + operation;
}

/// What a caller of the proxy keeps of a detail answer (the library fills its record so).
struct DetailRow {
    int number = 0;
    std::string name, owner, password;
    int owner_type = 0, permission = 0, quota = 0, period = 0, used = 0;
    bool auto_delete = false, over_write = false;
};

/// What a caller keeps of a listing row.
struct ListRow {
    int number = 0;
    std::string name, owner;
    int owner_type = 0, permission = 0;
    bool password_required = false;
    bool user = false;
};

// The service's enumerations travel as their texts; the raw loop compares them as a plain
// caller of the proxy would.
bool text_is(const std::string* text, const char* expected) { return text && *text == expected; }
std::string shown(const std::string* text) { return text ? *text : std::string("(none)"); }
std::string* new_text(struct soap* ctx, const char* text) {
    std::string* s = soap_new_std__string(ctx);
    *s = text;
    return s;
}

/// One get_detail_box_information exchange on `proxy`; fills `row`, or names the failure.
bool raw_get_detail(BoxInformationProxy& proxy, const Setup& setup, const std::string& action,
                    int number, DetailRow& row, PhaseReport& report) {
    struct soap* ctx = proxy.soap;
    _qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationRequest in;
    _qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationResponse out;
    qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY id;
    id.soap_default(ctx);
    id.type = new_text(ctx, "USER");
    id.number = number;
    id.password = soap_new_std__string(ctx);  // an empty password element, as the library sends
    in.identification_USCOREinformation.push_back(id);
    const int status = proxy.get_USCOREdetail_USCOREbox_USCOREinformation(
        setup.endpoint.c_str(), action.c_str(), &in, out);
    bool good = status == SOAP_OK && (!out.result || text_is(out.result, "SUCCESS")) &&
                !out.detail_USCOREinformation.empty();
    if (good) {
        const qvboxinfo__BOX_USCOREINFORMATION_USCOREENTRY& d = out.detail_USCOREinformation.front();
        row.number = d.common.number ? *d.common.number : 0;
        row.name = d.common.name;
        row.owner = d.common.owner ? *d.common.owner : std::string();
        row.owner_type = text_is(d.common.owner_USCOREtype, "NETWORK_USER") ? 1 : 0;
        row.permission = text_is(d.common.permission_USCOREsetting, "SHARED") ? 1 : 0;
        row.quota = d.quota_USCOREsize ? *d.quota_USCOREsize : 0;
        row.period = d.storage_USCOREperiod ? *d.storage_USCOREperiod : 0;
        row.used = d.used_USCOREsize ? *d.used_USCOREsize : 0;
        row.auto_delete = text_is(d.auto_USCOREdocument_USCOREdelete, "ON");
        row.over_write = text_is(d.over_USCOREwrite, "ON");
        row.password = d.password ? *d.password : std::string();
        good = row.number == number && row.name == box_name(number) && row.owner == box_owner(number);
    }
    // The answer lives in the context: name the failure before the context lets go of it.
    if (!good)
        report.fail("raw get_detail_box_information of box " + std::to_string(number) +
                    " failed (status " + std::to_string(status) + ", result " +
                    shown(out.result) + ")");
    proxy.destroy();
    return good;
}

// fresh_context: a new context for every exchange, as the library's call frame makes one per
// request; otherwise one context serves every exchange, as a plain caller of the proxy would.
void raw_get_info(const Setup& setup, bool fresh_context, PhaseReport& report) {
    const std::string action = action_of(setup, "get_detail_box_information");
    struct soap* ctx = new_context(setup);
    DetailRow row;
    {
        BoxInformationProxy proxy(ctx);
        if (setup.library_envelope) soap_set_namespaces(ctx, library_namespaces(setup.vendor_base));
        for (int k = 0; k < kWarmupRequests; ++k)
            if (!raw_get_detail(proxy, setup, action, info_box_number(k), row, report)) break;
    }
    if (!report.ok) {
        free_context(ctx);
        return;
    }

    MemoryWindow memory;
    memory.open(report);
    const auto start = Clock::now();
    if (fresh_context) {
        free_context(ctx);
        ctx = nullptr;
        for (int k = 0; k < setup.requests && report.ok; ++k) {
            struct soap* one = new_context(setup);
            {
                BoxInformationProxy proxy(one);
                raw_get_detail(proxy, setup, action, info_box_number(k), row, report);
            }
            free_context(one);
        }
    } else {
        BoxInformationProxy proxy(ctx);
        if (setup.library_envelope) soap_set_namespaces(ctx, library_namespaces(setup.vendor_base));
        for (int k = 0; k < setup.requests && report.ok; ++k)
            raw_get_detail(proxy, setup, action, info_box_number(k), row, report);
    }
    report.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    memory.close(report);
    report.items = setup.requests;
    if (ctx) free_context(ctx);
}

struct ListingActions {
    std::string create, read, destroy;
};

// One listing with the proxy alone: create_box_enumeration, get_box_information until
// ALL_GET_COMPLETE (pausing on "PREPARING_NOW" as the library does), destroy_box_enumeration,
// on one context whose data is released after every exchange. The rows are kept as a caller
// would keep them, and checked before they go.
bool raw_list_once(BoxInformationProxy& proxy, const Setup& setup, const ListingActions& actions,
                   PhaseReport& report) {
    const char* url = setup.endpoint.c_str();
    std::vector<ListRow> rows;
    int enumeration = 0;
    {
        _qvboxinfo__create_USCOREbox_USCOREenumerationRequest in;
        _qvboxinfo__create_USCOREbox_USCOREenumerationResponse out;
        in.type = new_text(proxy.soap, "USER");
        in.range = kChunk;
        const int status = proxy.create_USCOREbox_USCOREenumeration(url, actions.create.c_str(), &in, out);
        if (status != SOAP_OK || (out.result && !text_is(out.result, "SUCCESS")) ||
            !out.enumeration)
            report.fail("raw create_box_enumeration failed (status " + std::to_string(status) + ")");
        else
            enumeration = *out.enumeration;
        proxy.destroy();
    }
    // The device answers SUCCESS while chunks follow and ALL_GET_COMPLETE with the last one;
    // the loop is bounded by the chunks the boxes need plus the "PREPARING_NOW" answers allowed.
    int preparing = 0;
    const int max_reads = setup.boxes / kChunk + 1 + kPreparingMax;
    for (int read = 0; report.ok && read < max_reads; ++read) {
        _qvboxinfo__get_USCOREbox_USCOREinformationRequest in;
        _qvboxinfo__get_USCOREbox_USCOREinformationResponse out;
        in.enumeration = enumeration;
        const int status = proxy.get_USCOREbox_USCOREinformation(url, actions.read.c_str(), &in, out);
        if (status != SOAP_OK) {
            report.fail("raw get_box_information failed (status " + std::to_string(status) + ")");
            break;
        }
        if (text_is(out.result, "PREPARING_NOW")) {
            proxy.destroy();
            if (++preparing > kPreparingMax) report.fail("the device kept preparing the listing");
            else std::this_thread::sleep_for(kPreparingPause);
            continue;
        }
        const bool complete = text_is(out.result, "ALL_GET_COMPLETE");
        if (!complete && out.result && !text_is(out.result, "SUCCESS")) {
            report.fail("raw get_box_information answered " + shown(out.result));
            break;
        }
        for (const qvboxinfo__BOX_USCOREREFERENCE_USCOREENTRY& entry : out.information) {
            const qvboxinfo__BOX_USCORECOMMON_USCOREENTRY& c = entry.common;
            ListRow row;
            row.number = c.number ? *c.number : 0;
            row.name = c.name;
            row.owner = c.owner ? *c.owner : std::string();
            row.owner_type = text_is(c.owner_USCOREtype, "NETWORK_USER") ? 1 : 0;
            row.permission = text_is(c.permission_USCOREsetting, "SHARED") ? 1 : 0;
            row.password_required =
                entry.access_USCOREpermission && !text_is(entry.access_USCOREpermission, "FREE");
            row.user = text_is(c.type, "USER");
            rows.push_back(std::move(row));
        }
        const bool empty = out.information.empty();
        proxy.destroy();
        if (complete || empty) break;
    }
    if (report.ok) {
        _qvboxinfo__destroy_USCOREbox_USCOREenumerationRequest in;
        _qvboxinfo__destroy_USCOREbox_USCOREenumerationResponse out;
        in.enumeration = enumeration;
        const int status = proxy.destroy_USCOREbox_USCOREenumeration(url, actions.destroy.c_str(), &in, out);
        if (status != SOAP_OK || (out.result && !text_is(out.result, "SUCCESS")))
            report.fail("raw destroy_box_enumeration failed (status " + std::to_string(status) + ")");
        proxy.destroy();
    }
    for (size_t i = 0; report.ok && i < rows.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        if (rows[i].number != number || rows[i].name != box_name(number) || !rows[i].user)
            report.fail("raw listing row " + std::to_string(i) + " holds unexpected box data");
    }
    if (report.ok && rows.size() != static_cast<size_t>(setup.boxes))
        report.fail("the raw listing gave " + std::to_string(rows.size()) + " rows");
    report.items = static_cast<long>(rows.size());
    return report.ok;
}

void raw_listing(const Setup& setup, PhaseReport& report) {
    struct soap* ctx = new_context(setup);
    {
        BoxInformationProxy proxy(ctx);
        DetailRow warm;
        const ListingActions actions{action_of(setup, "create_box_enumeration"),
                                     action_of(setup, "get_box_information"),
                                     action_of(setup, "destroy_box_enumeration")};
        if (raw_get_detail(proxy, setup, action_of(setup, "get_detail_box_information"), 1, warm,
                           report)) {
            MemoryWindow memory;
            memory.open(report);
            std::vector<double> seconds;
            for (int round = 0; round < kListingRounds && report.ok; ++round) {
                const auto start = Clock::now();
                if (raw_list_once(proxy, setup, actions, report))
                    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            }
            memory.close(report);
            if (report.ok) record_rounds(seconds, report);
        }
    }
    free_context(ctx);
}

// --- the run -------------------------------------------------------------------------------

/// The phases, in the order they run; each one's body runs in its own process.
struct PhaseKind {
    const char* name;   // the argument of --phase
    const char* label;  // how the output names it
    void (*body)(const Setup&, PhaseReport&);
};

const PhaseKind kPhases[] = {
    {"facade-queued", "facade, all 2000 queued, then awaited",
     [](const Setup& s, PhaseReport& r) { facade_get_info(s, true, r); }},
    {"raw-one-context", "raw proxy, one context for all",
     [](const Setup& s, PhaseReport& r) { raw_get_info(s, false, r); }},
    {"facade-serial", "facade, one after another",
     [](const Setup& s, PhaseReport& r) { facade_get_info(s, false, r); }},
    {"raw-new-context", "raw proxy, new context per call",
     [](const Setup& s, PhaseReport& r) { raw_get_info(s, true, r); }},
    {"facade-listing", "facade listing", facade_listing},
    {"raw-listing", "raw listing", raw_listing},
    {"facade-queued-kept", "facade, all queued, kept connection",
     [](const Setup& s, PhaseReport& r) { facade_get_info(kept(s), true, r); }},
    {"raw-one-context-kept", "raw proxy, one context, kept connection",
     [](const Setup& s, PhaseReport& r) { raw_get_info(kept(s), false, r); }},
    {"facade-serial-kept", "facade, one after another, kept",
     [](const Setup& s, PhaseReport& r) { facade_get_info(kept(s), false, r); }},
    {"facade-tls", "facade over TLS, all queued",
     [](const Setup& s, PhaseReport& r) { facade_get_info(over_tls(s), true, r); }},
    {"raw-tls", "raw proxy over TLS, one context",
     [](const Setup& s, PhaseReport& r) { raw_get_info(over_tls(s), false, r); }},
    {"facade-tls-kept", "facade over TLS, all queued, kept",
     [](const Setup& s, PhaseReport& r) { facade_get_info(kept(over_tls(s)), true, r); }},
    {"raw-tls-kept", "raw proxy over TLS, one context, kept",
     [](const Setup& s, PhaseReport& r) { raw_get_info(kept(over_tls(s)), false, r); }},
    {"facade-listing-kept", "facade listing, kept", [](const Setup& s, PhaseReport& r) { facade_listing(kept(s), r); }},
    {"raw-listing-kept", "raw listing, kept", [](const Setup& s, PhaseReport& r) { raw_listing(kept(s), r); }},
    {"raw-envelope", "raw proxy, the library's envelope",
     [](const Setup& s, PhaseReport& r) { raw_get_info(library_envelope(s), false, r); }},
    {"raw-envelope-kept", "raw proxy, the library's envelope, kept",
     [](const Setup& s, PhaseReport& r) { raw_get_info(kept(library_envelope(s)), false, r); }},
    {"raw-like-library-kept", "raw proxy as the library calls, kept",
     [](const Setup& s, PhaseReport& r) { raw_get_info(kept(like_library(s)), false, r); }},
    {"raw-like-library-tls-kept", "raw proxy as the library calls, TLS, kept",
     [](const Setup& s, PhaseReport& r) { raw_get_info(kept(like_library(over_tls(s))), false, r); }},
};
constexpr size_t kPhaseCount = sizeof kPhases / sizeof kPhases[0];

// The phases of the peer run (--peers): the set-up comes whole from the arguments (--tls,
// --keep, --requests, --boxes).
const PhaseKind kSuitePhases[] = {
    {"facade-detail", "facade", [](const Setup& s, PhaseReport& r) { facade_get_info(s, true, r); }},
    {"raw-detail", "raw proxy", [](const Setup& s, PhaseReport& r) { raw_get_info(s, false, r); }},
    {"facade-list", "facade", facade_listing},
    {"raw-list", "raw proxy", raw_listing},
};

struct PhaseRun {
    PhaseReport report;
    size_t simulator_requests = 0;   // what the simulator received during the phase
    unsigned long connections = 0;   // connections it accepted during the phase
    std::string first_detail_body;   // the first get_detail request body it received
};

/// The body of a phase's process: "--phase NAME --endpoint URL --vendor-base BASE".
int run_phase_process(int argc, char** argv) {
    std::string name;
    Setup setup;
    bool tls = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--phase") name = argv[i + 1];
        else if (key == "--endpoint") setup.endpoint = argv[i + 1];
        else if (key == "--vendor-base") setup.vendor_base = argv[i + 1];
        else if (key == "--tls-endpoint") setup.tls_endpoint = argv[i + 1];
        else if (key == "--ca") setup.ca_file = argv[i + 1];
        else if (key == "--keep") setup.keep_alive = std::strcmp(argv[i + 1], "1") == 0;
        else if (key == "--tls") tls = std::strcmp(argv[i + 1], "1") == 0;
        else if (key == "--requests") setup.requests = std::atoi(argv[i + 1]);
        else if (key == "--boxes") setup.boxes = std::atoi(argv[i + 1]);
    }
    PhaseReport report;
    const PhaseKind* kind = nullptr;
    for (const PhaseKind& k : kPhases)
        if (name == k.name) kind = &k;
    for (const PhaseKind& k : kSuitePhases)
        if (name == k.name) kind = &k;
    const std::string http_endpoint = setup.endpoint;
    if (tls) setup.endpoint = setup.tls_endpoint;
    if (setup.requests < 1 || setup.boxes < 1 || setup.boxes > 100000)
        report.fail("--requests and --boxes must be at least 1 (and --boxes at most 100000)");
    // Only the simulator this run started is a peer: an endpoint off loopback is refused.
    if (!kind) report.fail("unknown phase " + name);
    else if (!report.ok) {
    } else if (http_endpoint.compare(0, 17, "http://127.0.0.1:") != 0 ||
             setup.tls_endpoint.compare(0, 18, "https://localhost:") != 0)
        report.fail("the endpoints must be on the loopback: " + http_endpoint + " " +
                    setup.tls_endpoint);
    else kind->body(setup, report);
    return corvane_bench::send_report(report) ? 0 : 3;
}

double rate(const PhaseReport& r) { return r.seconds > 0 ? static_cast<double>(r.items) / r.seconds : 0; }
double mib(long kb) { return static_cast<double>(kb) / 1024.0; }

// --- the peer run (--peers): other SOAP clients on the same simulator ------------------------

constexpr int kPeerMissing = 77;  // a peer's exit status when its SOAP module is not installed
constexpr int kListingSizes[] = {1000, 5000, 20000};

/// A SOAP client of another kind, run as a child process (bench/peers/).
struct Peer {
    const char* label;
    std::string interpreter;  // empty when none was found at configure time
    std::string script;
    bool usable = true;
    std::string why_not;  // when not usable: what the probe or a failed phase said
};

/// Runs a peer's bench mode and reads its {"requests": N, "seconds": S} line; ru_maxrss of the
/// interpreter's process from wait4. `missing` is set when the peer says it is not installed.
PhaseReport run_peer(const Peer& peer, const std::vector<std::string>& args, int limit_seconds,
                     bool& missing) {
    PhaseReport report;
    missing = false;
    std::vector<std::string> words = {peer.interpreter, peer.script};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        report.fail(std::string("pipe: ") + std::strerror(errno));
        return report;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) {
        report.fail(std::string("fork: ") + std::strerror(errno));
        for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
        return report;
    }
    if (child == 0) {
        // Only plain system calls between fork and exec; every descriptor of the parent above
        // the standard ones (the simulator's sockets) is closed.
        const int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull < 0 || ::dup2(devnull, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0)
            ::_exit(126);
        ::close_range(3, ~0U, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    std::string text[2];
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    const auto deadline = Clock::now() + std::chrono::seconds(limit_seconds);
    bool timed_out = false;
    for (int open = 2; open > 0;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            ::kill(child, SIGKILL);
            break;
        }
        if (::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000))) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                if (text[i].size() < 65536) text[i].append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& p : fds)
        if (p.fd >= 0) ::close(p.fd);
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    std::string said = text[1];
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    std::replace(said.begin(), said.end(), '\n', ' ');
    if (said.size() > 200) said = "..." + said.substr(said.size() - 200);
    if (timed_out) {
        report.fail("did not end within " + std::to_string(limit_seconds) + " s");
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == kPeerMissing) {
        missing = true;
        report.fail(said);
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        report.fail("exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                    (said.empty() ? std::string() : ": " + said));
    } else {
        const size_t at = text[0].rfind("\"seconds\":");
        const size_t count_at = text[0].rfind("\"requests\":");
        if (at == std::string::npos || count_at == std::string::npos) {
            report.fail("no figures in its output");
        } else {
            report.seconds = std::strtod(text[0].c_str() + at + 10, nullptr);
            report.items = std::strtol(text[0].c_str() + count_at + 11, nullptr, 10);
            const size_t cpu_at = text[0].rfind("\"cpu_seconds\":");
            if (cpu_at != std::string::npos)
                report.cpu_seconds = std::strtod(text[0].c_str() + cpu_at + 14, nullptr);
        }
    }
    report.max_rss_kb = usage.ru_maxrss;  // kB on Linux
    return report;
}

struct Transport {
    const char* title;
    bool tls;
    bool keep;
    int requests;
};

/// The rounds of one client on one transport, or on one listing size.
struct Series {
    std::vector<double> values;  // requests per second, or the listing's median seconds
    std::vector<long> peak_kb;   // ru_maxrss of the phase's process
    std::vector<long> growth_kb; // the resident set's growth over the timed section (ours only)
    std::vector<long> connections;  // connections the simulator accepted during the phase
    std::vector<double> cpu_us;  // CPU time of the client's process per request (when known)
    std::string failed;          // why the series stopped, when it did

    bool empty() const { return values.empty(); }
    static double median_of(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    static long median_of(std::vector<long> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double median() const { return median_of(values); }
    double low() const { return empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double high() const { return empty() ? 0 : *std::max_element(values.begin(), values.end()); }
    long peak() const { return median_of(peak_kb); }
    long growth() const { return median_of(growth_kb); }
    long connections_seen() const { return median_of(connections); }
    double cpu() const { return median_of(cpu_us); }
};

std::string ratio_text(double value, double base) {
    char text[32] = "-";
    if (base > 0 && value > 0) std::snprintf(text, sizeof text, "%.2f", value / base);
    return text;
}

int run_peer_suite(corvane::sim::Simulator& sim, const Setup& setup, int tls_new_requests,
                   int rounds) {
    const std::string http_base = "http://127.0.0.1:" + std::to_string(sim.http_port());
    // The certificate is made out to localhost and 127.0.0.1; the peers name the address.
    const std::string tls_base = "https://127.0.0.1:" + std::to_string(sim.https_port());
    Peer peers[] = {
        {"zeep", CORVANE_PEER_PYTHON, CORVANE_PEERS_DIR "/zeep_peer.py", true, {}},
        {"node-soap", CORVANE_PEER_NODE, CORVANE_PEERS_DIR "/node_soap_peer.js", true, {}},
    };
    const Transport transports[] = {
        {"HTTP, a new connection per exchange", false, false, kInfoRequests},
        {"HTTP, one kept connection", false, true, kInfoRequests},
        {"TLS, a new connection (and handshake) per exchange", true, false, tls_new_requests},
        {"TLS, one kept connection", true, true, kInfoRequests},
    };
    constexpr size_t kTransports = sizeof transports / sizeof transports[0];
    constexpr size_t kClients = 4;  // facade, raw proxy, zeep, node-soap
    constexpr size_t kSizes = sizeof kListingSizes / sizeof kListingSizes[0];
    const char* client_labels[kClients] = {"facade", "raw proxy (one context)", peers[0].label,
                                           peers[1].label};

    std::printf("corvane_bench --peers: simulator on 127.0.0.1:%d (HTTP) and :%d (TLS), %d user "
                "boxes, %u CPUs seen\n",
                sim.http_port(), sim.https_port(), kBoxCount, std::thread::hardware_concurrency());
    for (Peer& peer : peers) {
        bool missing = false;
        if (peer.interpreter.empty() || ::access(peer.interpreter.c_str(), X_OK) != 0) {
            peer.usable = false;
            peer.why_not = "no interpreter found when the benchmark was configured";
        } else {
            const PhaseReport probe = run_peer(
                peer, {"bench", "--base", http_base, "--requests", "1", "--boxes", "1", "--keep"},
                kPhaseLimitSeconds, missing);
            peer.usable = probe.ok;
            if (!probe.ok) peer.why_not = probe.error;
        }
        if (peer.usable)
            std::printf("peer %s: %s %s\n", peer.label, peer.interpreter.c_str(), peer.script.c_str());
        else
            std::printf("peer %s: NOT RUN, %s (scripts/peers.sh installs the peers); the rest goes on\n",
                        peer.label, peer.why_not.c_str());
    }
    std::printf("every phase is a fresh process (ours: this program again; the peers: their\n"
                "interpreter), one after another, %d rounds taking turns\n\n", rounds);
    std::fflush(stdout);

    Series detail[kTransports][kClients];
    Series listing[kSizes][2];
    const std::string boxes = std::to_string(kBoxCount);
    const auto started = Clock::now();
    for (int round = 0; round < rounds; ++round) {
        seed_boxes(sim.state(), kBoxCount);
        for (size_t t = 0; t < kTransports; ++t) {
            const Transport& tr = transports[t];
            const std::string requests = std::to_string(tr.requests);
            for (size_t c = 0; c < kClients; ++c) {
                Series& series = detail[t][c];
                PhaseReport report;
                const unsigned long accepted_before = sim.connections_accepted();
                if (c < 2) {
                    report = corvane_bench::run_phase(
                        {"--phase", c == 0 ? "facade-detail" : "raw-detail", "--endpoint",
                         setup.endpoint, "--vendor-base", setup.vendor_base, "--tls-endpoint",
                         setup.tls_endpoint, "--ca", setup.ca_file, "--tls", tr.tls ? "1" : "0",
                         "--keep", tr.keep ? "1" : "0", "--requests", requests, "--boxes", boxes},
                        kPhaseLimitSeconds);
                    if (!report.ok) {
                        std::fprintf(stderr, "corvane_bench: %s, %s: %s\nFAILED\n", client_labels[c],
                                     tr.title, report.error);
                        return 1;
                    }
                } else {
                    Peer& peer = peers[c - 2];
                    if (!peer.usable) continue;
                    std::vector<std::string> args = {"bench", "--base", tr.tls ? tls_base : http_base,
                                                     "--requests", requests, "--boxes", boxes,
                                                     tr.keep ? "--keep" : "--no-keep"};
                    if (tr.tls) args.insert(args.end(), {"--ca", setup.ca_file});
                    bool missing = false;
                    report = run_peer(peer, args, kPhaseLimitSeconds, missing);
                    if (!report.ok) {
                        // A peer that fails is left out from here on; the others go on.
                        peer.usable = false;
                        peer.why_not = std::string(tr.title) + ": " + report.error;
                        std::printf("peer %s failed (%s); it is left out from here on\n", peer.label,
                                    peer.why_not.c_str());
                        series.failed = peer.why_not;
                        continue;
                    }
                }
                series.values.push_back(rate(report));
                series.peak_kb.push_back(report.max_rss_kb);
                series.growth_kb.push_back(report.peak_growth_kb());
                series.connections.push_back(
                    static_cast<long>(sim.connections_accepted() - accepted_before));
                if (report.cpu_seconds >= 0 && report.items > 0)
                    series.cpu_us.push_back(1e6 * report.cpu_seconds / static_cast<double>(report.items));
            }
        }
        for (size_t z = 0; z < kSizes; ++z) {
            seed_boxes(sim.state(), kListingSizes[z]);
            for (int c = 0; c < 2; ++c) {
                const PhaseReport report = corvane_bench::run_phase(
                    {"--phase", c == 0 ? "facade-list" : "raw-list", "--endpoint", setup.endpoint,
                     "--vendor-base", setup.vendor_base, "--tls-endpoint", setup.tls_endpoint,
                     "--ca", setup.ca_file, "--boxes", std::to_string(kListingSizes[z])},
                    kPhaseLimitSeconds);
                if (!report.ok) {
                    std::fprintf(stderr, "corvane_bench: listing %d rows, %s: %s\nFAILED\n",
                                 kListingSizes[z], c == 0 ? "facade" : "raw proxy", report.error);
                    return 1;
                }
                listing[z][c].values.push_back(report.seconds);
                listing[z][c].peak_kb.push_back(report.max_rss_kb);
                listing[z][c].growth_kb.push_back(report.peak_growth_kb());
            }
        }
        std::printf("round %d of %d done (%.0f s)\n", round + 1, rounds,
                    std::chrono::duration<double>(Clock::now() - started).count());
        std::fflush(stdout);
    }
    seed_boxes(sim.state(), kBoxCount);

    std::printf("\nget_detail_box_information, %d warm-up calls, then the timed calls; median round "
                "(slowest to fastest);\nCPU: user and system time of the client's process (all its "
                "threads) over the timed calls, per call;\npeak RSS is the whole process's (ru_maxrss, "
                "the median round); ratios against the facade (client / facade);\nconnections: what "
                "the simulator accepted during the phase, warm-up included\n", kWarmupRequests);
    for (size_t t = 0; t < kTransports; ++t) {
        std::printf("\n%zu. %s, %d calls each\n", t + 1, transports[t].title, transports[t].requests);
        std::printf("   %-26s %8s %19s %9s %10s %10s %13s %11s %13s %12s\n", "client", "req/s",
                    "(slowest..fastest)", "us/req", "CPU us/req", "CPU ratio", "peak RSS MiB",
                    "rate ratio", "memory ratio", "connections");
        const Series& facade = detail[t][0];
        for (size_t c = 0; c < kClients; ++c) {
            const Series& s = detail[t][c];
            if (s.empty()) {
                std::printf("   %-26s not run: %s\n", client_labels[c],
                            c >= 2 ? peers[c - 2].why_not.c_str() : "-");
                continue;
            }
            char spread[40];
            std::snprintf(spread, sizeof spread, "(%.0f..%.0f)", s.low(), s.high());
            char cpu[24] = "-";
            if (!s.cpu_us.empty()) std::snprintf(cpu, sizeof cpu, "%.1f", s.cpu());
            std::printf("   %-26s %8.0f %19s %9.1f %10s %10s %13.1f %11s %13s %12ld\n", client_labels[c],
                        s.median(), spread, 1e6 / s.median(), cpu,
                        ratio_text(s.cpu(), facade.cpu()).c_str(), mib(s.peak()),
                        ratio_text(s.median(), facade.median()).c_str(),
                        ratio_text(static_cast<double>(s.peak()), static_cast<double>(facade.peak())).c_str(),
                        s.connections_seen());
        }
    }
    std::printf("\n%zu. listing all user boxes in chunks of %d (create, reads, destroy), a new\n"
                "   connection per exchange; each phase lists %d times and gives its median; the\n"
                "   median phase of %d rounds; growth = VmHWM after minus VmRSS before the listings\n",
                kTransports + 1, kChunk, kListingRounds, rounds);
    std::printf("   %7s %10s %10s %11s %12s %10s %13s %11s %9s\n", "rows", "facade ms", "raw ms",
                "time ratio", "facade +MiB", "raw +MiB", "growth ratio", "facade MiB", "raw MiB");
    for (size_t z = 0; z < kSizes; ++z) {
        const Series& f = listing[z][0];
        const Series& r = listing[z][1];
        std::printf("   %7d %10.1f %10.1f %11s %12.2f %10.2f %13s %11.1f %9.1f\n", kListingSizes[z],
                    1e3 * f.median(), 1e3 * r.median(), ratio_text(f.median(), r.median()).c_str(),
                    mib(f.growth()), mib(r.growth()),
                    ratio_text(static_cast<double>(f.growth()), static_cast<double>(r.growth())).c_str(),
                    mib(f.peak()), mib(r.peak()));
    }
    std::printf("   (time ratio and growth ratio: facade / raw proxy; the last two columns are each\n"
                "   process's whole peak, ru_maxrss)\n");
    std::printf("\ntook %.0f s\n", std::chrono::duration<double>(Clock::now() - started).count());
    return 0;
}

void print_usage() {
    std::printf(
        "usage: corvane_bench\n"
        "Starts the device simulator on 127.0.0.1 (a free port) with %d user boxes and measures,\n"
        "in one run, the library's facade against the generated SOAP proxy called directly:\n"
        "%d box-detail requests, and %d listings of %d boxes in chunks of %d, each with a new\n"
        "connection per exchange and with one kept connection, in %d interleaved rounds. Prints\n"
        "rates, times, peak memory and the ratios facade/raw and kept/not kept of the median\n"
        "rounds; it judges no figure. Exit status 0 when every answer was as expected, 1 (with\n"
        "the reason) otherwise.\n"
        "\n"
        "usage: corvane_bench --peers [--rounds R] [--tls-handshakes N]\n"
        "The same device against other SOAP clients made from its WSDL, zeep and node-soap\n"
        "(bench/peers/, installed by scripts/peers.sh; one that cannot run is named and left\n"
        "out): R rounds (default %d) of the facade, the raw proxy with one context, zeep and node-soap, each\n"
        "making %d get_detail_box_information calls over HTTP and over TLS, with a new\n"
        "connection per call and with one kept connection (over TLS with a new connection:\n"
        "N calls, each a handshake, default %d). Then listings of %d, %d and %d boxes, facade\n"
        "against raw. Prints requests per second (median and spread), peak memory and the\n"
        "ratios against the facade; a few minutes.\n"
        "\n"
        "usage: corvane_bench --serve S\n"
        "Only the simulator of the first form, seeded the same way, for S seconds; prints the\n"
        "arguments with which one phase runs alone (under a profiler, say).\n",
        kBoxCount, kInfoRequests, kListingRounds, kBoxCount, kChunk, kRounds, kRounds,
        kInfoRequests, kTlsRequests, kListingSizes[0], kListingSizes[1], kListingSizes[2]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--phase") == 0) return run_phase_process(argc, argv);
    bool peer_run = false;
    int serve_seconds = 0;  // --serve: only the simulator, for profiling one phase by hand
    int tls_new_requests = kTlsRequests;
    int peer_rounds = kRounds;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            print_usage();
            return 0;
        }
        if (std::strcmp(argv[i], "--peers") == 0) {
            peer_run = true;
            continue;
        }
        if (std::strcmp(argv[i], "--serve") == 0 && i + 1 < argc) {
            serve_seconds = std::atoi(argv[++i]);
            if (serve_seconds >= 1 && serve_seconds <= 3600) continue;
            std::fprintf(stderr, "corvane_bench: --serve needs a number of seconds from 1 to 3600\n");
            return 2;
        }
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            peer_rounds = std::atoi(argv[++i]);
            if (peer_rounds >= 1 && peer_rounds <= 100) continue;
            std::fprintf(stderr, "corvane_bench: --rounds needs a number from 1 to 100\n");
            return 2;
        }
        if (std::strcmp(argv[i], "--tls-handshakes") == 0 && i + 1 < argc) {
            tls_new_requests = std::atoi(argv[++i]);
            if (tls_new_requests >= 1 && tls_new_requests <= 100000) continue;
            std::fprintf(stderr, "corvane_bench: --tls-handshakes needs a number from 1 to 100000\n");
            return 2;
        }
        std::fprintf(stderr, "corvane_bench: unknown argument %s (try --help)\n", argv[i]);
        return 2;
    }

    corvane::sim::Simulator sim;
    corvane::sim::Simulator::Options options;
    options.http_port = 0;    // a free port on 127.0.0.1
    options.https_port = 0;   // also a free port, for the TLS phases
    options.seed = false;
    // The peer run reads no request back; its simulator keeps none, so that its memory and its
    // time per request stay the same from the first phase to the last.
    options.record_requests = !peer_run;
    std::string error;
    if (!sim.start(options, &error)) {
        std::fprintf(stderr, "corvane_bench: cannot start the simulator: %s\n", error.c_str());
        return 1;
    }
    seed_boxes(sim.state());

    Setup setup;
    setup.vendor_base = options.vendor_namespace_base;
    setup.endpoint = "http://127.0.0.1:" + std::to_string(sim.http_port()) +
                     corvane::get_endpoint_path(corvane::SID_GET_DETAIL_BOX_INFORMATION);
    // The certificate is made out to localhost; the simulator listens on 127.0.0.1 alone.
    setup.tls_endpoint = "https://localhost:" + std::to_string(sim.https_port()) +
                         corvane::get_endpoint_path(corvane::SID_GET_DETAIL_BOX_INFORMATION);
    setup.ca_file = sim.ca_file();
    if (serve_seconds > 0) {
        std::printf("corvane_bench: serving for %d s; run a phase with:\n  %s --phase NAME --endpoint %s "
                    "--vendor-base %s --tls-endpoint %s --ca %s --keep 1 --requests 2000 --boxes %d "
                    "3>/dev/null\n",
                    serve_seconds, argv[0], setup.endpoint.c_str(), setup.vendor_base.c_str(),
                    setup.tls_endpoint.c_str(), setup.ca_file.c_str(), kBoxCount);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(serve_seconds));
        sim.stop();
        return 0;
    }
    if (peer_run) {
        const int status = run_peer_suite(sim, setup, tls_new_requests, peer_rounds);
        sim.stop();
        return status;
    }

    std::printf("corvane_bench: simulator on 127.0.0.1:%d (HTTP), %d user boxes, %u CPUs seen\n",
                sim.http_port(), kBoxCount, std::thread::hardware_concurrency());
    std::printf("each phase runs in a fresh process of its own, one after another; the simulator\n"
                "serves from this one; \"kept\" phases keep one loopback connection for all\n"
                "their exchanges, the others open a new one per exchange\n\n");

    // Rounds of every phase in turn, so that a slower stretch of the machine weighs on all of
    // them alike; each phase is then shown by its median round.
    std::vector<PhaseRun> rounds[kPhaseCount];
    bool all_ok = true;
    for (int round = 0; round < kRounds && all_ok; ++round) {
        for (size_t i = 0; i < kPhaseCount && all_ok; ++i) {
            PhaseRun run;
            sim.clear_requests();
            const unsigned long accepted_before = sim.connections_accepted();
            run.report = corvane_bench::run_phase(
                {"--phase", kPhases[i].name, "--endpoint", setup.endpoint, "--vendor-base",
                 setup.vendor_base, "--tls-endpoint", setup.tls_endpoint, "--ca", setup.ca_file},
                kPhaseLimitSeconds);
            run.connections = sim.connections_accepted() - accepted_before;
            const std::vector<corvane::sim::RecordedRequest> seen = sim.requests();
            run.simulator_requests = seen.size();
            for (const corvane::sim::RecordedRequest& r : seen) {
                if (r.operation.find("get_detail_box_information") != std::string::npos) {
                    run.first_detail_body = r.body;
                    break;
                }
            }
            if (!run.report.ok) {
                all_ok = false;
                std::fprintf(stderr, "corvane_bench: %s: %s\n", kPhases[i].label, run.report.error);
            }
            rounds[i].push_back(std::move(run));
        }
    }
    sim.clear_requests();
    sim.stop();
    if (!all_ok) {
        std::fprintf(stderr, "corvane_bench: FAILED (no figures are shown when a phase fails)\n");
        return 1;
    }
    PhaseRun runs[kPhaseCount];
    double slowest[kPhaseCount];
    double fastest[kPhaseCount];
    for (size_t i = 0; i < kPhaseCount; ++i) {
        std::vector<PhaseRun>& r = rounds[i];
        std::sort(r.begin(), r.end(),
                  [](const PhaseRun& a, const PhaseRun& b) { return rate(a.report) < rate(b.report); });
        runs[i] = r[r.size() / 2];
        slowest[i] = rate(r.front().report);
        fastest[i] = rate(r.back().report);
    }
    std::printf("%d interleaved rounds of every phase; each figure is the phase's median round\n\n",
                kRounds);

    const PhaseReport& queued = runs[0].report;
    const PhaseReport& raw = runs[1].report;
    const PhaseReport& serial = runs[2].report;
    const PhaseReport& raw_fresh = runs[3].report;
    const PhaseReport& list_facade = runs[4].report;
    const PhaseReport& list_raw = runs[5].report;
    const PhaseReport& queued_kept = runs[6].report;
    const PhaseReport& raw_kept = runs[7].report;
    const PhaseReport& serial_kept = runs[8].report;
    const PhaseReport& tls_facade = runs[9].report;
    const PhaseReport& tls_raw = runs[10].report;
    const PhaseReport& tls_facade_kept = runs[11].report;
    const PhaseReport& tls_raw_kept = runs[12].report;
    const PhaseReport& list_facade_kept = runs[13].report;
    const PhaseReport& list_raw_kept = runs[14].report;
    auto print_rate_line = [&](size_t i) {
        const PhaseReport& r = runs[i].report;
        std::printf("   %-40s %6.0f req/s (%.0f to %.0f)  %6.1f us/req  CPU %5.1f us/req  peak RSS "
                    "+%.2f MiB  (%zu requests, %lu connections seen)\n",
                    kPhases[i].label, rate(r), slowest[i], fastest[i],
                    1e6 * r.seconds / static_cast<double>(r.items),
                    1e6 * r.cpu_seconds / static_cast<double>(r.items), mib(r.peak_growth_kb()),
                    runs[i].simulator_requests, runs[i].connections);
    };

    std::printf("1. get_detail_box_information x %d (after %d warm-up requests)\n", kInfoRequests,
                kWarmupRequests);
    for (size_t i : {0, 1, 2, 3, 6, 7, 8}) print_rate_line(i);
    std::printf("   ratio facade/raw in requests per second (1.00: as fast as the raw proxy)\n");
    std::printf("     all queued, then awaited (one exchange in flight on both sides)  %.2f\n",
                rate(queued) / rate(raw));
    std::printf("     one after another (adds the hand-over to and from the worker)   %.2f\n",
                rate(serial) / rate(raw));
    std::printf("     raw with a new context per call / raw with one context           %.2f\n",
                rate(raw_fresh) / rate(raw));
    std::printf("   with the connection kept on both sides\n");
    std::printf("     facade/raw, all queued, then awaited                             %.2f\n",
                rate(queued_kept) / rate(raw_kept));
    std::printf("     facade/raw, one after another                                    %.2f\n",
                rate(serial_kept) / rate(raw_kept));
    std::printf("   kept / a connection per exchange: facade queued %.2f, facade serial %.2f, raw %.2f\n",
                rate(queued_kept) / rate(queued), rate(serial_kept) / rate(serial),
                rate(raw_kept) / rate(raw));
    const std::string& facade_body = runs[0].first_detail_body;
    const std::string& raw_body = runs[1].first_detail_body;
    // The library's envelope declares the namespaces of all five device services, the
    // generated proxy's only its own; the elements of the body are the same.
    std::printf("   request body for box 1: facade %zu bytes, raw %zu bytes%s\n", facade_body.size(),
                raw_body.size(),
                facade_body == raw_body ? " (identical)"
                                        : " (the facade declares every service's namespace)");
    // The same bytes on the wire: what the library itself costs beside the proxy.
    const PhaseReport& raw_envelope = runs[15].report;
    const PhaseReport& raw_envelope_kept = runs[16].report;
    for (size_t i : {15, 16}) print_rate_line(i);
    std::printf("   the raw proxy sending the library's envelope (%s the facade's body)\n",
                runs[15].first_detail_body == facade_body ? "byte for byte" : "NOT");
    std::printf("     facade/raw, all queued, then awaited                             %.2f\n",
                rate(queued) / rate(raw_envelope));
    std::printf("     facade/raw, all queued, kept                                     %.2f\n",
                rate(queued_kept) / rate(raw_envelope_kept));
    // And with the library's time-outs as well, which make the stack wait for every read and
    // write with a bound (a select before each): the same calls in every respect.
    print_rate_line(17);
    std::printf("   the raw proxy as the library calls (its envelope and time-outs), kept\n");
    std::printf("     facade/raw, all queued, kept                                     %.2f\n",
                rate(queued_kept) / rate(runs[17].report));

    std::printf("\n2. get_detail_box_information x %d over TLS (after %d warm-up requests)\n",
                kTlsRequests, kWarmupRequests);
    for (size_t i : {9, 10, 11, 12}) print_rate_line(i);
    std::printf("   ratio facade/raw: a connection per exchange %.2f, kept %.2f\n",
                rate(tls_facade) / rate(tls_raw), rate(tls_facade_kept) / rate(tls_raw_kept));
    std::printf("   kept / a connection per exchange: facade %.2f, raw %.2f\n",
                rate(tls_facade_kept) / rate(tls_facade), rate(tls_raw_kept) / rate(tls_raw));
    print_rate_line(18);
    std::printf("   ratio facade/raw as the library calls (envelope and time-outs), kept %.2f\n",
                rate(tls_facade_kept) / rate(runs[18].report));

    std::printf("\n3. listing %d user boxes in chunks of %d (create, %d reads, destroy), %d times\n",
                kBoxCount, kChunk, kBoxCount / kChunk, kListingRounds);
    for (size_t i : {4, 5, 13, 14}) {
        const PhaseReport& r = runs[i].report;
        std::printf("   %-21s median %6.1f ms (%.1f to %.1f)  %ld rows  peak RSS +%.2f MiB (%ld -> %ld kB)"
                    "  (%zu requests, %lu connections seen)\n",
                    kPhases[i].label, 1e3 * r.seconds, 1e3 * r.min_seconds, 1e3 * r.max_seconds, r.items,
                    mib(r.peak_growth_kb()), r.rss_before_kb, r.hwm_after_kb, runs[i].simulator_requests,
                    runs[i].connections);
    }
    char memory_ratio[64] = "n/a (no growth in the raw phase)";
    if (list_raw.peak_growth_kb() > 0)
        std::snprintf(memory_ratio, sizeof memory_ratio, "%.2f",
                      static_cast<double>(list_facade.peak_growth_kb()) /
                          static_cast<double>(list_raw.peak_growth_kb()));
    std::printf("   ratio facade/raw: median time %.2f, peak RSS growth %s\n",
                list_facade.seconds / list_raw.seconds, memory_ratio);
    std::printf("   ratio facade/raw with kept connections: median time %.2f; kept/not kept: facade "
                "%.2f, raw %.2f\n",
                list_facade_kept.seconds / list_raw_kept.seconds,
                list_facade_kept.seconds / list_facade.seconds, list_raw_kept.seconds / list_raw.seconds);

    bool all_reset = true;
    for (const PhaseRun& run : runs) all_reset = all_reset && run.report.hwm_reset;
    std::printf("\nmemory: peak RSS growth = VmHWM after the timed section minus VmRSS before it, read\n"
                "from /proc/self/status in the phase's own process; %s\n",
                all_reset ? "the high-water mark was reset just before the timed section (\"5\" written "
                            "to /proc/self/clear_refs)"
                          : "the high-water mark could NOT be reset through /proc/self/clear_refs, so "
                            "it also covers the phase's set-up");
    std::printf("CPU: user and system time of the phase's process (all its threads) over the timed\n"
                "section, per request, from getrusage in the same process\n");
    std::printf("        whole-process peak (ru_maxrss from wait4), per phase:");
    for (const PhaseRun& run : runs) std::printf(" %ld", run.report.max_rss_kb);
    std::printf(" kB\n");
    return 0;
}
