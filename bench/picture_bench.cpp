// corvane_picture_bench: what pictures and stored-data files cost through the library, against
// a baseline measured in the same run on the same in-process simulator on 127.0.0.1.
//
//   1. A stored-data download of one 256 MiB file (DeviceState::job_file_size), inline base64
//      and as an MTOM attachment: the library's start_download (the file written into its
//      download directory) against `curl` posting the same start_downloading_data envelope
//      (taken from what the library sent, with the operation id of a job of its own) and
//      writing the answer to a file. Wall time and peak memory (resident set) against the file
//      size; the library's and curl's phases take turns, medians over the turns.
//   2. 1,024 thumbnails in one MTOM answer: the library's series (1,024 results, each picture
//      written to a file, as the library always does) against the generated proxy's own parse
//      of the same answer (BoxInformationProxy::get_document_thumbnail, SOAP_ENC_MTOM input),
//      and against that parse followed by writing the 1,024 files; and the same series and
//      parse for a box of 64, so that the cost of one thumbnail at 1,024 against one at 64
//      shows how an answer's cost grows with its pictures. The 1,024-thumbnail phases also run
//      against the canned device (canned_device.cpp, a process of its own), which gives every
//      request the answer the simulator gave the proxy: the same parse against a device that
//      costs almost nothing. Each device's CPU a request is shown.
//
// Each library and proxy phase runs in a fresh process (phase_process.h); curl is a child of
// its own. The figures are reported, never judged: the exit status is 0 unless an answer was
// wrong or a phase failed.
#include <corvane/corvane.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "device_process.h"
#include "phase_process.h"
#include "recorded_exchange.h"
#include "sim/pictures.h"
#include "sim/simulator.h"
#include "wire/generated.h"

namespace {

using corvane_bench::MemoryWindow;
using corvane_bench::PhaseReport;
using Clock = std::chrono::steady_clock;

// The stored-data file's size: 256 MiB unless --file-mib says otherwise (the phases get it too).
unsigned long long g_file_size = 256ull << 20;
constexpr int kDownloadBox = 1;
constexpr int kThumbBox = 2;
constexpr int kThumbs = 1024;
// A box of a few thumbnails beside it: the cost of one thumbnail at either count shows whether
// an answer costs in proportion to its pictures.
constexpr int kFewThumbBox = 3;
constexpr int kFewThumbs = 64;
constexpr int kTurns = 3;   // library and baseline phases of each part, taking turns
constexpr int kRounds = 3;  // thumbnail series per phase; its median is the phase's time
constexpr int kPhaseLimitSeconds = 300;
constexpr auto kWaitLimit = std::chrono::seconds(240);
const char* const kLargeDoc = "Large";

std::string thumb_name(int i) { return "Thumbnail " + std::to_string(i); }

corvane::sim::Document thumb_doc(int i) {
    corvane::sim::Document d;
    d.name = thumb_name(i);
    d.page_count = 1 + i % 9;
    d.form = i % 4;
    d.data_size = 4096;
    return d;
}

void seed(corvane::sim::DeviceState& state) {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.boxes.clear();
    state.documents.clear();
    for (int number : {kDownloadBox, kThumbBox, kFewThumbBox}) {
        corvane::sim::Box box;
        box.number = number;
        box.name = "Bench " + std::to_string(number);
        state.boxes.push_back(box);
    }
    corvane::sim::Document large;
    large.name = kLargeDoc;
    large.page_count = 1;
    state.add_document(0, kDownloadBox, large);
    for (int i = 1; i <= kThumbs; ++i) state.add_document(0, kThumbBox, thumb_doc(i));
    for (int i = 1; i <= kFewThumbs; ++i) state.add_document(0, kFewThumbBox, thumb_doc(i));
    state.job_file_size = g_file_size;
}

struct Setup {
    std::string endpoint;
    std::string vendor_base;
    std::string dir;  // where files go
    int thumbs = kThumbs;  // the thumbnail phases' box: kThumbs or kFewThumbs pictures
    bool canned = false;   // the device gives the thumbnail answer to every request
    int thumb_box() const { return thumbs == kFewThumbs ? kFewThumbBox : kThumbBox; }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double mib(double kb) { return kb / 1024.0; }

/// User and system time of this process, all threads, in seconds: while a phase runs, this
/// process only waits for it and its simulator serves, so its time is the device's.
double own_cpu_seconds() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void remove_tree(const std::string& dir) {
    nftw(dir.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); },
         16, FTW_DEPTH | FTW_PHYS);
}

// The large file holds generated content that any range can be made of: a few ranges are
// compared, enough to tell a wrong or shifted file.
bool large_file_is_right(const std::string& path, std::string& why) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || static_cast<unsigned long long>(st.st_size) != g_file_size) {
        why = "the downloaded file " + path + " is not " + std::to_string(g_file_size) + " bytes";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    const unsigned long long offsets[] = {0, g_file_size / 3, g_file_size / 2 + 17, g_file_size - 4096};
    std::vector<unsigned char> want(4096), got(4096);
    for (unsigned long long at : offsets) {
        corvane::sim::fill_large_job_file(0, at, want.data(), want.size());
        in.seekg(static_cast<std::streamoff>(at));
        in.read(reinterpret_cast<char*>(got.data()), static_cast<std::streamsize>(got.size()));
        if (!in || got != want) {
            why = "the downloaded file differs from the job's at offset " + std::to_string(at);
            return false;
        }
    }
    return true;
}

