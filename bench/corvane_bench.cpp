// corvane_bench: what the library's facade costs over the generated SOAP proxy called directly,
// against one simulator on 127.0.0.1 serving from a process of its own (this program again,
// with --device-sim), measured in one run.
//
//   1. 2,000 get_detail_box_information exchanges: through the facade (service_box_get_info,
//      queue, one worker, callback), and with the generated BoxInformationProxy alone; each with
//      a new connection per exchange and with one connection kept for all.
//   2. A listing of 5,000 user boxes in chunks of 100: create, read until ALL_GET_COMPLETE,
//      destroy, through the facade and with the proxy alone, five times each; median time and
//      peak memory.
//
// With --peers every client is measured against two devices, each in a process of its own:
// the canned device (canned_device.cpp: one answer recorded from the simulator, given to every
// request, over HTTP and TLS) and the simulator (this program again, with --device-sim). The clients: the library
// with all calls queued and with waited calls, the raw proxy, zeep and node-soap (bench/peers/,
// run as child processes), and the floor, which writes the recorded request's bytes and reads
// the answers over one kept connection. Each device reports its own CPU per request; the
// ratios are each round's own, and their median is shown. A peer that cannot run is named and
// left out.
//
// Each phase runs in its own process, this program executed again with "--phase" (see
// phase_process.h), while the simulator keeps serving from its own; the simulator's tallies
// before and after a phase give its requests, connections and CPU over it. The program prints
// figures and ratios and judges none of them; it exits 0 when every exchange gave the expected
// answer, and non-zero (with the reason) otherwise.
#include <arpa/inet.h>
#include <corvane/corvane.h>
#include <corvane/waited.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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

#include "device_process.h"
#include "phase_process.h"
#include "recorded_exchange.h"
#include "sim/simulator.h"
#include "wire/generated.h"

namespace {

using corvane_bench::MemoryWindow;
using corvane_bench::PhaseReport;
using corvane_bench::TempDir;
using corvane_bench::read_whole_file;
using corvane_bench::write_whole_file;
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
    int detail_boxes = kBoxCount;   // the box-detail calls ask for boxes 1..detail_boxes in turn
    std::string request_file;       // the floor's request: the bytes it writes for each exchange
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

/// The same set-up over TLS on one kept connection: its handshake is made once, so the phase
/// makes as many requests as over HTTP (a timed section of 200 would be a few tens of ms).
Setup over_tls_kept(const Setup& setup) {
    Setup with = kept(over_tls(setup));
    with.requests = setup.requests;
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

// The box the k-th get_detail request asks for, the same sequence on every path.
int info_box_number(const Setup& setup, int k) { return k % setup.detail_boxes + 1; }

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

bool queue_get_info(FacadeHost& host, const Setup& setup, int k, PhaseReport& report) {
    const std::string number = std::to_string(info_box_number(setup, k));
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
        if (!queue_get_info(host, setup, k, report)) return;
    if (!host.wait_for(kWarmupRequests, report)) return;

    host.expect(check_box_info);
    MemoryWindow memory;
    memory.open(report);
    const auto start = Clock::now();
    for (int k = 0; k < setup.requests; ++k) {
        if (!queue_get_info(host, setup, k, report)) return;
        if (!all_at_once && !host.wait_for(static_cast<size_t>(k) + 1, report)) return;
    }
    if (!host.wait_for(static_cast<size_t>(setup.requests), report)) return;
    report.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    memory.close(report);
    report.items = setup.requests;
    const std::string error = host.first_error();
    if (!error.empty()) report.fail(error);
}

// One call after another as a host that waits for each call writes it: a waited call
// (corvane/waited.h) that queues the request, blocks until its result and hands it back, with
// no callback.
void facade_get_info_waited(const Setup& setup, PhaseReport& report) {
    corvane::MfpSoapClient client;
    client.set_vendor_namespace_base(setup.vendor_base.c_str());
    client.set_keep_alive(setup.keep_alive);
    if (setup.tls()) client.set_ssl_ca(setup.ca_file.c_str(), nullptr);
    if (!client.set_server(setup.endpoint.c_str(), setup.tls())) {
        report.fail("set_server refused " + setup.endpoint);
        return;
    }
    if (!client.start_service(1)) {
        report.fail("start_service failed");
        return;
    }
    const auto one_call = [&](int k) {
        const std::string number = std::to_string(info_box_number(setup, k));
        auto got = client.call<&corvane::MfpSoapClient::service_box_get_info>(
                             corvane::BoxHandle(corvane::BOX_TYPE_USER, number.c_str(), ""))
                       .wait(kWaitLimit);
        if (!got.ok() || !got.result()) {
            report.fail("the waited get-info of box " + number + " did not complete");
            return false;
        }
        std::string error;
        check_box_info(*got.result(), error);
        if (!error.empty()) report.fail(error);
        return error.empty();
    };
    for (int k = 0; k < kWarmupRequests && report.ok; ++k) one_call(k);
    if (report.ok) {
        MemoryWindow memory;
        memory.open(report);
        const auto start = Clock::now();
        for (int k = 0; k < setup.requests && report.ok; ++k) one_call(k);
        report.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        memory.close(report);
        report.items = setup.requests;
    }
    client.stop_service();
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
    if (!queue_get_info(host, setup, 0, report) || !host.wait_for(1, report)) return;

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
            if (!raw_get_detail(proxy, setup, action, info_box_number(setup, k), row, report)) break;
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
                raw_get_detail(proxy, setup, action, info_box_number(setup, k), row, report);
            }
            free_context(one);
        }
    } else {
        BoxInformationProxy proxy(ctx);
        if (setup.library_envelope) soap_set_namespaces(ctx, library_namespaces(setup.vendor_base));
        for (int k = 0; k < setup.requests && report.ok; ++k)
            raw_get_detail(proxy, setup, action, info_box_number(setup, k), row, report);
    }
    report.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    memory.close(report);
    report.items = setup.requests;
    if (ctx) free_context(ctx);
}

// --- the floor: the request's bytes written and the answer read over one kept socket ------

/// The port of an "http://127.0.0.1:PORT/..." endpoint, or 0.
int loopback_port(const std::string& endpoint) {
    const char prefix[] = "http://127.0.0.1:";
    if (endpoint.compare(0, sizeof prefix - 1, prefix) != 0) return 0;
    const int port = std::atoi(endpoint.c_str() + sizeof prefix - 1);
    return port > 0 && port < 65536 ? port : 0;
}

/// Reads one HTTP answer of a Content-Length into `answer` (the bytes after it stay in
/// `extra` for the next); false with `error` set when the socket ends or the form is another.
bool read_answer(int fd, std::string& answer, std::string& extra, std::string& error) {
    answer.swap(extra);
    extra.clear();
    size_t need = 0;  // the whole answer's size once its head is read
    char buffer[65536];
    for (;;) {
        if (need == 0) {
            const size_t head_end = answer.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                // The head is short; lower-case it once to find the length.
                std::string head = answer.substr(0, head_end + 2);
                for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const size_t at = head.find("\r\ncontent-length:");
                if (at == std::string::npos) {
                    error = "an answer without a Content-Length";
                    return false;
                }
                need = head_end + 4 + std::strtoul(head.c_str() + at + 17, nullptr, 10);
            }
        }
        if (need > 0 && answer.size() >= need) {
            extra.assign(answer, need, std::string::npos);
            answer.resize(need);
            return true;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n == 0 ? "the device closed the connection" : std::strerror(errno);
            return false;
        }
        answer.append(buffer, static_cast<size_t>(n));
    }
}

