// corvane_doc_bench: what a document listing costs through the library's facade against the
// generated SOAP proxy called directly, and how that cost grows with the number of documents,
// against one in-process simulator on 127.0.0.1.
//
//   1. 10,000 documents of one user box in pages of 100: create, read until ALL_GET_COMPLETE,
//      destroy, through the facade (the rows moved out of the result in the callback) and with
//      the proxy alone (the rows kept as a caller would keep them). Facade and raw phases take
//      turns, several of each; the median of their times and of their peak memory is shown.
//   2. The facade's listing of boxes of 1,000, 5,000, 10,000 and 20,000 documents, in pages of
//      100: the time per row, which stays about the same when the cost grows linearly.
//
// Each phase runs in its own process (phase_process.h) while the simulator serves from this
// one. The figures are reported, never judged: the exit status is 0 unless an answer was wrong.
#include <corvane/corvane.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

constexpr int kPage = 100;
constexpr int kCompareBox = 3;                        // the box of 10,000 documents
const int kBoxSizes[] = {1000, 5000, 10000, 20000};  // user boxes 1 to 4
constexpr int kTurns = 5;           // facade and raw phases of part 1, taking turns
constexpr int kRounds = 3;          // listings per phase; its median is the phase's time
constexpr int kPhaseLimitSeconds = 180;
constexpr auto kWaitLimit = std::chrono::seconds(120);

struct Setup {
    std::string endpoint;
    std::string vendor_base;
    int box = 0;
    int rows = 0;
};

std::string doc_name(int i) { return "Document " + std::to_string(i); }

void seed(corvane::sim::DeviceState& state) {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.boxes.clear();
    state.documents.clear();
    for (int b = 0; b < 4; ++b) {
        corvane::sim::Box box;
        box.number = b + 1;
        box.name = "Box " + std::to_string(b + 1);
        box.document_count = kBoxSizes[b];
        state.boxes.push_back(box);
        corvane::sim::DocumentList& docs = state.documents[{0, b + 1}];
        docs.reserve(static_cast<size_t>(kBoxSizes[b]));
        for (int i = 1; i <= kBoxSizes[b]; ++i) {
            corvane::sim::Document d;
            d.name = doc_name(i);
            d.page_count = 1 + i % 40;
            d.data_size = 1024 * (1 + i % 90);
            d.resolution = i % 7;
            d.form = i % 4;
            d.register_date = corvane::sim::DateTime::of(100 + i % 25, i % 12, 1 + i % 28, i % 24,
                                                         i % 60, i % 60);
            docs.push_back(d);
        }
    }
}

std::vector<double> sorted(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v;
}

void record_rounds(const std::vector<double>& seconds, PhaseReport& report) {
    const std::vector<double> s = sorted(seconds);
    report.seconds = s[s.size() / 2];
    report.min_seconds = s.front();
    report.max_seconds = s.back();
    report.rounds = static_cast<long>(s.size());
}

// --- the facade ----------------------------------------------------------------------------

/// Waits for results of a started client, one request at a time.
class FacadeHost {
public:
    FacadeHost() : callback_([this](corvane::ResultInfo& r) { deliver(r); }) {
        client_.set_callback(callback_);
    }
    ~FacadeHost() { client_.stop_service(); }

    bool start(const Setup& setup, PhaseReport& report) {
        client_.set_vendor_namespace_base(setup.vendor_base.c_str());
        if (!client_.set_server(setup.endpoint.c_str(), false) || !client_.start_service(1)) {
            report.fail("cannot start the client on " + setup.endpoint);
            return false;
        }
        return true;
    }

    /// Issues one request; `on_result` runs on the worker while the result lives. False (with
    /// the reason in `report`) for a refusal, a failed result or no answer in time.
    template <class Issue, class OnResult>
    bool call(Issue issue, OnResult on_result, PhaseReport& report) {
        std::unique_lock<std::mutex> lock(mutex_);
        answered_ = false;
        on_result_ = on_result;
        const int id = issue(client_);
        if (id < 0) {
            report.fail("a call was refused");
            return false;
        }
        const bool arrived = cv_.wait_for(lock, kWaitLimit, [&] { return answered_; });
        on_result_ = nullptr;
        if (!arrived) report.fail("no answer within the time limit");
        else if (code_ != corvane::RESULT_SUCCESS) report.fail("result code " + std::to_string(code_) + ": " + message_);
        return report.ok;
    }