// --- the library ---------------------------------------------------------------------------

/// A started client whose results are counted per request.
class FacadeHost {
public:
    FacadeHost() : callback_([this](corvane::ResultInfo& r) { deliver(r); }) {
        client_.set_callback(callback_);
    }
    ~FacadeHost() { client_.stop_service(); }

    bool start(const Setup& setup, PhaseReport& report) {
        client_.set_vendor_namespace_base(setup.vendor_base.c_str());
        client_.set_download_dir(setup.dir.c_str());
        // A file of a GiB comes in an answer of 1.33 GiB in base64, past the default limit.
        client_.set_transfer_limit(2 * g_file_size + (64ull << 20));
        if (!client_.set_server(setup.endpoint.c_str(), false) || !client_.start_service(1)) {
            report.fail("cannot start the client on " + setup.endpoint);
            return false;
        }
        return true;
    }

    /// Issues one request and waits for `count` results; `on_result` runs on the worker while
    /// each lives. False (with the reason in `report`) for a refusal, a failed result or no
    /// answer in time.
    template <class Issue>
    bool call(Issue issue, size_t count, const std::function<void(corvane::ResultInfo&)>& on_result,
              PhaseReport& report) {
        std::unique_lock<std::mutex> lock(mutex_);
        received_ = 0;
        awaited_ = count;
        failure_.clear();
        on_result_ = on_result;
        id_ = issue(client_);
        if (id_ < 0) {
            report.fail("a call was refused");
            return false;
        }
        const bool arrived = cv_.wait_for(lock, kWaitLimit, [&] { return received_ >= count; });
        on_result_ = nullptr;
        id_ = -1;
        if (!arrived) report.fail("no answer within the time limit");
        else if (!failure_.empty()) report.fail(failure_);
        return report.ok;
    }

private:
    void deliver(corvane::ResultInfo& result) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (result.get_req_id() != id_) return;
        if (result.get_result_code() != corvane::RESULT_SUCCESS && failure_.empty())
            failure_ = "result code " + std::to_string(result.get_result_code()) + ": " +
                       result.get_error_msg();
        if (on_result_) on_result_(result);
        // The waiting host is woken once, when the whole batch has come (the 1,024 pictures
        // of a series), as a host that awaits a batch would be; waking it for every result
        // would make it compete with the worker for nothing.
        if (++received_ >= awaited_) cv_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    int id_ = -1;
    size_t received_ = 0;
    size_t awaited_ = 1;
    std::string failure_;
    std::function<void(corvane::ResultInfo&)> on_result_;
    corvane::FunctionCallback callback_;
    corvane::MfpSoapClient client_;
};

void library_download(const Setup& setup, PhaseReport& report) {
    FacadeHost host;
    if (!host.start(setup, report)) return;
    const corvane::BoxHandle box(corvane::BOX_TYPE_USER, std::to_string(kDownloadBox).c_str(), "");
    // The job is prepared outside the timed section, as curl's is.
    unsigned operation = 0;
    if (!host.call(
            [&](corvane::MfpSoapClient& c) {
                return c.service_prepare_download(box, corvane::IMAGE_TYPE_PDF, kLargeDoc,
                                                  corvane::BOX_TYPE_USER, corvane::FILE_SEPARATION_OFF,
                                                  corvane::COLOR_SELECTION_AUTO);
            },
            1,
            [&](corvane::ResultInfo& r) {
                if (auto* p = dynamic_cast<corvane::ResultInfo_DownloadPrepare*>(&r))
                    operation = p->get_operation_id();
            },
            report))
        return;
    std::string path;
    MemoryWindow memory;
    memory.open(report);
    const auto start = Clock::now();
    host.call([&](corvane::MfpSoapClient& c) { return c.service_start_download(operation); }, 1,
              [&](corvane::ResultInfo& r) {
                  if (auto* s = dynamic_cast<corvane::ImageResult*>(&r)) path = s->get_local_file_path();
              },
              report);
    report.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    memory.close(report);
    std::string why;
    if (report.ok && !large_file_is_right(path, why)) report.fail(why);
    if (!path.empty()) ::remove(path.c_str());
    report.items = 1;
}