// The floor: what one exchange costs with no SOAP at all. The bytes of one request the raw
// proxy sent with the library's envelope (recorded once) are written, and the answer read by
// its Content-Length, over one kept connection (a new one only when the device's answer closes
// it, as the simulator's does after 1,000 requests). Each answer is checked for
// its status and the box's name, as little as tells a right answer from a wrong one.
void floor_get_info(const Setup& setup, PhaseReport& report) {
    const std::string request = read_whole_file(setup.request_file);
    const int port = loopback_port(setup.endpoint);
    if (request.empty() || port == 0) {
        report.fail("the floor needs a recorded request (--request) and an http://127.0.0.1 endpoint");
        return;
    }
    int fd = -1;
    // Opens the connection; a device may close it after an answer that says so (the simulator
    // does after 1,000 requests), and the next exchange opens a new one, as a client that
    // keeps connections does.
    const auto open_connection = [&]() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            report.fail(std::string("the floor cannot connect: ") + std::strerror(errno));
            if (fd >= 0) ::close(fd);
            fd = -1;
            return false;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // As the library bounds its waits: a device that stops answering fails the phase.
        timeval limit{static_cast<time_t>(kWaitLimit.count()), 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        return true;
    };
    const std::string expected_name = ">" + box_name(1) + "<";
    std::string answer, extra, error;
    answer.reserve(65536);
    extra.reserve(65536);
    const auto exchange = [&]() {
        if (fd < 0 && !open_connection()) return false;
        size_t sent = 0;
        while (sent < request.size()) {
            const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                report.fail(std::string("the floor cannot send: ") + std::strerror(errno));
                return false;
            }
            sent += static_cast<size_t>(n);
        }
        if (!read_answer(fd, answer, extra, error)) {
            report.fail("the floor read no answer: " + error);
            return false;
        }
        if (answer.compare(0, 13, "HTTP/1.1 200 ") != 0 || answer.find(expected_name) == std::string::npos) {
            report.fail("the floor got an unexpected answer: " + answer.substr(0, 60));
            return false;
        }
        const size_t head_end = answer.find("\r\n\r\n");
        std::string head = answer.substr(0, head_end);
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (head.find("\r\nconnection: close") != std::string::npos) {
            ::close(fd);
            fd = -1;
            extra.clear();
        }
        return true;
    };
    for (int k = 0; k < kWarmupRequests && report.ok; ++k) exchange();
    if (report.ok) {
        MemoryWindow memory;
        memory.open(report);
        const auto start = Clock::now();
        for (int k = 0; k < setup.requests && report.ok; ++k) exchange();
        report.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        memory.close(report);
        report.items = setup.requests;
    }
    if (fd >= 0) ::close(fd);
}

// --- recording one exchange for the canned device and the floor ---------------------------

/// One get_detail_box_information of box 1 from the raw proxy as the library calls it (its
/// envelope and time-outs, a kept connection), against the simulator: the bytes it sent (the
/// floor's request) and the answer it read (the canned device's answer).
bool record_exchange(const Setup& device, std::string& request, std::string& answer, std::string& error) {
    Setup setup = kept(like_library(device));
    setup.detail_boxes = 1;
    struct soap* ctx = new_context(setup);
    PhaseReport report;
    {
        BoxInformationProxy proxy(ctx);
        soap_set_namespaces(ctx, library_namespaces(setup.vendor_base));
        corvane_bench::ExchangeRecorder recording(ctx);
        DetailRow row;
        raw_get_detail(proxy, setup, action_of(setup, "get_detail_box_information"), 1, row, report);
        request = recording.sent();
        answer = recording.received();
    }
    free_context(ctx);
    if (!report.ok) error = report.error;
    else if (!corvane_bench::is_whole_answer(answer) || request.find("\r\n\r\n") == std::string::npos)
        error = "the recorded exchange is not a whole HTTP request and answer";
    return error.empty();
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
     [](const Setup& s, PhaseReport& r) { facade_get_info(over_tls_kept(s), true, r); }},
    {"raw-tls-kept", "raw proxy over TLS, one context, kept",
     [](const Setup& s, PhaseReport& r) { raw_get_info(over_tls_kept(s), false, r); }},
    {"facade-listing-kept", "facade listing, kept", [](const Setup& s, PhaseReport& r) { facade_listing(kept(s), r); }},
    {"raw-listing-kept", "raw listing, kept", [](const Setup& s, PhaseReport& r) { raw_listing(kept(s), r); }},
    {"raw-envelope", "raw proxy, the library's envelope",
     [](const Setup& s, PhaseReport& r) { raw_get_info(library_envelope(s), false, r); }},
    {"raw-envelope-kept", "raw proxy, the library's envelope, kept",
     [](const Setup& s, PhaseReport& r) { raw_get_info(kept(library_envelope(s)), false, r); }},
    {"raw-like-library-kept", "raw proxy as the library calls, kept",
     [](const Setup& s, PhaseReport& r) { raw_get_info(kept(like_library(s)), false, r); }},
    {"raw-like-library-tls-kept", "raw proxy as the library calls, TLS, kept",
     [](const Setup& s, PhaseReport& r) { raw_get_info(like_library(over_tls_kept(s)), false, r); }},
    {"raw-envelope-tls-kept", "raw proxy, library's envelope, TLS, kept",
     [](const Setup& s, PhaseReport& r) { raw_get_info(library_envelope(over_tls_kept(s)), false, r); }},
};
constexpr size_t kPhaseCount = sizeof kPhases / sizeof kPhases[0];

// The phases of the peer run (--peers): the set-up comes whole from the arguments (--tls,
// --keep, --requests, --boxes).
const PhaseKind kSuitePhases[] = {
    {"facade-detail", "facade", [](const Setup& s, PhaseReport& r) { facade_get_info(s, true, r); }},
    {"facade-waited", "facade, waited calls", facade_get_info_waited},
    {"floor", "floor", floor_get_info},
    {"raw-detail", "raw proxy", [](const Setup& s, PhaseReport& r) { raw_get_info(s, false, r); }},
    {"facade-list", "facade", facade_listing},
    {"raw-list", "raw proxy", raw_listing},
};