    corvane::MfpSoapClient& client() { return client_; }

private:
    void deliver(corvane::ResultInfo& result) {
        std::lock_guard<std::mutex> lock(mutex_);
        code_ = result.get_result_code();
        message_ = result.get_error_msg();
        if (on_result_ && code_ == corvane::RESULT_SUCCESS) on_result_(result);
        answered_ = true;
        cv_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    bool answered_ = false;
    int code_ = 0;
    std::string message_;
    std::function<void(corvane::ResultInfo&)> on_result_;
    corvane::FunctionCallback callback_;
    corvane::MfpSoapClient client_;
};

bool facade_list_once(FacadeHost& host, const Setup& setup, PhaseReport& report) {
    const corvane::BoxHandle handle(corvane::BOX_TYPE_USER, std::to_string(setup.box).c_str(), "");
    unsigned enumeration = 0;
    if (!host.call([&](corvane::MfpSoapClient& c) { return c.service_create_doc_enum(handle, kPage); },
                   [&](corvane::ResultInfo& r) {
                       if (auto* e = dynamic_cast<corvane::ResultInfo_Enum*>(&r))
                           enumeration = e->get_enumeration();
                   },
                   report))
        return false;
    // The host keeps the rows: it moves them out while the result lives.
    corvane::ResultInfo_DocList::Rows rows;
    unsigned count = 0;
    if (!host.call([&](corvane::MfpSoapClient& c) { return c.service_get_doc_info_enum(enumeration); },
                   [&](corvane::ResultInfo& r) {
                       if (auto* list = dynamic_cast<corvane::ResultInfo_DocList*>(&r)) {
                           rows = std::move(list->get_list());
                           count = list->get_doc_count();
                       }
                   },
                   report))
        return false;
    if (!host.call([&](corvane::MfpSoapClient& c) { return c.service_destroy_doc_enum(enumeration); },
                   [](corvane::ResultInfo&) {}, report))
        return false;
    if (rows.size() != static_cast<size_t>(setup.rows) || count != static_cast<unsigned>(setup.rows))
        report.fail("the listing gave " + std::to_string(rows.size()) + " rows");
    for (size_t i = 0; report.ok && i < rows.size(); ++i)
        if (rows[i]->get_name() != doc_name(static_cast<int>(i) + 1))
            report.fail("listing row " + std::to_string(i) + " holds another document");
    report.items = static_cast<long>(rows.size());
    return report.ok;
}

void facade_listing(const Setup& setup, PhaseReport& report) {
    FacadeHost host;
    if (!host.start(setup, report)) return;
    // Warm-up: the connection and the worker's first request.
    if (!host.call([](corvane::MfpSoapClient& c) { return c.service_box_maximum_quota_size(0); },
                   [](corvane::ResultInfo&) {}, report))
        return;
    MemoryWindow memory;
    memory.open(report);
    std::vector<double> seconds;
    for (int round = 0; round < kRounds && report.ok; ++round) {
        const auto start = Clock::now();
        if (facade_list_once(host, setup, report))
            seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    memory.close(report);
    if (report.ok) record_rounds(seconds, report);
}

// --- the generated proxy alone -------------------------------------------------------------

// The service's enumerations travel as their texts; the raw loop compares them as a plain
// caller of the proxy would.
bool text_is(const std::string* text, const char* expected) { return text && *text == expected; }

/// What a caller of the proxy keeps of a document entry (the fields the library's row holds).
struct RawRow {
    std::string name, resolution, timestamp, paper, form;
    int pages = 0, size = 0;
};

std::string action_of(const Setup& setup, const char* operation) {
    return corvane::ResultInfo::get_name_space(corvane::SID_GET_DOCUMENT_INFORMATION,
                                               setup.vendor_base.c_str()) +
           "/" + operation;
}

bool raw_list_once(BoxInformationProxy& proxy, const Setup& setup, PhaseReport& report) {
    const char* url = setup.endpoint.c_str();
    std::vector<RawRow> rows;
    int enumeration = 0;
    {
        _qvboxinfo__create_USCOREdocument_USCOREenumerationRequest in;
        _qvboxinfo__create_USCOREdocument_USCOREenumerationResponse out;
        in.identification_USCOREinformation.type = soap_new_std__string(proxy.soap);
        if (in.identification_USCOREinformation.type) *in.identification_USCOREinformation.type = "USER";
        in.identification_USCOREinformation.number = setup.box;
        in.identification_USCOREinformation.password = soap_new_std__string(proxy.soap);
        in.range = kPage;
        const int status = proxy.create_USCOREdocument_USCOREenumeration(
            url, action_of(setup, "create_document_enumeration").c_str(), &in, out);
        if (status != SOAP_OK || !text_is(out.result, "SUCCESS") || !out.enumeration)
            report.fail("raw create_document_enumeration failed (status " + std::to_string(status) + ")");
        else
            enumeration = *out.enumeration;
        proxy.destroy();
    }
    const std::string read_action = action_of(setup, "get_document_information");
    // Bounded by the pages the box needs (the simulator does not prepare here).
    const int max_reads = setup.rows / kPage + 2;
    for (int read = 0; report.ok && read < max_reads; ++read) {
        _qvboxinfo__get_USCOREdocument_USCOREinformationRequest in;
        _qvboxinfo__get_USCOREdocument_USCOREinformationResponse out;
        in.enumeration = enumeration;
        const int status = proxy.get_USCOREdocument_USCOREinformation(url, read_action.c_str(), &in, out);
        const bool complete = text_is(out.result, "ALL_GET_COMPLETE");
        if (status != SOAP_OK || (!complete && !text_is(out.result, "SUCCESS"))) {
            report.fail("raw get_document_information failed (status " + std::to_string(status) + ")");
            break;
        }
        for (const qvboxinfo__BOX_USCOREDOCUMENT_USCOREENTRY& e : out.document_USCOREinformation) {
            RawRow row;
            row.name = e.common.name;
            row.pages = e.common.page_USCOREcount;
            row.size = e.data_USCOREsize;
            row.form = e.form ? *e.form : std::string();
            row.resolution = e.common.resolution ? *e.common.resolution : std::string();
            row.paper = e.common.paper_USCOREsize;
            const qvboxinfo__DATE_USCORETIME_USCOREENTRY& t = e.common.register_USCOREdate;
            char stamp[96];
            std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d", t.year + 1900,
                          t.month + 1, t.day, t.hour, t.minute, t.second);
            row.timestamp = stamp;
            rows.push_back(std::move(row));
        }
        const bool empty = out.document_USCOREinformation.empty();
        proxy.destroy();
        if (complete || empty) break;
    }
    if (report.ok) {
        _qvboxinfo__destroy_USCOREdocument_USCOREenumerationRequest in;
        _qvboxinfo__destroy_USCOREdocument_USCOREenumerationResponse out;
        in.enumeration = enumeration;
        const int status = proxy.destroy_USCOREdocument_USCOREenumeration(
            url, action_of(setup, "destroy_document_enumeration").c_str(), &in, out);
        if (status != SOAP_OK || !text_is(out.result, "SUCCESS"))
            report.fail("raw destroy_document_enumeration failed (status " + std::to_string(status) + ")");
        proxy.destroy();
    }
    if (report.ok && rows.size() != static_cast<size_t>(setup.rows))
        report.fail("the raw listing gave " + std::to_string(rows.size()) + " rows");
    for (size_t i = 0; report.ok && i < rows.size(); ++i)
        if (rows[i].name != doc_name(static_cast<int>(i) + 1))
            report.fail("raw listing row " + std::to_string(i) + " holds another document");
    report.items = static_cast<long>(rows.size());
    return report.ok;
}

void raw_listing(const Setup& setup, PhaseReport& report) {
    // Set up as the library sets up its contexts: UTF-8 both ways, no SIGPIPE, and one
    // connection kept for every exchange of the phase, as the library keeps its own (a new
    // connection per exchange would charge the raw loop a connect and an accept per page).
    struct soap* ctx = soap_new1(SOAP_C_UTFSTRING | SOAP_IO_KEEPALIVE);
    soap_set_omode(ctx, SOAP_C_UTFSTRING | SOAP_IO_KEEPALIVE);
    ctx->socket_flags = MSG_NOSIGNAL;
    {
        BoxInformationProxy proxy(ctx);
        MemoryWindow memory;
        memory.open(report);
        std::vector<double> seconds;
        for (int round = 0; round < kRounds && report.ok; ++round) {
            const auto start = Clock::now();
            if (raw_list_once(proxy, setup, report))
                seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        memory.close(report);
        if (report.ok) record_rounds(seconds, report);
    }
    soap_destroy(ctx);
    soap_end(ctx);
    soap_free(ctx);
}

// --- the run -------------------------------------------------------------------------------

int run_phase_process(int argc, char** argv) {
    std::string name;
    Setup setup;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--phase") name = argv[i + 1];
        else if (key == "--endpoint") setup.endpoint = argv[i + 1];
        else if (key == "--vendor-base") setup.vendor_base = argv[i + 1];
        else if (key == "--box") setup.box = std::atoi(argv[i + 1]);
        else if (key == "--rows") setup.rows = std::atoi(argv[i + 1]);
    }
    PhaseReport report;
    // Only the simulator this run started is a peer: an endpoint off loopback is refused.
    if (setup.endpoint.compare(0, 17, "http://127.0.0.1:") != 0)
        report.fail("the endpoint must be on 127.0.0.1: " + setup.endpoint);
    else if (name == "facade") facade_listing(setup, report);
    else if (name == "raw") raw_listing(setup, report);
    else report.fail("unknown phase " + name);
    return corvane_bench::send_report(report) ? 0 : 3;
}

double median(const std::vector<double>& v) {
    const std::vector<double> s = sorted(v);
    return s[s.size() / 2];
}
double mib(long kb) { return static_cast<double>(kb) / 1024.0; }

/// User and system time of this process, all threads, in seconds.
double own_cpu_seconds() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--phase") == 0) return run_phase_process(argc, argv);
    if (argc > 1) {
        std::printf("usage: corvane_doc_bench\nLists documents through the facade and with the "
                    "generated proxy alone, on a simulator on 127.0.0.1; prints times, peak\n"
                    "memory and ratios, and judges none of them.\n");
        return std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    corvane::sim::Simulator sim;
    corvane::sim::Simulator::Options options;
    options.http_port = 0;
    options.https_port = -1;
    options.seed = false;
    options.record_requests = false;  // 20,000 rows a listing: the record would be the heap
    std::string error;
    seed(sim.state());
    if (!sim.start(options, &error)) {
        std::fprintf(stderr, "corvane_doc_bench: cannot start the simulator: %s\n", error.c_str());
        return 1;
    }
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(sim.http_port()) +
                                 corvane::get_endpoint_path(corvane::SID_GET_DOCUMENT_INFORMATION);
    // This process only waits for each phase's report while its simulator serves: its CPU over
    // a phase is the device's.
    double device_seconds = 0;
    const auto run = [&](const char* phase, int box) {
        const double cpu_before = own_cpu_seconds();
        PhaseReport r = corvane_bench::run_phase(
            {"--phase", phase, "--endpoint", endpoint, "--vendor-base", options.vendor_namespace_base,
             "--box", std::to_string(box), "--rows", std::to_string(kBoxSizes[box - 1])},
            kPhaseLimitSeconds);
        if (!r.ok) std::fprintf(stderr, "corvane_doc_bench: %s listing of box %d: %s\n", phase, box, r.error);
        device_seconds = own_cpu_seconds() - cpu_before;
        return r;
    };
    std::printf("corvane_doc_bench: simulator on 127.0.0.1:%d, %u CPUs seen; each phase is a fresh "
                "process making %d listings\n\n", sim.http_port(), std::thread::hardware_concurrency(),
                kRounds);

    // 1. Facade and raw take turns.
    std::vector<double> facade_s, raw_s, facade_kb, raw_kb, turn_ratio;
    std::vector<double> facade_connections, raw_connections, facade_device_ms, raw_device_ms;
    bool ok = true;
    for (int turn = 0; turn < kTurns && ok; ++turn) {
        const unsigned long before_facade = sim.connections_accepted();
        const PhaseReport f = run("facade", kCompareBox);
        facade_device_ms.push_back(1e3 * device_seconds / kRounds);
        const unsigned long before_raw = sim.connections_accepted();
        const PhaseReport r = run("raw", kCompareBox);
        raw_device_ms.push_back(1e3 * device_seconds / kRounds);
        facade_connections.push_back(static_cast<double>(before_raw - before_facade));
        raw_connections.push_back(static_cast<double>(sim.connections_accepted() - before_raw));
        ok = f.ok && r.ok;
        // The ratio of the two phases of one turn, which ran side by side: a slower stretch of
        // the machine weighs on both.
        if (ok && r.seconds > 0) turn_ratio.push_back(f.seconds / r.seconds);
        facade_s.push_back(f.seconds);
        raw_s.push_back(r.seconds);
        facade_kb.push_back(static_cast<double>(f.peak_growth_kb()));
        raw_kb.push_back(static_cast<double>(r.peak_growth_kb()));
    }
    // 2. The facade at every size.
    std::vector<PhaseReport> sizes;
    for (int box = 1; box <= 4 && ok; ++box) {
        sizes.push_back(run("facade", box));
        ok = sizes.back().ok;
    }
    sim.stop();
    if (!ok) {
        std::fprintf(stderr, "corvane_doc_bench: FAILED (no figures are shown when a phase fails)\n");
        return 1;
    }

    const int n = kBoxSizes[kCompareBox - 1];
    std::printf("1. %d documents in pages of %d (create, %d reads, destroy); %d facade and %d raw\n"
                "   phases taking turns, medians over the phases\n",
                n, kPage, n / kPage, kTurns, kTurns);
    std::printf("   facade  %7.1f ms  peak RSS +%.2f MiB  device CPU %.1f ms a listing  (%.0f connections "
                "a phase)\n",
                1e3 * median(facade_s), mib(static_cast<long>(median(facade_kb))),
                median(facade_device_ms), median(facade_connections));
    std::printf("   raw     %7.1f ms  peak RSS +%.2f MiB  device CPU %.1f ms a listing  (%.0f connections "
                "a phase)\n",
                1e3 * median(raw_s), mib(static_cast<long>(median(raw_kb))), median(raw_device_ms),
                median(raw_connections));
    const double raw_mem = median(raw_kb);
    std::printf("   ratio facade/raw: time %.2f (median of the turns' own ratios; %.2f to %.2f), "
                "peak RSS growth %s\n",
                median(turn_ratio), *std::min_element(turn_ratio.begin(), turn_ratio.end()),
                *std::max_element(turn_ratio.begin(), turn_ratio.end()),
                raw_mem > 0 ? std::to_string(median(facade_kb) / raw_mem).substr(0, 4).c_str()
                            : "n/a (no growth in the raw phases)");

    std::printf("\n2. the facade's listing by size (median of %d listings each)\n", kRounds);
    const double base = sizes[0].seconds / kBoxSizes[0];
    for (size_t i = 0; i < sizes.size(); ++i) {
        const double per_row = sizes[i].seconds / kBoxSizes[i];
        std::printf("   %6d rows  %8.1f ms  %5.2f us/row  (x%.2f the time per row at %d)  "
                    "peak RSS +%.2f MiB\n",
                    kBoxSizes[i], 1e3 * sizes[i].seconds, 1e6 * per_row, per_row / base, kBoxSizes[0],
                    mib(sizes[i].peak_growth_kb()));
    }
    return 0;
}