void library_thumbs(const Setup& setup, PhaseReport& report) {
    FacadeHost host;
    if (!host.start(setup, report)) return;
    const corvane::BoxHandle box(corvane::BOX_TYPE_USER, std::to_string(setup.thumb_box()).c_str(), "");
    // One series, checked: its time.
    const auto series = [&]() {
        std::vector<std::string> names;
        names.reserve(static_cast<size_t>(setup.thumbs));
        unsigned long long bytes = 0;
        const auto start = Clock::now();
        host.call([&](corvane::MfpSoapClient& c) { return c.service_doc_get_thumbnail(box); }, setup.thumbs,
                  [&](corvane::ResultInfo& r) {
                      if (auto* t = dynamic_cast<corvane::ImageResult*>(&r)) {
                          names.push_back(t->get_doc_info().get_name());
                          bytes += t->get_image_size();
                          if (!*t->get_local_file_path()) report.fail("a thumbnail was not written");
                      }
                  },
                  report);
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        for (int i = 0; report.ok && i < setup.thumbs; ++i)
            if (static_cast<size_t>(i) >= names.size() || names[static_cast<size_t>(i)] != thumb_name(i + 1))
                report.fail("thumbnail " + std::to_string(i) + " names another document");
        report.items = static_cast<long>(bytes);
        return took;
    };
    // Warm-up: the connection and the worker's first request; against the canned device, which
    // gives no other answer, a series as the timed ones.
    if (setup.canned) series();
    else host.call([](corvane::MfpSoapClient& c) { return c.service_get_authentication_status(); }, 1,
                   nullptr, report);
    if (!report.ok) return;
    MemoryWindow memory;
    memory.open(report);
    std::vector<double> seconds;
    for (int round = 0; round < kRounds && report.ok; ++round) seconds.push_back(series());
    memory.close(report);
    report.seconds = median(seconds);
    report.rounds = static_cast<long>(seconds.size());
}

// --- the generated proxy alone -------------------------------------------------------------

bool write_file(const std::string& path, const unsigned char* data, int size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (int done = 0; ok && done < size;) {
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
        ok = n > 0;
        if (ok) done += static_cast<int>(n);
    }
    return ::close(fd) == 0 && ok;
}

// A first exchange on the proxy before the timed section, as the library's phase makes one:
// the connection is opened and the context's lazy set-up done. False (with the reason) when
// the device did not answer it.
bool raw_warm_up(BoxInformationProxy& proxy, const Setup& setup, PhaseReport& report) {
    struct soap* ctx = proxy.soap;
    const std::string action = corvane::ResultInfo::get_name_space(corvane::SID_GET_DETAIL_BOX_INFORMATION,
                                                                   setup.vendor_base.c_str()) +
                               "/get_detail_box_information";
    _qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationRequest in;
    _qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationResponse out;
    qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY id;
    id.soap_default(ctx);
    id.type = soap_new_std__string(ctx);
    if (id.type) *id.type = "USER";
    id.number = kThumbBox;
    id.password = soap_new_std__string(ctx);
    in.identification_USCOREinformation.push_back(id);
    const int status = proxy.get_USCOREdetail_USCOREbox_USCOREinformation(setup.endpoint.c_str(),
                                                                         action.c_str(), &in, out);
    if (status != SOAP_OK || out.detail_USCOREinformation.empty())
        report.fail("the raw warm-up exchange failed (status " + std::to_string(status) + ")");
    proxy.destroy();
    return report.ok;
}

/// A context set up as the library sets up its own for pictures: UTF-8 both ways, MTOM
/// answers read, no SIGPIPE, one connection kept for every exchange, as the library keeps its
/// own.
struct soap* new_thumb_context() {
    struct soap* ctx = soap_new1(SOAP_C_UTFSTRING | SOAP_IO_KEEPALIVE);
    soap_set_omode(ctx, SOAP_C_UTFSTRING | SOAP_IO_KEEPALIVE);
    soap_set_imode(ctx, SOAP_ENC_MTOM);
    ctx->socket_flags = MSG_NOSIGNAL;
    return ctx;
}

void free_context(struct soap* ctx) {
    soap_destroy(ctx);
    soap_end(ctx);
    soap_free(ctx);
}

/// One get_document_thumbnail exchange of the set-up's box, every entry checked (and written
/// to a file with `write_files`): the bytes of its pictures. A failure is named in `report`.
unsigned long long raw_thumb_exchange(BoxInformationProxy& proxy, const Setup& setup, bool write_files,
                                      PhaseReport& report) {
    const std::string action =
        corvane::ResultInfo::get_name_space(corvane::SID_GET_DOCUMENT_THUMBNAIL, setup.vendor_base.c_str()) +
        "/get_document_thumbnail";
    _qvboxinfo__get_USCOREdocument_USCOREthumbnailRequest in;
    _qvboxinfo__get_USCOREdocument_USCOREthumbnailResponse out;
    in.identification_USCOREinformation.type = soap_new_std__string(proxy.soap);
    if (in.identification_USCOREinformation.type) *in.identification_USCOREinformation.type = "USER";
    in.identification_USCOREinformation.number = setup.thumb_box();
    in.identification_USCOREinformation.password = soap_new_std__string(proxy.soap);
    const int status = proxy.get_USCOREdocument_USCOREthumbnail(setup.endpoint.c_str(),
                                                               action.c_str(), &in, out);
    if (status != SOAP_OK || !out.result || *out.result != "SUCCESS" ||
        out.thumbnail_USCOREdata.size() != static_cast<size_t>(setup.thumbs)) {
        report.fail("raw get_document_thumbnail failed (status " + std::to_string(status) +
                    ", " + std::to_string(out.thumbnail_USCOREdata.size()) + " entries)");
    }
    unsigned long long bytes = 0;
    for (size_t i = 0; report.ok && i < out.thumbnail_USCOREdata.size(); ++i) {
        const auto& e = out.thumbnail_USCOREdata[i];
        if (e.document_USCOREname != thumb_name(static_cast<int>(i) + 1) || !e.binary_USCOREdata ||
            !e.binary_USCOREdata->__ptr) {
            report.fail("raw thumbnail " + std::to_string(i) + " is wrong");
            break;
        }
        bytes += static_cast<unsigned long long>(e.binary_USCOREdata->__size);
        if (write_files &&
            !write_file(setup.dir + "/raw_" + std::to_string(i) + ".jpg",
                        e.binary_USCOREdata->__ptr, e.binary_USCOREdata->__size))
            report.fail("cannot write a thumbnail file");
    }
    proxy.destroy();
    return bytes;
}