struct PhaseRun {
    PhaseReport report;
    size_t simulator_requests = 0;   // what the simulator received during the phase
    unsigned long connections = 0;   // connections it accepted during the phase
    std::string first_detail_body;   // the first get_detail request body it received
    double device_cpu_seconds = -1;  // what this process (the simulator's) spent meanwhile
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
        else if (key == "--detail-boxes") setup.detail_boxes = std::atoi(argv[i + 1]);
        else if (key == "--request") setup.request_file = argv[i + 1];
    }
    PhaseReport report;
    const PhaseKind* kind = nullptr;
    for (const PhaseKind& k : kPhases)
        if (name == k.name) kind = &k;
    for (const PhaseKind& k : kSuitePhases)
        if (name == k.name) kind = &k;
    const std::string http_endpoint = setup.endpoint;
    if (tls) setup.endpoint = setup.tls_endpoint;
    if (setup.requests < 1 || setup.boxes < 1 || setup.boxes > 100000 || setup.detail_boxes < 1 ||
        setup.detail_boxes > kBoxCount)
        report.fail("--requests, --boxes and --detail-boxes must be at least 1 (--boxes at most "
                    "100000, --detail-boxes at most " + std::to_string(kBoxCount) + ")");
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

/// The simulator's CPU per request it answered over a phase; 0 when not known.
double device_us_per_request(const PhaseRun& run) {
    return run.simulator_requests > 0 && run.device_cpu_seconds >= 0
               ? 1e6 * run.device_cpu_seconds / static_cast<double>(run.simulator_requests)
               : 0;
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
            // The resident set's growth over the timed calls, read as our phases read it.
            const size_t before_at = text[0].rfind("\"rss_before_kb\":");
            const size_t after_at = text[0].rfind("\"hwm_after_kb\":");
            if (before_at != std::string::npos && after_at != std::string::npos) {
                report.rss_before_kb = std::strtol(text[0].c_str() + before_at + 16, nullptr, 10);
                report.hwm_after_kb = std::strtol(text[0].c_str() + after_at + 15, nullptr, 10);
            }
        }
    }
    report.max_rss_kb = usage.ru_maxrss;  // kB on Linux
    return report;
}

struct Transport {
    const char* title;
    const char* key;  // its name in the JSON record
    bool tls;
    bool keep;
    int requests;
};

/// A device the clients are measured against, in a process of its own.
struct DeviceSite {
    const char* title;
    const char* key;
    corvane_bench::DeviceProcess* process;
    std::string http_base;  // "http://127.0.0.1:PORT"
    std::string tls_base;   // "https://127.0.0.1:PORT"
    std::string tls_endpoint;  // the box service over TLS, named localhost as its certificate
    std::string ca_file;       // the CA its certificate is signed by
    bool peers_use_endpoint;   // the peers read the WSDL from the simulator and call this device
};

enum ClientKind { kQueued, kWaited, kRaw, kFloor, kZeep, kNode, kClientKinds };
const char* const kClientLabels[kClientKinds] = {"library, all queued", "library, waited calls",
                                                 "raw proxy",           "floor (bytes, one socket)",
                                                 "zeep",                "node-soap"};
const char* const kClientKeys[kClientKinds] = {"library_queued", "library_waited", "raw_proxy",
                                               "floor",          "zeep",           "node_soap"};

/// One client's phase in one round.
struct Sample {
    bool ran = false;
    double rate = 0;             // calls per second
    double cpu_us = -1;          // the client process's CPU per call (-1: not known)
    double device_cpu_us = -1;   // the device process's CPU per request it served in the phase
    long growth_kb = -1;         // the client's resident-set growth over the timed calls
    long peak_kb = 0;            // the client's whole-process peak (ru_maxrss)
    long connections = 0;        // connections the device accepted during the phase
    unsigned long served = 0;    // requests the device answered during the phase
};

/// The rounds of one client on one device and transport.
struct Cell {
    std::vector<Sample> rounds;  // one a round, in order (ran false where it did not run)
    std::string not_run;         // why it did not run at all, or stopped
};

double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

/// The median, lowest and highest of a field over the rounds a cell ran.
struct Spread {
    double median = 0, low = 0, high = 0;
    size_t count = 0;
};
Spread spread_of(const std::vector<double>& v) {
    Spread s;
    s.count = v.size();
    if (v.empty()) return s;
    s.median = median_of(v);
    s.low = *std::min_element(v.begin(), v.end());
    s.high = *std::max_element(v.begin(), v.end());
    return s;
}
template <class Field>
Spread field_spread(const Cell& cell, Field field) {
    std::vector<double> v;
    for (const Sample& s : cell.rounds)
        if (s.ran && field(s) >= 0) v.push_back(field(s));
    return spread_of(v);
}

/// base / client of the rounds where both ran, each round's own ratio; their median and range.
Spread round_ratios(const Cell& base, const Cell& client) {
    std::vector<double> v;
    for (size_t r = 0; r < base.rounds.size() && r < client.rounds.size(); ++r)
        if (base.rounds[r].ran && client.rounds[r].ran && client.rounds[r].rate > 0)
            v.push_back(base.rounds[r].rate / client.rounds[r].rate);
    return spread_of(v);
}

