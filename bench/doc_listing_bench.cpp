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
// Part 1 also runs against the canned device (canned_device.cpp, a process of its own), which
// answers every request with one page of 100 documents recorded from the simulator, the last
// page of its listing: the same 100 page reads, through the facade (service_get_doc_info_enum
// on the recorded enumeration, one page each) and with the proxy alone, against a device that
// costs almost nothing. Each device's CPU per request is shown beside the figures.
//
// Each phase runs in its own process (phase_process.h) while the simulator serves from this
// one, which otherwise only waits, and the canned device from its own. The figures are
// reported, never judged: the exit status is 0 unless an answer was wrong.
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

#include "device_process.h"
#include "phase_process.h"
#include "recorded_exchange.h"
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
constexpr int kPageBox = 5;                          // a box of one page: its page is the last
constexpr int kCannedPages = 100;   // page reads a round against the canned device: 10,000 rows
constexpr int kPhaseLimitSeconds = 180;
constexpr int kDeviceSeconds = 1800;  // the canned device stops by itself after this
constexpr auto kWaitLimit = std::chrono::seconds(120);

struct Setup {
    std::string endpoint;
    std::string vendor_base;
    int box = 0;
    int rows = 0;
    int pages = 0;        // the page phases: page reads a round
    int enumeration = 0;  // and the enumeration they read (the recorded answer's)
};

std::string doc_name(int i) { return "Document " + std::to_string(i); }

corvane::sim::Document document(int i) {
    corvane::sim::Document d;
    d.name = doc_name(i);
    d.page_count = 1 + i % 40;
    d.data_size = 1024 * (1 + i % 90);
    d.resolution = i % 7;
    d.form = i % 4;
    d.register_date = corvane::sim::DateTime::of(100 + i % 25, i % 12, 1 + i % 28, i % 24, i % 60, i % 60);
    return d;
}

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
        for (int i = 1; i <= kBoxSizes[b]; ++i) docs.push_back(document(i));
    }
    // The box whose one page the canned device gives: the documents of any box's first page.
    corvane::sim::Box box;
    box.number = kPageBox;
    box.name = "Box " + std::to_string(kPageBox);
    box.document_count = kPage;
    state.boxes.push_back(box);
    corvane::sim::DocumentList& docs = state.documents[{0, kPageBox}];
    for (int i = 1; i <= kPage; ++i) docs.push_back(document(i));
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