void raw_thumbs(const Setup& setup, bool write_files, PhaseReport& report) {
    struct soap* ctx = new_thumb_context();
    {
        BoxInformationProxy proxy(ctx);
        // Against the canned device, which gives no other answer, the warm-up is a series.
        if (setup.canned) raw_thumb_exchange(proxy, setup, write_files, report);
        else raw_warm_up(proxy, setup, report);
        if (!report.ok) {
            free_context(ctx);
            return;
        }
        MemoryWindow memory;
        memory.open(report);
        std::vector<double> seconds;
        for (int round = 0; round < kRounds && report.ok; ++round) {
            const auto start = Clock::now();
            const unsigned long long bytes = raw_thumb_exchange(proxy, setup, write_files, report);
            seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            report.items = static_cast<long>(bytes);
        }
        memory.close(report);
        report.seconds = median(seconds);
        report.rounds = static_cast<long>(seconds.size());
    }
    free_context(ctx);
}

/// The answer of 1,024 thumbnails as the simulator at `setup.endpoint` gave it to the proxy's
/// request (the whole HTTP answer, MTOM); false with `error` set.
bool record_thumb_answer(const Setup& setup, std::string& answer, std::string& error) {
    struct soap* ctx = new_thumb_context();
    PhaseReport report;
    {
        BoxInformationProxy proxy(ctx);
        corvane_bench::ExchangeRecorder recording(ctx);
        raw_thumb_exchange(proxy, setup, false, report);
        answer = recording.received();
    }
    free_context(ctx);
    if (!report.ok) error = report.error;
    else if (!corvane_bench::is_whole_answer(answer)) error = "the recorded thumbnails are not a whole HTTP answer";
    return error.empty();
}

// --- curl ----------------------------------------------------------------------------------

struct CurlRun {
    bool ok = false;
    std::string error;
    double seconds = 0;
    long max_rss_kb = 0;
    long baseline_rss_kb = 0;  // the peak of curl's small prepare run: curl's size without the file
    std::string output;  // the answer's file
};