std::string json_text(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string json_number(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string json_spread(const Spread& s) {
    if (s.count == 0) return "null";
    return "{\"median\":" + json_number(s.median) + ",\"low\":" + json_number(s.low) +
           ",\"high\":" + json_number(s.high) + ",\"rounds\":" + std::to_string(s.count) + "}";
}

/// "median (low..high)" with `decimals` places.
std::string spread_text(const Spread& s, int decimals) {
    if (s.count == 0) return "-";
    char text[128];
    std::snprintf(text, sizeof text, "%.*f (%.*f..%.*f)", decimals, s.median, decimals, s.low,
                  decimals, s.high);
    return text;
}

std::string value_text(const Spread& s, int decimals) {
    if (s.count == 0) return "-";
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, s.median);
    return text;
}

struct SuiteOptions {
    int requests = kInfoRequests;
    int tls_new_requests = kTlsRequests;
    int rounds = kRounds;
    bool listings = true;
    std::string json_path;
    std::string program;  // this program, for the simulator's process
};

int run_peer_suite(const SuiteOptions& options) {
    using corvane_bench::DeviceProcess;
    using corvane_bench::DeviceTally;
    constexpr int kDeviceSeconds = 3600;  // each device stops by itself after this
    DeviceProcess simulator, canned;
    std::string error;
    if (!simulator.start({options.program, "--device-sim", "--seconds", std::to_string(kDeviceSeconds)},
                         60, error)) {
        std::fprintf(stderr, "corvane_bench: the simulator's process: %s\nFAILED\n", error.c_str());
        return 1;
    }
    const std::string sim_http = "http://127.0.0.1:" + simulator.ready_field("http");
    // The certificate is made out to localhost and 127.0.0.1; the peers name the address.
    const std::string sim_tls = "https://127.0.0.1:" + simulator.ready_field("https");
    const std::string box_path = corvane::get_endpoint_path(corvane::SID_GET_DETAIL_BOX_INFORMATION);
    Setup base;
    base.vendor_base = corvane::sim::Simulator::Options().vendor_namespace_base;
    base.endpoint = sim_http + box_path;
    base.tls_endpoint = "https://localhost:" + simulator.ready_field("https") + box_path;
    base.ca_file = simulator.ready_field("ca");
    base.detail_boxes = 1;

    // The canned device answers with what the simulator answered to the raw proxy's request
    // sent as the library sends it; the floor writes that request's bytes.
    TempDir temp;
    std::string request, answer;
    if (!temp.made() || !record_exchange(base, request, answer, error)) {
        std::fprintf(stderr, "corvane_bench: cannot record the exchange for the canned device: %s\nFAILED\n",
                     !temp.made() ? "no temporary directory" : error.c_str());
        return 1;
    }
    const std::string request_file = temp.file("request.http");
    const std::string answer_file = temp.file("answer.http");
    if (!write_whole_file(request_file, request) || !write_whole_file(answer_file, answer)) {
        std::fprintf(stderr, "corvane_bench: cannot write the recorded exchange under %s\nFAILED\n",
                     temp.path().c_str());
        return 1;
    }
    if (!canned.start({CORVANE_CANNED_DEVICE, "--answer", answer_file, "--tls", "--seconds",
                       std::to_string(kDeviceSeconds)},
                      30, error)) {
        std::fprintf(stderr, "corvane_bench: the canned device: %s\nFAILED\n", error.c_str());
        return 1;
    }
    const std::string canned_http = "http://127.0.0.1:" + canned.ready_field("http");
    const std::string canned_tls = "https://127.0.0.1:" + canned.ready_field("https");

    Peer peers[] = {
        {"zeep", CORVANE_PEER_PYTHON, CORVANE_PEERS_DIR "/zeep_peer.py", true, {}},
        {"node-soap", CORVANE_PEER_NODE, CORVANE_PEERS_DIR "/node_soap_peer.js", true, {}},
    };
    const Transport transports[] = {
        {"HTTP, a new connection per exchange", "http_new", false, false, options.requests},
        {"HTTP, one kept connection", "http_kept", false, true, options.requests},
        {"TLS, a new connection (and handshake) per exchange", "tls_new", true, false,
         options.tls_new_requests},
        {"TLS, one kept connection", "tls_kept", true, true, options.requests},
    };
    constexpr size_t kTransports = sizeof transports / sizeof transports[0];
    DeviceSite sites[] = {
        {"canned device (one recorded answer, its own process)", "canned", &canned, canned_http,
         canned_tls, "https://localhost:" + canned.ready_field("https") + box_path,
         canned.ready_field("ca"), true},
        {"simulator (its own process)", "simulator", &simulator, sim_http, sim_tls,
         base.tls_endpoint, base.ca_file, false},
    };
    constexpr size_t kSites = sizeof sites / sizeof sites[0];
    constexpr size_t kSizes = sizeof kListingSizes / sizeof kListingSizes[0];

    std::printf("corvane_bench --peers: the simulator on %s (TLS %s) and the canned device on %s\n"
                "(TLS %s), each in a process of its own; %u CPUs seen; every box-detail call asks for\n"
                "box 1\n",
                sim_http.c_str(), sim_tls.c_str(), canned_http.c_str(), canned_tls.c_str(),
                std::thread::hardware_concurrency());
    std::printf("recorded exchange: a %zu-byte request, a %zu-byte answer\n", request.size(), answer.size());
    for (Peer& peer : peers) {
        bool missing = false;
        if (peer.interpreter.empty() || ::access(peer.interpreter.c_str(), X_OK) != 0) {
            peer.usable = false;
            peer.why_not = "no interpreter found when the benchmark was configured";
        } else {
            const PhaseReport probe = run_peer(
                peer, {"bench", "--base", sim_http, "--requests", "1", "--boxes", "1", "--keep"},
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
                "interpreter), one after another, %d rounds taking turns\n\n", options.rounds);
    std::fflush(stdout);

    Cell cells[kSites][kTransports][kClientKinds];
    const auto applies = [&](size_t t, size_t c) {
        // The floor writes one request over one kept connection, in the clear.
        if (c == kFloor) return !transports[t].tls && transports[t].keep;
        return true;
    };
    std::vector<double> listing_ratio[kSizes];
    std::vector<double> listing_seconds[kSizes][2];
    std::vector<double> listing_growth[kSizes][2];
    const auto started = Clock::now();
    for (int round = 0; round < options.rounds; ++round) {
        for (size_t d = 0; d < kSites; ++d) {
            const DeviceSite& site = sites[d];
            for (size_t t = 0; t < kTransports; ++t) {
                const Transport& tr = transports[t];
                const std::string requests = std::to_string(tr.requests);
                for (size_t c = 0; c < kClientKinds; ++c) {
                    if (!applies(t, c)) continue;
                    Cell& cell = cells[d][t][c];
                    cell.rounds.resize(static_cast<size_t>(options.rounds));
                    Sample& sample = cell.rounds[static_cast<size_t>(round)];
                    PhaseReport report;
                    const DeviceTally before = site.process->tally();
                    if (c < kZeep) {
                        const char* const phase[] = {"facade-detail", "facade-waited", "raw-detail", "floor"};
                        report = corvane_bench::run_phase(
                            {"--phase", phase[c], "--endpoint", site.http_base + box_path,
                             "--vendor-base", base.vendor_base, "--tls-endpoint", site.tls_endpoint,
                             "--ca", site.ca_file, "--tls", tr.tls ? "1" : "0", "--keep",
                             tr.keep ? "1" : "0", "--requests", requests, "--detail-boxes", "1",
                             "--request", request_file},
                            kPhaseLimitSeconds);
                        if (!report.ok) {
                            std::fprintf(stderr, "corvane_bench: %s, %s, %s: %s\nFAILED\n", site.key,
                                         kClientLabels[c], tr.title, report.error);
                            return 1;
                        }
                    } else {
                        Peer& peer = peers[c - kZeep];
                        if (!peer.usable) {
                            cell.not_run = peer.why_not;
                            continue;
                        }
                        // The WSDL comes from the simulator (in the clear when another device
                        // answers the calls, so that one CA serves the calls); the calls go to
                        // the device measured.
                        std::vector<std::string> args = {
                            "bench", "--base", tr.tls && !site.peers_use_endpoint ? sim_tls : sim_http,
                            "--requests", requests, "--boxes", "1", tr.keep ? "--keep" : "--no-keep"};
                        if (site.peers_use_endpoint)
                            args.insert(args.end(), {"--endpoint", (tr.tls ? site.tls_base : site.http_base) + box_path});
                        if (tr.tls) args.insert(args.end(), {"--ca", site.ca_file});
                        bool missing = false;
                        report = run_peer(peer, args, kPhaseLimitSeconds, missing);
                        if (!report.ok) {
                            // A peer that fails is left out from here on; the others go on.
                            peer.usable = false;
                            peer.why_not = std::string(site.key) + ", " + tr.title + ": " + report.error;
                            std::printf("peer %s failed (%s); it is left out from here on\n", peer.label,
                                        peer.why_not.c_str());
                            cell.not_run = peer.why_not;
                            continue;
                        }
                    }
                    const DeviceTally after = site.process->tally();
                    sample.ran = true;
                    sample.rate = rate(report);
                    sample.peak_kb = report.max_rss_kb;
                    sample.growth_kb = report.rss_before_kb > 0 ? report.peak_growth_kb() : -1;
                    if (report.cpu_seconds >= 0 && report.items > 0)
                        sample.cpu_us = 1e6 * report.cpu_seconds / static_cast<double>(report.items);
                    if (before.ok && after.ok) {
                        sample.connections = static_cast<long>(after.connections - before.connections);
                        sample.served = after.requests - before.requests;
                        if (sample.served > 0)
                            sample.device_cpu_us = 1e6 * (after.cpu_seconds - before.cpu_seconds) /
                                                   static_cast<double>(sample.served);
                    }
                }
            }
        }
        for (size_t z = 0; options.listings && z < kSizes; ++z) {
            if (!simulator.command("seed " + std::to_string(kListingSizes[z]))) {
                std::fprintf(stderr, "corvane_bench: the simulator did not re-seed its boxes\nFAILED\n");
                return 1;
            }
            double seconds[2] = {0, 0};
            for (int c = 0; c < 2; ++c) {
                const PhaseReport report = corvane_bench::run_phase(
                    {"--phase", c == 0 ? "facade-list" : "raw-list", "--endpoint", base.endpoint,
                     "--vendor-base", base.vendor_base, "--tls-endpoint", base.tls_endpoint,
                     "--ca", base.ca_file, "--boxes", std::to_string(kListingSizes[z])},
                    kPhaseLimitSeconds);
                if (!report.ok) {
                    std::fprintf(stderr, "corvane_bench: listing %d rows, %s: %s\nFAILED\n",
                                 kListingSizes[z], c == 0 ? "facade" : "raw proxy", report.error);
                    return 1;
                }
                seconds[c] = report.seconds;
                listing_seconds[z][c].push_back(report.seconds);
                listing_growth[z][c].push_back(static_cast<double>(report.peak_growth_kb()));
            }
            listing_ratio[z].push_back(seconds[0] / seconds[1]);
        }
        if (options.listings && !simulator.command("seed " + std::to_string(kBoxCount))) {
            std::fprintf(stderr, "corvane_bench: the simulator did not re-seed its boxes\nFAILED\n");
            return 1;
        }
        std::printf("round %d of %d done (%.0f s)\n", round + 1, options.rounds,
                    std::chrono::duration<double>(Clock::now() - started).count());
        std::fflush(stdout);
    }

    std::printf(
        "\nget_detail_box_information of box 1, %d warm-up calls, then the timed calls; the median\n"
        "round (slowest..fastest). CPU: user and system time of the client's process (all its\n"
        "threads) over the timed calls, per call. Device CPU: the device process's own time over\n"
        "the whole phase (warm-up and set-up included) per request it answered. Growth: the\n"
        "client's resident set, its high-water mark after the timed calls minus its size before\n"
        "(the mark reset first), read alike in every client. Ratios: each round's own ratio of\n"
        "the library's rate to the client's (library / client), their median (lowest..highest):\n"
        "above 1 the library is faster.\n", kWarmupRequests);
    for (size_t d = 0; d < kSites; ++d) {
        std::printf("\n== %s\n", sites[d].title);
        for (size_t t = 0; t < kTransports; ++t) {
            if (!applies(t, kQueued)) continue;
            std::printf("\n%s, %d calls each\n", transports[t].title, transports[t].requests);
            std::printf("   %-26s %-22s %8s %8s %10s %9s %8s %6s %-19s %-19s\n", "client",
                        "calls/s (range)", "us/call", "CPU us", "device us", "growth", "peak",
                        "conns", "queued/client", "waited/client");
            std::printf("   %-26s %-22s %8s %8s %10s %9s %8s %6s\n", "", "", "", "", "", "MiB", "MiB", "");
            const Cell& queued = cells[d][t][kQueued];
            const Cell& waited = cells[d][t][kWaited];
            for (size_t c = 0; c < kClientKinds; ++c) {
                if (!applies(t, c)) continue;
                const Cell& cell = cells[d][t][c];
                const Spread rates = field_spread(cell, [](const Sample& s) { return s.rate; });
                if (rates.count == 0) {
                    std::printf("   %-26s not run: %s\n", kClientLabels[c], cell.not_run.c_str());
                    continue;
                }
                const Spread cpu = field_spread(cell, [](const Sample& s) { return s.cpu_us; });
                const Spread device = field_spread(cell, [](const Sample& s) { return s.device_cpu_us; });
                const Spread growth = field_spread(cell, [](const Sample& s) {
                    return s.growth_kb < 0 ? -1.0 : static_cast<double>(s.growth_kb) / 1024.0;
                });
                const Spread peak = field_spread(cell, [](const Sample& s) { return static_cast<double>(s.peak_kb) / 1024.0; });
                const Spread conns = field_spread(cell, [](const Sample& s) { return static_cast<double>(s.connections); });
                std::printf("   %-26s %-22s %8.1f %8s %10s %9s %8s %6s %-19s %-19s\n", kClientLabels[c],
                            spread_text(rates, 0).c_str(), 1e6 / rates.median,
                            value_text(cpu, 1).c_str(), value_text(device, 1).c_str(),
                            value_text(growth, 2).c_str(), value_text(peak, 1).c_str(),
                            value_text(conns, 0).c_str(),
                            c == kQueued ? "1" : spread_text(round_ratios(queued, cell), 2).c_str(),
                            c == kWaited ? "1" : spread_text(round_ratios(waited, cell), 2).c_str());
            }
        }
    }
    std::vector<Spread> listing_ratios;
    if (options.listings) {
        std::printf("\nlisting all user boxes of the simulator in chunks of %d (create, reads, destroy), a new\n"
                    "connection per exchange; each phase lists %d times and gives its median; time ratio:\n"
                    "each round's library / raw proxy, their median (lowest..highest); growth as above\n",
                    kChunk, kListingRounds);
        std::printf("   %7s %10s %10s %-20s %12s %10s\n", "rows", "library ms", "raw ms", "time ratio",
                    "library +MiB", "raw +MiB");
        for (size_t z = 0; z < kSizes; ++z) {
            listing_ratios.push_back(spread_of(listing_ratio[z]));
            std::printf("   %7d %10.1f %10.1f %-20s %12.2f %10.2f\n", kListingSizes[z],
                        1e3 * median_of(listing_seconds[z][0]), 1e3 * median_of(listing_seconds[z][1]),
                        spread_text(listing_ratios.back(), 2).c_str(),
                        median_of(listing_growth[z][0]) / 1024.0, median_of(listing_growth[z][1]) / 1024.0);
        }
    }
    const double took = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("\ntook %.0f s\n", took);

    if (!options.json_path.empty()) {
        std::string json = "{\"benchmark\":\"corvane_bench --peers\",\"rounds\":" +
                           std::to_string(options.rounds) + ",\"warmup_calls\":" +
                           std::to_string(kWarmupRequests) + ",\"cpus\":" +
                           std::to_string(std::thread::hardware_concurrency()) + ",\"seconds\":" +
                           json_number(took) + ",\"detail\":[";
        bool first = true;
        for (size_t d = 0; d < kSites; ++d)
            for (size_t t = 0; t < kTransports; ++t)
                for (size_t c = 0; c < kClientKinds; ++c) {
                    if (!applies(t, c)) continue;
                    const Cell& cell = cells[d][t][c];
                    json += first ? "" : ",";
                    first = false;
                    json += "{\"device\":" + json_text(sites[d].key) + ",\"transport\":" +
                            json_text(transports[t].key) + ",\"client\":" + json_text(kClientKeys[c]) +
                            ",\"calls\":" + std::to_string(transports[t].requests);
                    const Spread rates = field_spread(cell, [](const Sample& s) { return s.rate; });
                    if (rates.count == 0) {
                        json += ",\"not_run\":" + json_text(cell.not_run) + "}";
                        continue;
                    }
                    json += ",\"calls_per_second\":" + json_spread(rates) +
                            ",\"client_cpu_us_per_call\":" +
                            json_spread(field_spread(cell, [](const Sample& s) { return s.cpu_us; })) +
                            ",\"device_cpu_us_per_request\":" +
                            json_spread(field_spread(cell, [](const Sample& s) { return s.device_cpu_us; })) +
                            ",\"growth_kb\":" +
                            json_spread(field_spread(cell, [](const Sample& s) { return static_cast<double>(s.growth_kb); })) +
                            ",\"peak_kb\":" +
                            json_spread(field_spread(cell, [](const Sample& s) { return static_cast<double>(s.peak_kb); })) +
                            ",\"library_queued_over_client\":" + json_spread(round_ratios(cells[d][t][kQueued], cell)) +
                            ",\"library_waited_over_client\":" + json_spread(round_ratios(cells[d][t][kWaited], cell)) +
                            ",\"per_round\":[";
                    for (size_t r = 0; r < cell.rounds.size(); ++r) {
                        const Sample& s = cell.rounds[r];
                        json += r ? "," : "";
                        if (!s.ran) {
                            json += "null";
                            continue;
                        }
                        json += "{\"calls_per_second\":" + json_number(s.rate) + ",\"client_cpu_us\":" +
                                json_number(s.cpu_us) + ",\"device_cpu_us\":" + json_number(s.device_cpu_us) +
                                ",\"growth_kb\":" + std::to_string(s.growth_kb) + ",\"peak_kb\":" +
                                std::to_string(s.peak_kb) + ",\"connections\":" + std::to_string(s.connections) +
                                ",\"device_requests\":" + std::to_string(s.served) + "}";
                    }
                    json += "]}";
                }
        json += "],\"listing\":[";
        for (size_t z = 0; z < listing_ratios.size(); ++z) {
            json += z ? "," : "";
            json += "{\"rows\":" + std::to_string(kListingSizes[z]) + ",\"library_seconds\":" +
                    json_number(median_of(listing_seconds[z][0])) + ",\"raw_seconds\":" +
                    json_number(median_of(listing_seconds[z][1])) + ",\"library_over_raw_time\":" +
                    json_spread(listing_ratios[z]) + ",\"library_growth_kb\":" +
                    json_number(median_of(listing_growth[z][0])) + ",\"raw_growth_kb\":" +
                    json_number(median_of(listing_growth[z][1])) + "}";
        }
        json += "]}\n";
        if (!write_whole_file(options.json_path, json)) {
            std::fprintf(stderr, "corvane_bench: cannot write %s\n", options.json_path.c_str());
            return 1;
        }
        std::printf("figures written to %s\n", options.json_path.c_str());
    }
    return 0;
}

/// The simulator as a device of its own (--device-sim): seeded as the run seeds it, driven over
/// its standard input and output (device_process.h). It keeps each request only until the next
/// tally, to count them; the requests a tally counted stay until the next one, for "body".
int run_device_sim(int seconds) {
    corvane::sim::Simulator sim;
    corvane::sim::Simulator::Options options;
    options.http_port = 0;
    options.https_port = 0;
    options.seed = false;
    options.record_requests = true;
    std::string error;
    if (!sim.start(options, &error)) {
        std::fprintf(stderr, "corvane_bench: cannot start the simulator: %s\n", error.c_str());
        return 1;
    }
    seed_boxes(sim.state());
    unsigned long served = 0;
    std::vector<corvane::sim::RecordedRequest> counted;  // what the latest tally counted
    corvane_bench::DeviceControl control;
    control.tally = [&] {
        corvane_bench::DeviceTally t;
        // The time first: counting copies the kept requests, which is the tally's work, not
        // the phase's.
        t.cpu_seconds = corvane_bench::own_cpu_seconds();
        counted = sim.requests();
        sim.clear_requests();
        served += counted.size();
        t.ok = true;
        t.requests = served;
        t.connections = sim.connections_accepted();
        return t;
    };
    control.seed = [&](int count) {
        seed_boxes(sim.state(), count);
        return true;
    };
    control.save_body = [&](const std::string& operation, const std::string& path) {
        for (const corvane::sim::RecordedRequest& r : counted)
            if (r.operation.find(operation) != std::string::npos)
                return write_whole_file(path, r.body);
        return false;
    };
    if (corvane_bench::write_line("ready http=" + std::to_string(sim.http_port()) + " https=" +
                                  std::to_string(sim.https_port()) + " ca=" + sim.ca_file()))
        corvane_bench::serve_commands(control, seconds);
    sim.stop();
    return 0;
}

/// --serve S: only the simulator, seeded as the run seeds it, for S seconds, with the arguments
/// by which one phase runs alone against it (under a profiler, say).
int serve_only(int seconds, const char* program) {
    corvane::sim::Simulator sim;
    corvane::sim::Simulator::Options options;
    options.http_port = 0;   // a free port on 127.0.0.1
    options.https_port = 0;  // also a free port, for the TLS phases
    options.seed = false;
    options.record_requests = true;  // as in the run's simulator
    std::string error;
    if (!sim.start(options, &error)) {
        std::fprintf(stderr, "corvane_bench: cannot start the simulator: %s\n", error.c_str());
        return 1;
    }
    seed_boxes(sim.state());
    const std::string path = corvane::get_endpoint_path(corvane::SID_GET_DETAIL_BOX_INFORMATION);
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(sim.http_port()) + path;
    // The certificate is made out to localhost; the simulator listens on 127.0.0.1 alone.
    const std::string tls_endpoint = "https://localhost:" + std::to_string(sim.https_port()) + path;
    std::printf("corvane_bench: serving for %d s; run a phase with:\n  %s --phase NAME --endpoint %s "
                "--vendor-base %s --tls-endpoint %s --ca %s --keep 1 --requests 2000 --boxes %d "
                "3>/dev/null\n",
                seconds, program, endpoint.c_str(), options.vendor_namespace_base.c_str(),
                tls_endpoint.c_str(), sim.ca_file().c_str(), kBoxCount);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    sim.stop();
    return 0;
}

void print_usage() {
    std::printf(
        "usage: corvane_bench\n"
        "Starts the device simulator on 127.0.0.1 (a free port, a process of its own) with %d\n"
        "user boxes and measures, in one run, the library's facade against the generated SOAP\n"
        "proxy called directly: %d box-detail requests, and %d listings of %d boxes in chunks\n"
        "of %d, each with a new connection per exchange and with one kept connection, in %d\n"
        "interleaved rounds. Prints rates, times, peak memory, the simulator's CPU per request\n"
        "and the ratios facade/raw and kept/not kept, each the median of the rounds' own; it\n"
        "judges no figure. Exit status 0 when every answer was as expected, 1 (with the\n"
        "reason) otherwise.\n"
        "\n"
        "usage: corvane_bench --peers [--rounds R] [--requests N] [--tls-handshakes N]\n"
        "                             [--no-listings] [--json FILE]\n"
        "Clients of every kind against two devices, each in a process of its own: the canned\n"
        "device (corvane_canned_device, which answers every request with one answer recorded\n"
        "from the simulator) and the simulator. The clients: the library with all calls queued\n"
        "and with waited calls one after another, the raw proxy with one context, zeep and\n"
        "node-soap made from the simulator's WSDL (bench/peers/, installed by scripts/peers.sh;\n"
        "one that cannot run is named and left out), and the floor, which writes the recorded\n"
        "request's bytes and reads each answer over one kept connection. R rounds (default %d),\n"
        "each client making N get_detail_box_information calls (default %d) over HTTP and over\n"
        "TLS, with a new connection per call and with one kept connection\n"
        "(over TLS with a new connection: --tls-handshakes calls, default %d). Then listings\n"
        "of %d, %d and %d boxes, library against raw (left out with --no-listings). Prints one\n"
        "table: calls per second, the client's and the device's CPU per call, each client's\n"
        "memory growth, and the library's rate over each client's, each round's own ratio and\n"
        "their median; --json FILE also writes every figure there. A few minutes.\n"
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
    if (argc == 4 && std::strcmp(argv[1], "--device-sim") == 0 && std::strcmp(argv[2], "--seconds") == 0) {
        const int seconds = std::atoi(argv[3]);
        return seconds >= 1 && seconds <= 86400 ? run_device_sim(seconds) : 2;
    }
    bool peer_run = false;
    int serve_seconds = 0;  // --serve: only the simulator, for profiling one phase by hand
    SuiteOptions suite;
    int& tls_new_requests = suite.tls_new_requests;
    int& peer_rounds = suite.rounds;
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
        if (std::strcmp(argv[i], "--requests") == 0 && i + 1 < argc) {
            suite.requests = std::atoi(argv[++i]);
            if (suite.requests >= 1 && suite.requests <= 1000000) continue;
            std::fprintf(stderr, "corvane_bench: --requests needs a number from 1 to 1000000\n");
            return 2;
        }
        if (std::strcmp(argv[i], "--json") == 0 && i + 1 < argc) {
            suite.json_path = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--no-listings") == 0) {
            suite.listings = false;
            continue;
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

    char exe[4096];
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) {
        std::fprintf(stderr, "corvane_bench: cannot find this program\n");
        return 1;
    }
    suite.program.assign(exe, static_cast<size_t>(length));
    if (peer_run) return run_peer_suite(suite);
    if (!suite.json_path.empty() || suite.requests != kInfoRequests || !suite.listings) {
        std::fprintf(stderr, "corvane_bench: --requests, --json and --no-listings go with --peers\n");
        return 2;
    }
    if (serve_seconds > 0) return serve_only(serve_seconds, argv[0]);

    // The simulator serves from a process of its own (this program with --device-sim), seeded
    // with kBoxCount user boxes: what it spends is its own, apart from every phase's figures
    // and from this process, which only starts the phases and reads their reports.
    using corvane_bench::DeviceTally;
    using corvane_bench::DeviceWindow;
    corvane_bench::DeviceProcess simulator;
    std::string error;
    if (!simulator.start({suite.program, "--device-sim", "--seconds", "3600"}, 60, error)) {
        std::fprintf(stderr, "corvane_bench: the simulator's process: %s\n", error.c_str());
        return 1;
    }
    TempDir temp;
    if (!temp.made()) {
        std::fprintf(stderr, "corvane_bench: cannot make a temporary folder\n");
        return 1;
    }
    const std::string body_file = temp.file("detail-body.xml");
    const int sim_http_port = std::atoi(simulator.ready_field("http").c_str());
    Setup setup;
    setup.vendor_base = corvane::sim::Simulator::Options().vendor_namespace_base;
    setup.endpoint = "http://127.0.0.1:" + simulator.ready_field("http") +
                     corvane::get_endpoint_path(corvane::SID_GET_DETAIL_BOX_INFORMATION);
    // The certificate is made out to localhost; the simulator listens on 127.0.0.1 alone.
    setup.tls_endpoint = "https://localhost:" + simulator.ready_field("https") +
                         corvane::get_endpoint_path(corvane::SID_GET_DETAIL_BOX_INFORMATION);
    setup.ca_file = simulator.ready_field("ca");

    std::printf("corvane_bench: simulator on 127.0.0.1:%d (HTTP), %d user boxes, %u CPUs seen\n",
                sim_http_port, kBoxCount, std::thread::hardware_concurrency());
    std::printf("each phase runs in a fresh process of its own, one after another; the simulator\n"
                "serves from a process of its own too; \"kept\" phases keep one loopback connection\n"
                "for all their exchanges, the others open a new one per exchange\n\n");

    // Rounds of every phase in turn, so that a slower stretch of the machine weighs on all of
    // them alike; each phase is then shown by its median round.
    std::vector<PhaseRun> rounds[kPhaseCount];
    bool all_ok = true;
    for (int round = 0; round < kRounds && all_ok; ++round) {
        for (size_t i = 0; i < kPhaseCount && all_ok; ++i) {
            PhaseRun run;
            // The simulator's own figures over the phase: the requests it answered, the
            // connections it accepted and its CPU, from one tally before and one after.
            const DeviceTally before = simulator.tally();
            run.report = corvane_bench::run_phase(
                {"--phase", kPhases[i].name, "--endpoint", setup.endpoint, "--vendor-base",
                 setup.vendor_base, "--tls-endpoint", setup.tls_endpoint, "--ca", setup.ca_file},
                kPhaseLimitSeconds);
            const DeviceWindow served = corvane_bench::window_of(before, simulator.tally());
            if (served.ok) {
                run.device_cpu_seconds = served.cpu_seconds;
                run.connections = served.connections;
                run.simulator_requests = served.requests;
            } else if (run.report.ok) {
                run.report.fail("the simulator's process did not give its tally");
            }
            if (simulator.command("body get_detail_box_information " + body_file))
                run.first_detail_body = read_whole_file(body_file);
            if (!run.report.ok) {
                all_ok = false;
                std::fprintf(stderr, "corvane_bench: %s: %s\n", kPhases[i].label, run.report.error);
            }
            rounds[i].push_back(std::move(run));
        }
    }
    simulator.stop();
    if (!all_ok) {
        std::fprintf(stderr, "corvane_bench: FAILED (no figures are shown when a phase fails)\n");
        return 1;
    }
    // Each round's own ratio of two phases, which ran close together, and their median: a
    // slower stretch of the machine weighs on both sides of a ratio alike.
    std::vector<double> round_rates[kPhaseCount];
    for (size_t i = 0; i < kPhaseCount; ++i)
        for (const PhaseRun& run : rounds[i]) round_rates[i].push_back(rate(run.report));
    const auto ratio = [&](size_t a, size_t b) {
        std::vector<double> v;
        for (size_t r = 0; r < round_rates[a].size() && r < round_rates[b].size(); ++r)
            if (round_rates[b][r] > 0) v.push_back(round_rates[a][r] / round_rates[b][r]);
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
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
    std::printf("%d interleaved rounds of every phase; each figure is the phase's median round, each\n"
                "ratio the median of the rounds' own ratios\n\n",
                kRounds);

    const PhaseReport& list_facade = runs[4].report;
    const PhaseReport& list_raw = runs[5].report;
    auto print_rate_line = [&](size_t i) {
        const PhaseReport& r = runs[i].report;
        const double device_us = device_us_per_request(runs[i]);
        std::printf("   %-40s %6.0f req/s (%.0f to %.0f)  %6.1f us/req  CPU %5.1f us/req  device CPU "
                    "%5.1f us/req  peak RSS +%.2f MiB  (%zu requests, %lu connections seen)\n",
                    kPhases[i].label, rate(r), slowest[i], fastest[i],
                    1e6 * r.seconds / static_cast<double>(r.items),
                    1e6 * r.cpu_seconds / static_cast<double>(r.items), device_us,
                    mib(r.peak_growth_kb()), runs[i].simulator_requests, runs[i].connections);
    };

    std::printf("1. get_detail_box_information x %d (after %d warm-up requests)\n", kInfoRequests,
                kWarmupRequests);
    for (size_t i : {0, 1, 2, 3, 6, 7, 8}) print_rate_line(i);
    std::printf("   ratio facade/raw in requests per second (1.00: as fast as the raw proxy)\n");
    std::printf("     all queued, then awaited (one exchange in flight on both sides)  %.2f\n",
                ratio(0, 1));
    std::printf("     one after another (adds the hand-over to and from the worker)   %.2f\n",
                ratio(2, 1));
    std::printf("     raw with a new context per call / raw with one context           %.2f\n",
                ratio(3, 1));
    std::printf("   with the connection kept on both sides\n");
    std::printf("     facade/raw, all queued, then awaited                             %.2f\n",
                ratio(6, 7));
    std::printf("     facade/raw, one after another                                    %.2f\n",
                ratio(8, 7));
    std::printf("   kept / a connection per exchange: facade queued %.2f, facade serial %.2f, raw %.2f\n",
                ratio(6, 0), ratio(8, 2),
                ratio(7, 1));
    const std::string& facade_body = runs[0].first_detail_body;
    const std::string& raw_body = runs[1].first_detail_body;
    // The library's envelope declares the namespaces of all five device services, the
    // generated proxy's only its own; the elements of the body are the same.
    std::printf("   request body for box 1: facade %zu bytes, raw %zu bytes%s\n", facade_body.size(),
                raw_body.size(),
                facade_body == raw_body ? " (identical)"
                                        : " (the facade declares every service's namespace)");
    // The same bytes on the wire: what the library itself costs beside the proxy.
    for (size_t i : {15, 16}) print_rate_line(i);
    std::printf("   the raw proxy sending the library's envelope (%s the facade's body)\n",
                runs[15].first_detail_body == facade_body ? "byte for byte" : "NOT");
    std::printf("     facade/raw, all queued, then awaited                             %.2f\n",
                ratio(0, 15));
    std::printf("     facade/raw, all queued, kept                                     %.2f\n",
                ratio(6, 16));
    // And with the library's time-outs as well, which make the stack wait for every read and
    // write with a bound (a select before each): the same calls in every respect.
    print_rate_line(17);
    std::printf("   the raw proxy as the library calls (its envelope and time-outs), kept\n");
    std::printf("     facade/raw, all queued, kept                                     %.2f\n",
                ratio(6, 17));

    std::printf("\n2. get_detail_box_information over TLS: x %d with a new connection per exchange, x %d\n"
                "   on a kept connection (after %d warm-up requests)\n",
                kTlsRequests, kInfoRequests, kWarmupRequests);
    for (size_t i : {9, 10, 11, 12}) print_rate_line(i);
    std::printf("   ratio facade/raw: a connection per exchange %.2f, kept %.2f\n",
                ratio(9, 10), ratio(11, 12));
    std::printf("   kept / a connection per exchange: facade %.2f, raw %.2f\n",
                ratio(11, 9), ratio(12, 10));
    print_rate_line(18);
    std::printf("   ratio facade/raw as the library calls (envelope and time-outs), kept %.2f\n",
                ratio(11, 18));
    // The same bytes on the wire over TLS as well: the library's envelope declares every
    // service's namespace, which costs both sides of the exchange a little more.
    print_rate_line(19);
    std::printf("   ratio facade/raw sending the library's envelope (%s the facade's body), kept %.2f\n",
                runs[19].first_detail_body == runs[11].first_detail_body ? "byte for byte" : "NOT",
                ratio(11, 19));

    std::printf("\n3. listing %d user boxes in chunks of %d (create, %d reads, destroy), %d times\n",
                kBoxCount, kChunk, kBoxCount / kChunk, kListingRounds);
    for (size_t i : {4, 5, 13, 14}) {
        const PhaseReport& r = runs[i].report;
        std::printf("   %-21s median %6.1f ms (%.1f to %.1f)  %ld rows  peak RSS +%.2f MiB (%ld -> %ld kB)"
                    "  (%zu requests, %lu connections seen)  device CPU %.1f us/req\n",
                    kPhases[i].label, 1e3 * r.seconds, 1e3 * r.min_seconds, 1e3 * r.max_seconds, r.items,
                    mib(r.peak_growth_kb()), r.rss_before_kb, r.hwm_after_kb, runs[i].simulator_requests,
                    runs[i].connections, device_us_per_request(runs[i]));
    }
    char memory_ratio[64] = "n/a (no growth in the raw phase)";
    if (list_raw.peak_growth_kb() > 0)
        std::snprintf(memory_ratio, sizeof memory_ratio, "%.2f",
                      static_cast<double>(list_facade.peak_growth_kb()) /
                          static_cast<double>(list_raw.peak_growth_kb()));
    std::printf("   ratio facade/raw: median time %.2f, peak RSS growth %s\n",
                ratio(5, 4), memory_ratio);
    std::printf("   ratio facade/raw with kept connections: median time %.2f; kept/not kept: facade "
                "%.2f, raw %.2f\n",
                ratio(14, 13),
                ratio(4, 13), ratio(5, 14));

    bool all_reset = true;
    for (const PhaseRun& run : runs) all_reset = all_reset && run.report.hwm_reset;
    std::printf("\nmemory: peak RSS growth = VmHWM after the timed section minus VmRSS before it, read\n"
                "from /proc/self/status in the phase's own process; %s\n",
                all_reset ? "the high-water mark was reset just before the timed section (\"5\" written "
                            "to /proc/self/clear_refs)"
                          : "the high-water mark could NOT be reset through /proc/self/clear_refs, so "
                            "it also covers the phase's set-up");
    std::printf("CPU: user and system time of the phase's process (all its threads) over the timed\n"
                "section, per request, from getrusage in the same process; device CPU: the simulator's\n"
                "process's own (all its threads) over the whole phase, warm-up included, per request it\n"
                "answered, from its tallies before and after the phase\n");
    std::printf("        whole-process peak (ru_maxrss from wait4), per phase:");
    for (const PhaseRun& run : runs) std::printf(" %ld", run.report.max_rss_kb);
    std::printf(" kB\n");
    return 0;
}