// Times kRounds runs of `once` (true when the run was whole) inside one memory window; the
// rounds' times go to the report.
template <class Once>
void time_rounds(PhaseReport& report, Once once) {
    MemoryWindow memory;
    memory.open(report);
    std::vector<double> seconds;
    for (int round = 0; round < kRounds && report.ok; ++round) {
        const auto start = Clock::now();
        if (once()) seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    memory.close(report);
    if (report.ok) record_rounds(seconds, report);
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
    time_rounds(report, [&] { return facade_list_once(host, setup, report); });
}

// The page reads of a listing without its creation and end, for a device that answers every
// request with one page (the canned device): `setup.pages` calls of service_get_doc_info_enum,
// each of which reads that one page, the last of its enumeration. The host keeps every row, as
// a host keeps a listing's.
bool facade_pages_once(FacadeHost& host, const Setup& setup, PhaseReport& report) {
    corvane::ResultInfo_DocList::Rows rows;
    for (int page = 0; page < setup.pages && report.ok; ++page) {
        size_t got = 0;
        if (!host.call([&](corvane::MfpSoapClient& c) { return c.service_get_doc_info_enum(setup.enumeration); },
                       [&](corvane::ResultInfo& r) {
                           if (auto* list = dynamic_cast<corvane::ResultInfo_DocList*>(&r)) {
                               corvane::ResultInfo_DocList::Rows& these = list->get_list();
                               got = these.size();
                               for (auto& row : these) rows.push_back(std::move(row));
                           }
                       },
                       report))
            return false;
        if (got != static_cast<size_t>(kPage))
            report.fail("a page read gave " + std::to_string(got) + " rows");
    }
    for (size_t i = 0; report.ok && i < rows.size(); ++i)
        if (rows[i]->get_name() != doc_name(static_cast<int>(i % kPage) + 1))
            report.fail("page row " + std::to_string(i) + " holds another document");
    report.items = static_cast<long>(rows.size());
    return report.ok;
}

void facade_pages(const Setup& setup, PhaseReport& report) {
    FacadeHost host;
    if (!host.start(setup, report)) return;
    // Warm-up: the connection and the worker's first request, a page read as the others (the
    // device gives no other answer).
    Setup one = setup;
    one.pages = 1;
    PhaseReport warm;
    if (!facade_pages_once(host, one, warm)) {
        report.fail(std::string("warm-up: ") + warm.error);
        return;
    }
    time_rounds(report, [&] { return facade_pages_once(host, setup, report); });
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

/// One get_document_information exchange: its rows appended to `rows` as a caller keeps them;
/// `complete` set when the device said it was the last page (or gave none). False (with the
/// reason in `report`) when the exchange failed.
bool raw_read_page(BoxInformationProxy& proxy, const Setup& setup, const std::string& read_action,
                   int enumeration, std::vector<RawRow>& rows, bool& complete, PhaseReport& report) {
    _qvboxinfo__get_USCOREdocument_USCOREinformationRequest in;
    _qvboxinfo__get_USCOREdocument_USCOREinformationResponse out;
    in.enumeration = enumeration;
    const int status =
        proxy.get_USCOREdocument_USCOREinformation(setup.endpoint.c_str(), read_action.c_str(), &in, out);
    complete = text_is(out.result, "ALL_GET_COMPLETE");
    if (status != SOAP_OK || (!complete && !text_is(out.result, "SUCCESS"))) {
        report.fail("raw get_document_information failed (status " + std::to_string(status) + ")");
        proxy.destroy();
        return false;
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
    if (out.document_USCOREinformation.empty()) complete = true;
    proxy.destroy();
    return true;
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
    bool complete = false;
    for (int read = 0; report.ok && !complete && read < max_reads; ++read)
        raw_read_page(proxy, setup, read_action, enumeration, rows, complete, report);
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

/// A context set up as the library sets up its own: UTF-8 both ways, no SIGPIPE, and one
/// connection kept for every exchange of the phase, as the library keeps its own (a new
/// connection per exchange would charge the raw loop a connect and an accept per page).
struct soap* new_context() {
    struct soap* ctx = soap_new1(SOAP_C_UTFSTRING | SOAP_IO_KEEPALIVE);
    soap_set_omode(ctx, SOAP_C_UTFSTRING | SOAP_IO_KEEPALIVE);
    ctx->socket_flags = MSG_NOSIGNAL;
    return ctx;
}

void free_context(struct soap* ctx) {
    soap_destroy(ctx);
    soap_end(ctx);
    soap_free(ctx);
}

// The raw counterpart of facade_pages: `setup.pages` get_document_information exchanges a
// round on one kept connection, after one untimed, every row kept and checked.
bool raw_pages_once(BoxInformationProxy& proxy, const Setup& setup, int pages, PhaseReport& report) {
    const std::string read_action = action_of(setup, "get_document_information");
    std::vector<RawRow> rows;
    for (int page = 0; page < pages && report.ok; ++page) {
        const size_t before = rows.size();
        bool complete = false;
        if (raw_read_page(proxy, setup, read_action, setup.enumeration, rows, complete, report) &&
            rows.size() - before != static_cast<size_t>(kPage))
            report.fail("a raw page read gave " + std::to_string(rows.size() - before) + " rows");
    }
    for (size_t i = 0; report.ok && i < rows.size(); ++i)
        if (rows[i].name != doc_name(static_cast<int>(i % kPage) + 1))
            report.fail("raw page row " + std::to_string(i) + " holds another document");
    report.items = static_cast<long>(rows.size());
    return report.ok;
}

void raw_pages(const Setup& setup, PhaseReport& report) {
    struct soap* ctx = new_context();
    {
        BoxInformationProxy proxy(ctx);
        if (raw_pages_once(proxy, setup, 1, report)) {
            time_rounds(report, [&] { return raw_pages_once(proxy, setup, setup.pages, report); });
        }
    }
    free_context(ctx);
}

/// The last page of the page box's listing as the simulator at `setup.endpoint` answered it to
/// the raw proxy (the whole HTTP answer), and its enumeration; false with `error` set.
bool record_page_answer(const Setup& setup, std::string& answer, int& enumeration, std::string& error) {
    struct soap* ctx = new_context();
    PhaseReport report;
    {
        BoxInformationProxy proxy(ctx);
        _qvboxinfo__create_USCOREdocument_USCOREenumerationRequest in;
        _qvboxinfo__create_USCOREdocument_USCOREenumerationResponse out;
        in.identification_USCOREinformation.type = soap_new_std__string(ctx);
        if (in.identification_USCOREinformation.type) *in.identification_USCOREinformation.type = "USER";
        in.identification_USCOREinformation.number = kPageBox;
        in.identification_USCOREinformation.password = soap_new_std__string(ctx);
        in.range = kPage;
        const int status = proxy.create_USCOREdocument_USCOREenumeration(
            setup.endpoint.c_str(), action_of(setup, "create_document_enumeration").c_str(), &in, out);
        enumeration = out.enumeration ? *out.enumeration : 0;
        proxy.destroy();
        if (status != SOAP_OK || enumeration == 0) {
            error = "the page box's enumeration was not created (status " + std::to_string(status) + ")";
        } else {
            std::vector<RawRow> rows;
            bool complete = false;
            {
                corvane_bench::ExchangeRecorder recording(ctx);
                raw_read_page(proxy, setup, action_of(setup, "get_document_information"), enumeration,
                              rows, complete, report);
                answer = recording.received();
            }
            if (!report.ok) error = report.error;
            else if (!complete || rows.size() != static_cast<size_t>(kPage))
                error = "the page box's first page is not its last, of " + std::to_string(kPage) + " rows";
            else if (!corvane_bench::is_whole_answer(answer))
                error = "the recorded page is not a whole HTTP answer";
            _qvboxinfo__destroy_USCOREdocument_USCOREenumerationRequest end;
            _qvboxinfo__destroy_USCOREdocument_USCOREenumerationResponse ended;
            end.enumeration = enumeration;
            proxy.destroy_USCOREdocument_USCOREenumeration(
                setup.endpoint.c_str(), action_of(setup, "destroy_document_enumeration").c_str(), &end, ended);
            proxy.destroy();
        }
    }
    free_context(ctx);
    return error.empty();
}

void raw_listing(const Setup& setup, PhaseReport& report) {
    struct soap* ctx = new_context();
    {
        BoxInformationProxy proxy(ctx);
        time_rounds(report, [&] { return raw_list_once(proxy, setup, report); });
    }
    free_context(ctx);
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
        else if (key == "--pages") setup.pages = std::atoi(argv[i + 1]);
        else if (key == "--enumeration") setup.enumeration = std::atoi(argv[i + 1]);
    }
    PhaseReport report;
    // Only the devices this run started are peers: an endpoint off loopback is refused.
    if (setup.endpoint.compare(0, 17, "http://127.0.0.1:") != 0)
        report.fail("the endpoint must be on 127.0.0.1: " + setup.endpoint);
    else if (name == "facade") facade_listing(setup, report);
    else if (name == "raw") raw_listing(setup, report);
    else if ((name == "facade-pages" || name == "raw-pages") && (setup.pages < 1 || setup.pages > 100000))
        report.fail("--pages must be from 1 to 100000");
    else if (name == "facade-pages") facade_pages(setup, report);
    else if (name == "raw-pages") raw_pages(setup, report);
    else report.fail("unknown phase " + name);
    return corvane_bench::send_report(report) ? 0 : 3;
}

double median(const std::vector<double>& v) {
    const std::vector<double> s = sorted(v);
    return s.empty() ? 0 : s[s.size() / 2];
}
double mib(long kb) { return static_cast<double>(kb) / 1024.0; }

using corvane_bench::own_cpu_seconds;

/// The median, lowest and highest of `v` as "M (L to H)"; "-" when empty.
std::string spread_text(const std::vector<double>& v) {
    if (v.empty()) return "-";
    char text[96];
    std::snprintf(text, sizeof text, "%.2f (%.2f to %.2f)", median(v),
                  *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--phase") == 0) return run_phase_process(argc, argv);
    if (argc > 1) {
        std::printf("usage: corvane_doc_bench\nLists documents through the facade and with the "
                    "generated proxy alone, on a simulator on\n127.0.0.1, and reads the same pages "
                    "from a canned device (one recorded page, a process\nof its own); prints times, "
                    "peak memory, each device's CPU per request and ratios,\nand judges none of them.\n");
        return std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    corvane::sim::Simulator sim;
    corvane::sim::Simulator::Options options;
    options.http_port = 0;
    options.https_port = -1;
    options.seed = false;
    // The requests (not the answers) are kept until the phase's end, to count them.
    options.record_requests = true;
    std::string error;
    seed(sim.state());
    if (!sim.start(options, &error)) {
        std::fprintf(stderr, "corvane_doc_bench: cannot start the simulator: %s\n", error.c_str());
        return 1;
    }
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(sim.http_port()) +
                                 corvane::get_endpoint_path(corvane::SID_GET_DOCUMENT_INFORMATION);
    // The canned device answers every request with the last page of the page box's listing, as
    // the simulator gave it to the proxy's request.
    Setup recorded;
    recorded.endpoint = endpoint;
    recorded.vendor_base = options.vendor_namespace_base;
    std::string page_answer;
    int page_enumeration = 0;
    corvane_bench::TempDir temp;
    corvane_bench::DeviceProcess canned;
    if (!record_page_answer(recorded, page_answer, page_enumeration, error) ||
        !corvane_bench::start_canned_device(canned, CORVANE_CANNED_DEVICE, page_answer, temp, "page.http",
                                            false, kDeviceSeconds, error)) {
        std::fprintf(stderr, "corvane_doc_bench: the canned device: %s\n", error.c_str());
        sim.stop();
        return 1;
    }
    const std::string canned_endpoint = "http://127.0.0.1:" + canned.ready_field("http") +
                                        corvane::get_endpoint_path(corvane::SID_GET_DOCUMENT_INFORMATION);
    // This process only waits for each phase's report while its simulator serves: its CPU over
    // a phase is the device's.
    double device_seconds = 0;
    size_t device_requests = 0;  // what the simulator answered over the last phase
    const auto run = [&](const char* phase, int box) {
        sim.clear_requests();
        const double cpu_before = own_cpu_seconds();
        PhaseReport r = corvane_bench::run_phase(
            {"--phase", phase, "--endpoint", endpoint, "--vendor-base", options.vendor_namespace_base,
             "--box", std::to_string(box), "--rows", std::to_string(kBoxSizes[box - 1])},
            kPhaseLimitSeconds);
        if (!r.ok) std::fprintf(stderr, "corvane_doc_bench: %s listing of box %d: %s\n", phase, box, r.error);
        device_seconds = own_cpu_seconds() - cpu_before;
        device_requests = sim.requests().size();
        sim.clear_requests();
        return r;
    };
    // A page phase against the canned device, with what the device served over it.
    corvane_bench::DeviceWindow canned_served;
    const auto run_canned = [&](const char* phase) {
        const corvane_bench::DeviceTally before = canned.tally();
        PhaseReport r = corvane_bench::run_phase(
            {"--phase", phase, "--endpoint", canned_endpoint, "--vendor-base", options.vendor_namespace_base,
             "--pages", std::to_string(kCannedPages), "--enumeration", std::to_string(page_enumeration)},
            kPhaseLimitSeconds);
        canned_served = corvane_bench::window_of(before, canned.tally());
        if (r.ok && !canned_served.ok) r.fail("the canned device gave no tally");
        if (!r.ok) std::fprintf(stderr, "corvane_doc_bench: %s against the canned device: %s\n", phase, r.error);
        return r;
    };
    std::printf("corvane_doc_bench: simulator on 127.0.0.1:%d, %u CPUs seen; each phase is a fresh "
                "process making %d listings\n\n", sim.http_port(), std::thread::hardware_concurrency(),
                kRounds);

    // 1. Facade and raw take turns.
    std::vector<double> facade_s, raw_s, facade_kb, raw_kb, turn_ratio;
    std::vector<double> facade_connections, raw_connections, facade_device_ms, raw_device_ms;
    std::vector<double> facade_device_us, raw_device_us;  // the simulator's CPU a request
    // The page reads against the canned device, each turn's.
    struct {
        std::vector<double> facade_s, raw_s, facade_kb, raw_kb, ratio;
        std::vector<double> facade_device_us, raw_device_us, facade_connections, raw_connections;
    } on_canned;
    bool ok = true;
    for (int turn = 0; turn < kTurns && ok; ++turn) {
        const unsigned long before_facade = sim.connections_accepted();
        const PhaseReport f = run("facade", kCompareBox);
        facade_device_ms.push_back(1e3 * device_seconds / kRounds);
        if (device_requests > 0) facade_device_us.push_back(1e6 * device_seconds / static_cast<double>(device_requests));
        const unsigned long before_raw = sim.connections_accepted();
        const PhaseReport r = run("raw", kCompareBox);
        raw_device_ms.push_back(1e3 * device_seconds / kRounds);
        if (device_requests > 0) raw_device_us.push_back(1e6 * device_seconds / static_cast<double>(device_requests));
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
        if (!ok) break;
        // The same turn against the canned device.
        const PhaseReport cf = run_canned("facade-pages");
        const corvane_bench::DeviceWindow cf_served = canned_served;
        const PhaseReport cr = run_canned("raw-pages");
        ok = cf.ok && cr.ok;
        if (!ok) break;
        on_canned.facade_s.push_back(cf.seconds);
        on_canned.raw_s.push_back(cr.seconds);
        on_canned.facade_kb.push_back(static_cast<double>(cf.peak_growth_kb()));
        on_canned.raw_kb.push_back(static_cast<double>(cr.peak_growth_kb()));
        if (cr.seconds > 0) on_canned.ratio.push_back(cf.seconds / cr.seconds);
        on_canned.facade_device_us.push_back(cf_served.cpu_us_per_request());
        on_canned.raw_device_us.push_back(canned_served.cpu_us_per_request());
        on_canned.facade_connections.push_back(static_cast<double>(cf_served.connections));
        on_canned.raw_connections.push_back(static_cast<double>(canned_served.connections));
    }
    // 2. The facade at every size.
    std::vector<PhaseReport> sizes;
    for (int box = 1; box <= 4 && ok; ++box) {
        sizes.push_back(run("facade", box));
        ok = sizes.back().ok;
    }
    sim.stop();
    canned.stop();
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

    std::printf("   the simulator's CPU a request: facade %.1f us, raw %.1f us (each phase's own, their "
                "median)\n", median(facade_device_us), median(raw_device_us));
    const auto median_ms = [](const std::vector<double>& v) { return 1e3 * median(v); };
    const auto positive = [](std::vector<double> v) {
        v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
        return v;
    };
    std::printf("   the same %d page reads against the canned device (one recorded page of %d rows,\n"
                "   the last of its listing, given to every request; a process of its own), without\n"
                "   the create and destroy it cannot answer; the phases took turns with the above\n",
                kCannedPages, kPage);
    std::printf("   facade  %7.1f ms  peak RSS +%.2f MiB  device CPU %.1f us a request  (%.0f connections "
                "a phase)\n",
                median_ms(on_canned.facade_s), mib(static_cast<long>(median(on_canned.facade_kb))),
                median(positive(on_canned.facade_device_us)), median(on_canned.facade_connections));
    std::printf("   raw     %7.1f ms  peak RSS +%.2f MiB  device CPU %.1f us a request  (%.0f connections "
                "a phase)\n",
                median_ms(on_canned.raw_s), mib(static_cast<long>(median(on_canned.raw_kb))),
                median(positive(on_canned.raw_device_us)), median(on_canned.raw_connections));
    const double canned_raw_mem = median(on_canned.raw_kb);
    std::printf("   ratio facade/raw on the canned device: time %s, the median (lowest to highest) of the "
                "turns' own ratios; peak RSS growth %s\n",
                spread_text(on_canned.ratio).c_str(),
                canned_raw_mem > 0 ? std::to_string(median(on_canned.facade_kb) / canned_raw_mem).substr(0, 4).c_str()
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