// Runs curl with `args`; the answer goes to `output`. Waits at most kPhaseLimitSeconds.
CurlRun run_curl(const std::vector<std::string>& args, const std::string& output) {
    CurlRun run;
    run.output = output;
    std::vector<std::string> all = {"curl", "--silent", "--show-error", "--noproxy", "*",
                                    "--output", output};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        run.error = "cannot fork";
        return run;
    }
    if (child == 0) {
        execvp("curl", argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    pid_t waited = 0;
    const auto deadline = start + std::chrono::seconds(kPhaseLimitSeconds);
    while ((waited = wait4(child, &status, WNOHANG, &usage)) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (waited == 0) {
        kill(child, SIGKILL);
        wait4(child, &status, 0, &usage);
        run.error = "curl did not finish in time";
        return run;
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.max_rss_kb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.ok) run.error = "curl exited with status " + std::to_string(WEXITSTATUS(status));
    return run;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool spill(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// The envelope of an operation as the library sent it, with its HTTP headers for curl.
struct Envelope {
    std::string path, body;
    std::vector<std::string> headers;  // "-H" values
};

bool envelope_of(const corvane::sim::Simulator& sim, const std::string& operation, Envelope& out) {
    for (const corvane::sim::RecordedRequest& r : sim.requests()) {
        if (r.operation.compare(0, operation.size(), operation) != 0) continue;
        out.path = r.path;
        out.body = r.body;
        out.headers.clear();
        for (const char* name : {"content-type", "soapaction"}) {
            auto h = r.headers.find(name);
            if (h != r.headers.end()) out.headers.push_back(std::string(name) + ": " + h->second);
        }
        out.headers.push_back("Expect:");  // no 100-continue pause
    }
    return !out.body.empty();
}

std::vector<std::string> post_args(const Envelope& e, const std::string& body_file,
                                   const std::string& base) {
    std::vector<std::string> args;
    for (const std::string& h : e.headers) args.insert(args.end(), {"-H", h});
    args.insert(args.end(), {"--data-binary", "@" + body_file, base + e.path});
    return args;
}

// curl prepares a job of its own (not timed), then posts the library's start envelope with
// that job's operation id (timed) and writes the answer to a file.
CurlRun curl_download(const Envelope& prepare, const Envelope& start, const std::string& base,
                      const std::string& dir) {
    CurlRun failed;
    const std::string prepare_body = dir + "/prepare.xml", prepare_answer = dir + "/prepare.answer";
    if (!spill(prepare_body, prepare.body)) {
        failed.error = "cannot write " + prepare_body;
        return failed;
    }
    const CurlRun prepared = run_curl(post_args(prepare, prepare_body, base), prepare_answer);
    if (!prepared.ok) return prepared;
    std::smatch m;
    const std::string answer = slurp(prepare_answer);
    if (!std::regex_search(answer, m, std::regex("operation_id>([0-9]+)<"))) {
        failed.error = "the prepare answer names no operation id";
        return failed;
    }
    const std::string id = m[1];
    std::smatch old_id;
    if (!std::regex_search(start.body, old_id, std::regex("operation_id>([0-9]+)<"))) {
        failed.error = "the library's start envelope names no operation id";
        return failed;
    }
    const std::string body = old_id.prefix().str() + "operation_id>" + id + "<" + old_id.suffix().str();
    const std::string start_body = dir + "/start.xml";
    if (!spill(start_body, body)) {
        failed.error = "cannot write " + start_body;
        return failed;
    }
    CurlRun run = run_curl(post_args(start, start_body, base), dir + "/start.answer");
    run.baseline_rss_kb = prepared.max_rss_kb;
    return run;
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
        else if (key == "--dir") setup.dir = argv[i + 1];
        else if (key == "--thumbs") setup.thumbs = std::atoi(argv[i + 1]);
        else if (key == "--canned") setup.canned = std::strcmp(argv[i + 1], "1") == 0;
        else if (key == "--file-mib") g_file_size = std::strtoull(argv[i + 1], nullptr, 10) << 20;
    }
    PhaseReport report;
    // Only the simulator this run started is a peer: an endpoint off loopback is refused.
    if (setup.endpoint.compare(0, 17, "http://127.0.0.1:") != 0)
        report.fail("the endpoint must be on 127.0.0.1: " + setup.endpoint);
    else if (name == "library-download") library_download(setup, report);
    else if (name == "library-thumbs") library_thumbs(setup, report);
    else if (name == "raw-thumbs") raw_thumbs(setup, false, report);
    else if (name == "raw-thumbs-files") raw_thumbs(setup, true, report);
    else report.fail("unknown phase " + name);
    return corvane_bench::send_report(report) ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--phase") == 0) return run_phase_process(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--file-mib") == 0) {
        const unsigned long long size = std::strtoull(argv[2], nullptr, 10);
        if (size < 1 || size > 4096) {
            std::fprintf(stderr, "corvane_picture_bench: --file-mib needs a number from 1 to 4096\n");
            return 2;
        }
        g_file_size = size << 20;
    } else if (argc > 1) {
        std::printf("usage: corvane_picture_bench [--file-mib N]\nA stored-data download of N MiB "
                    "(default 256) through the library against curl, and\n1,024 thumbnails through "
                    "the library against the generated proxy, on a simulator on\n127.0.0.1 (the thumbnails "
                    "also on a canned device, a process of its own); prints\ntimes, memory growth, "
                    "each device's CPU and ratios (each turn's own, their median),\nand judges "
                    "none of them.\n");
        return std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    char dir_template[] = "/tmp/corvane_picture_bench_XXXXXX";
    if (!mkdtemp(dir_template)) {
        std::fprintf(stderr, "corvane_picture_bench: cannot make a folder in /tmp\n");
        return 1;
    }
    const std::string dir = dir_template;
    corvane::sim::Simulator sim;
    corvane::sim::Simulator::Options options;
    options.http_port = 0;
    options.https_port = -1;
    options.seed = false;
    options.record_requests = true;  // the envelopes curl posts; the answers are not kept
    seed(sim.state());
    std::string error;
    if (!sim.start(options, &error)) {
        std::fprintf(stderr, "corvane_picture_bench: cannot start the simulator: %s\n", error.c_str());
        remove_tree(dir);
        return 1;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(sim.http_port());
    const std::string endpoint = base + corvane::get_endpoint_path(corvane::SID_GET_DOCUMENT_THUMBNAIL);
    double device_seconds = 0;  // the simulator's CPU over the last phase run
    const auto run = [&](const char* phase, int thumbs = kThumbs) {
        const double cpu_before = own_cpu_seconds();
        PhaseReport r = corvane_bench::run_phase({"--phase", phase, "--endpoint", endpoint, "--vendor-base",
                                                  options.vendor_namespace_base, "--dir", dir,
                                                  "--file-mib", std::to_string(g_file_size >> 20),
                                                  "--thumbs", std::to_string(thumbs)},
                                                 kPhaseLimitSeconds);
        if (!r.ok) std::fprintf(stderr, "corvane_picture_bench: %s: %s\n", phase, r.error);
        device_seconds = own_cpu_seconds() - cpu_before;
        return r;
    };
    const auto set_mode = [&](corvane::sim::BinaryMode mode) {
        std::lock_guard<std::mutex> lock(sim.state().mutex);
        sim.state().binary_mode = mode;
    };
    std::printf("corvane_picture_bench: simulator on 127.0.0.1:%d, %u CPUs seen; files in %s\n\n",
                sim.http_port(), std::thread::hardware_concurrency(), dir.c_str());

    bool ok = true;
    const double file_mib = static_cast<double>(g_file_size) / (1 << 20);
    std::printf("1. one stored-data file of %.0f MiB: start_downloading_data to a file on disk;\n"
                "   %d library phases and %d curl runs taking turns, medians\n",
                file_mib, kTurns, kTurns);
    const struct {
        corvane::sim::BinaryMode mode;
        const char* label;
    } modes[] = {{corvane::sim::BinaryMode::INLINE, "inline base64"},
                 {corvane::sim::BinaryMode::MTOM, "MTOM attachment"}};
    for (const auto& m : modes) {
        if (!ok) break;
        set_mode(m.mode);
        std::vector<double> lib_s, lib_kb, lib_max_kb, curl_s, curl_kb, curl_growth_kb;
        std::vector<double> time_ratio, growth_ratio;  // each turn's own
        std::vector<double> lib_device_s, curl_device_s;  // the simulator's CPU
        double answer_mib = 0;
        for (int turn = 0; turn < kTurns && ok; ++turn) {
            sim.clear_requests();
            const PhaseReport lib = run("library-download");
            ok = lib.ok;
            if (!ok) break;
            lib_s.push_back(lib.seconds);
            lib_kb.push_back(static_cast<double>(lib.peak_growth_kb()));
            lib_max_kb.push_back(static_cast<double>(lib.max_rss_kb));
            lib_device_s.push_back(device_seconds);
            Envelope prepare, start;
            if (!envelope_of(sim, "prepare_downloading_data", prepare) ||
                !envelope_of(sim, "start_downloading_data", start)) {
                std::fprintf(stderr, "corvane_picture_bench: the library's envelopes were not recorded\n");
                ok = false;
                break;
            }
            const double curl_cpu_before = own_cpu_seconds();
            const CurlRun curl = curl_download(prepare, start, base, dir);
            curl_device_s.push_back(own_cpu_seconds() - curl_cpu_before);
            if (!curl.ok) {
                std::fprintf(stderr, "corvane_picture_bench: curl: %s\n", curl.error.c_str());
                ok = false;
                break;
            }
            struct stat st {};
            if (stat(curl.output.c_str(), &st) != 0 ||
                static_cast<unsigned long long>(st.st_size) < g_file_size) {
                std::fprintf(stderr, "corvane_picture_bench: curl's answer is shorter than the file: %s\n",
                             [&] { const std::string a = slurp(curl.output); return a.substr(a.size() > 500 ? a.size() - 500 : 0); }().c_str());
                ok = false;
                break;
            }
            answer_mib = static_cast<double>(st.st_size) / (1 << 20);
            ::remove(curl.output.c_str());
            curl_s.push_back(curl.seconds);
            curl_kb.push_back(static_cast<double>(curl.max_rss_kb));
            // curl's growth over the transfer: its peak with the file beyond its peak without.
            const double curl_growth = static_cast<double>(std::max(0L, curl.max_rss_kb - curl.baseline_rss_kb));
            curl_growth_kb.push_back(curl_growth);
            time_ratio.push_back(lib.seconds / curl.seconds);
            // A ratio against a few pages of curl's would say nothing: below 1 MiB none is taken.
            if (curl_growth >= 1024) growth_ratio.push_back(static_cast<double>(lib.peak_growth_kb()) / curl_growth);
        }
        if (!ok) break;
        std::printf("   %s (the answer %.1f MiB on the wire)\n", m.label, answer_mib);
        std::printf("     library %7.2f s  %7.1f MiB/s  peak RSS +%.1f MiB (x%.2f the file), "
                    "process max RSS %.1f MiB\n",
                    median(lib_s), file_mib / median(lib_s), mib(median(lib_kb)),
                    mib(median(lib_kb)) / file_mib, mib(median(lib_max_kb)));
        std::printf("     curl    %7.2f s  %7.1f MiB/s  peak RSS +%.1f MiB over its run without the file "
                    "(x%.3f the file), max RSS %.1f MiB\n",
                    median(curl_s), answer_mib / median(curl_s), mib(median(curl_growth_kb)),
                    mib(median(curl_growth_kb)) / file_mib, mib(median(curl_kb)));
        std::printf("     the simulator's CPU: %.2f s for the library's phase, %.2f s for curl's two "
                    "calls\n", median(lib_device_s), median(curl_device_s));
        std::printf("     ratio library/curl (each turn's own, their median): time %.2f (%.2f to %.2f), "
                    "memory growth %s\n",
                    median(time_ratio), *std::min_element(time_ratio.begin(), time_ratio.end()),
                    *std::max_element(time_ratio.begin(), time_ratio.end()),
                    growth_ratio.empty() ? "n/a (curl grew by less than 1 MiB)"
                                         : std::to_string(median(growth_ratio)).substr(0, 6).c_str());
    }

    // The canned device for the thumbnail phases, in a process of its own: the answer of 1,024
    // thumbnails the simulator gave the proxy, given to every request.
    corvane_bench::TempDir canned_dir;
    corvane_bench::DeviceProcess canned;
    std::string canned_endpoint;
    if (ok) {
        set_mode(corvane::sim::BinaryMode::MTOM);
        Setup recorded;
        recorded.endpoint = endpoint;
        recorded.vendor_base = options.vendor_namespace_base;
        std::string answer;
        if (!record_thumb_answer(recorded, answer, error) ||
            !corvane_bench::start_canned_device(canned, CORVANE_CANNED_DEVICE, answer, canned_dir,
                                                "thumbnails.http", false, 1800, error)) {
            std::fprintf(stderr, "corvane_picture_bench: the canned device: %s\n", error.c_str());
            ok = false;
        }
        canned_endpoint = "http://127.0.0.1:" + canned.ready_field("http") +
                          corvane::get_endpoint_path(corvane::SID_GET_DOCUMENT_THUMBNAIL);
    }
    corvane_bench::DeviceWindow canned_served;  // over the last canned phase
    const auto run_canned = [&](const char* phase) {
        const corvane_bench::DeviceTally before = canned.tally();
        PhaseReport r = corvane_bench::run_phase({"--phase", phase, "--endpoint", canned_endpoint, "--vendor-base",
                                                  options.vendor_namespace_base, "--dir", dir, "--thumbs",
                                                  std::to_string(kThumbs), "--canned", "1"},
                                                 kPhaseLimitSeconds);
        canned_served = corvane_bench::window_of(before, canned.tally());
        if (r.ok && !canned_served.ok) r.fail("the canned device gave no tally");
        if (!r.ok) std::fprintf(stderr, "corvane_picture_bench: %s against the canned device: %s\n", phase, r.error);
        return r;
    };
    // The simulator's requests over the last phase, to give its CPU a request.
    size_t sim_requests = 0;
    const auto run_counted = [&](const char* phase, int thumbs = kThumbs) {
        sim.clear_requests();
        PhaseReport r = run(phase, thumbs);
        sim_requests = sim.requests().size();
        return r;
    };
    const auto per_request_ms = [&] { return sim_requests > 0 ? 1e3 * device_seconds / static_cast<double>(sim_requests) : -1; };

    if (ok) {
        std::vector<double> lib_s, lib_kb, raw_s, raw_kb, rawf_s, rawf_kb, ratio_raw, ratio_rawf;
        std::vector<double> lib_req_ms, raw_req_ms, rawf_req_ms;  // the simulator's CPU a request
        // Against the canned device: times, growth, each turn's ratios, its CPU a request (ms).
        std::vector<double> c_lib_s, c_raw_s, c_rawf_s, c_lib_kb, c_raw_kb, c_ratio_raw, c_ratio_rawf;
        std::vector<double> c_lib_ms, c_raw_ms, c_rawf_ms, c_lib_conns, c_raw_conns, c_rawf_conns;
        std::vector<double> lib_dev, raw_dev, rawf_dev;  // the simulator's CPU a series, ms
        // The cost of one thumbnail at kThumbs against one at kFewThumbs, each turn's own.
        std::vector<double> lib_growth, raw_growth, lib_few_s, raw_few_s;
        for (int turn = 0; turn < kTurns && ok; ++turn) {
            const PhaseReport lib_few = run("library-thumbs", kFewThumbs);
            const PhaseReport raw_few = run("raw-thumbs", kFewThumbs);
            ok = lib_few.ok && raw_few.ok;
            if (!ok) break;
            lib_few_s.push_back(lib_few.seconds);
            raw_few_s.push_back(raw_few.seconds);
            const PhaseReport lib = run_counted("library-thumbs");
            lib_dev.push_back(1e3 * device_seconds / kRounds);
            lib_req_ms.push_back(per_request_ms());
            const PhaseReport raw = run_counted("raw-thumbs");
            raw_dev.push_back(1e3 * device_seconds / kRounds);
            raw_req_ms.push_back(per_request_ms());
            const PhaseReport rawf = run_counted("raw-thumbs-files");
            rawf_dev.push_back(1e3 * device_seconds / kRounds);
            rawf_req_ms.push_back(per_request_ms());
            ok = lib.ok && raw.ok && rawf.ok;
            if (ok && lib.items != raw.items) {
                std::fprintf(stderr, "corvane_picture_bench: the library got %ld picture bytes, the "
                                     "proxy %ld\n", lib.items, raw.items);
                ok = false;
            }
            lib_s.push_back(lib.seconds);
            lib_kb.push_back(static_cast<double>(lib.peak_growth_kb()));
            raw_s.push_back(raw.seconds);
            raw_kb.push_back(static_cast<double>(raw.peak_growth_kb()));
            rawf_s.push_back(rawf.seconds);
            rawf_kb.push_back(static_cast<double>(rawf.peak_growth_kb()));
            if (ok) {
                ratio_raw.push_back(lib.seconds / raw.seconds);
                ratio_rawf.push_back(lib.seconds / rawf.seconds);
                const double scale = static_cast<double>(kFewThumbs) / kThumbs;
                lib_growth.push_back(lib.seconds / lib_few.seconds * scale);
                raw_growth.push_back(raw.seconds / raw_few.seconds * scale);
            }
            // The same three phases against the canned device, in the same turn.
            if (ok) {
                const PhaseReport clib = run_canned("library-thumbs");
                c_lib_ms.push_back(canned_served.cpu_us_per_request() / 1e3);
                c_lib_conns.push_back(static_cast<double>(canned_served.connections));
                const PhaseReport craw = run_canned("raw-thumbs");
                c_raw_ms.push_back(canned_served.cpu_us_per_request() / 1e3);
                c_raw_conns.push_back(static_cast<double>(canned_served.connections));
                const PhaseReport crawf = run_canned("raw-thumbs-files");
                c_rawf_ms.push_back(canned_served.cpu_us_per_request() / 1e3);
                c_rawf_conns.push_back(static_cast<double>(canned_served.connections));
                ok = clib.ok && craw.ok && crawf.ok;
                if (ok && clib.items != lib.items) {
                    std::fprintf(stderr, "corvane_picture_bench: the canned device's answer gave %ld picture "
                                         "bytes, the simulator's %ld\n", clib.items, lib.items);
                    ok = false;
                }
                if (ok) {
                    c_lib_s.push_back(clib.seconds);
                    c_raw_s.push_back(craw.seconds);
                    c_rawf_s.push_back(crawf.seconds);
                    c_lib_kb.push_back(static_cast<double>(clib.peak_growth_kb()));
                    c_raw_kb.push_back(static_cast<double>(craw.peak_growth_kb()));
                    c_ratio_raw.push_back(clib.seconds / craw.seconds);
                    c_ratio_rawf.push_back(clib.seconds / crawf.seconds);
                }
            }
            if (ok && turn == 0)
                std::printf("\n2. 1,024 thumbnails in one MTOM answer (%.1f KiB of pictures); %d phases of "
                            "each kind\n   taking turns, %d series per phase, medians\n",
                            static_cast<double>(lib.items) / 1024, kTurns, kRounds);
        }
        if (ok) {
            std::printf("   library series (1,024 results and files)  %7.1f ms  peak RSS +%.2f MiB\n",
                        1e3 * median(lib_s), mib(median(lib_kb)));
            std::printf("   proxy parse alone                          %7.1f ms  peak RSS +%.2f MiB\n",
                        1e3 * median(raw_s), mib(median(raw_kb)));
            std::printf("   proxy parse, then the 1,024 files          %7.1f ms  peak RSS +%.2f MiB\n",
                        1e3 * median(rawf_s), mib(median(rawf_kb)));
            std::printf("   the simulator's CPU a series: %.1f ms (library), %.1f ms (proxy), %.1f ms (proxy "
                        "and files)\n", median(lib_dev), median(raw_dev), median(rawf_dev));
            std::printf("   ratio library/proxy (each turn's own, their median): time %.2f (%.2f to %.2f); "
                        "%.2f against parse and files\n",
                        median(ratio_raw), *std::min_element(ratio_raw.begin(), ratio_raw.end()),
                        *std::max_element(ratio_raw.begin(), ratio_raw.end()), median(ratio_rawf));
            std::printf("   %d thumbnails: library %.1f ms, proxy parse %.1f ms; the cost of one thumbnail at "
                        "%d / at %d (each turn's own, their median): library %.2f (%.2f to %.2f), proxy "
                        "parse %.2f (%.2f to %.2f)\n",
                        kFewThumbs, 1e3 * median(lib_few_s), 1e3 * median(raw_few_s), kThumbs, kFewThumbs,
                        median(lib_growth), *std::min_element(lib_growth.begin(), lib_growth.end()),
                        *std::max_element(lib_growth.begin(), lib_growth.end()), median(raw_growth),
                        *std::min_element(raw_growth.begin(), raw_growth.end()),
                        *std::max_element(raw_growth.begin(), raw_growth.end()));
            std::printf("   the same 1,024 thumbnails against the canned device (the simulator's answer recorded,\n"
                        "   given to every request; a process of its own), the phases in the same turns, a\n"
                        "   warm-up series first (so the growth is what the timed series held beyond it)\n");
            std::printf("   library series (1,024 results and files)  %7.1f ms  peak RSS +%.2f MiB\n",
                        1e3 * median(c_lib_s), mib(median(c_lib_kb)));
            std::printf("   proxy parse alone                          %7.1f ms  peak RSS +%.2f MiB\n",
                        1e3 * median(c_raw_s), mib(median(c_raw_kb)));
            std::printf("   proxy parse, then the 1,024 files          %7.1f ms\n", 1e3 * median(c_rawf_s));
            std::printf("   ratio library/proxy on the canned device (each turn's own, their median): time %.2f "
                        "(%.2f to %.2f); %.2f (%.2f to %.2f) against parse and files\n",
                        median(c_ratio_raw), *std::min_element(c_ratio_raw.begin(), c_ratio_raw.end()),
                        *std::max_element(c_ratio_raw.begin(), c_ratio_raw.end()), median(c_ratio_rawf),
                        *std::min_element(c_ratio_rawf.begin(), c_ratio_rawf.end()),
                        *std::max_element(c_ratio_rawf.begin(), c_ratio_rawf.end()));
            std::printf("   each device's CPU a request (library / proxy / proxy and files): simulator %.1f / "
                        "%.1f / %.1f ms, canned device %.2f / %.2f / %.2f ms\n",
                        median(lib_req_ms), median(raw_req_ms), median(rawf_req_ms), median(c_lib_ms),
                        median(c_raw_ms), median(c_rawf_ms));
            std::printf("   connections the canned device accepted a phase (warm-up and %d series): library "
                        "%.0f, proxy %.0f, proxy and files %.0f\n",
                        kRounds, median(c_lib_conns), median(c_raw_conns), median(c_rawf_conns));
        }
    }
    canned.stop();
    sim.stop();
    remove_tree(dir);
    if (!ok) {
        std::fprintf(stderr, "corvane_picture_bench: FAILED (no figures are shown when a phase fails)\n");
        return 1;
    }
    return 0;
}
