// Who hands results to the host, and what a host may do from inside a callback: every kind of
// callback times every call back into the client. Then the waited calls: a result, a refusal,
// a series, a time-out, a stop while waiting, a blocking wait on the worker thread, futures,
// handlers, whole listings, and state that belongs to one request.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "sim/simulator.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

using namespace corvane;
using namespace std::chrono_literals;
using corvane_test::ActOnLine;
using corvane_test::LogCapture;
using corvane_test::TempDir;

namespace {

// The simulator takes the box type as a plain number, while the client names the same box with
// BOX_TYPE_USER; the two must keep meaning the same type.
constexpr int kWireUser = 0;
constexpr int kBox = 31;
const char kBoxPass[] = "Pw-delivery-box-2281";

// A call back into the client must come back at once; a call that waited for the worker it
// runs on would come back after the stop's 5 s at best. This bounds the wait for it.
constexpr auto kReturnBound = 3s;

// Builds what add_document needs. The tests look at names and page counts, so the size is one
// fixed figure for each document.
sim::Document document(const std::string& name, int pages) {
    sim::Document d;
    d.name = name;
    d.page_count = pages;
    d.data_size = 1000;
    return d;
}

// A simulator with a box of two documents of two pages, and a client for it.
class Device {
public:
    // Throws when the simulator does not start, so a test ends there instead of running against an
    // endpoint with no one behind it. The endpoint is built after the start because the port is
    // asked from the running simulator.
    Device() {
        std::string error;
        if (!sim.start(sim::Simulator::Options(), &error)) throw std::runtime_error(error);
        endpoint = "http://127.0.0.1:" + std::to_string(sim.http_port()) +
                   "/ws/qv-wsdl/setting/box_information";
        {
            // The lock covers the box list alone and ends with this block, before add_document is
            // called on the same state.
            std::lock_guard<std::mutex> lock(sim.state().mutex);
            sim::Box b;
            b.type = kWireUser;
            b.number = kBox;
            b.name = "Delivery";
            b.password = kBoxPass;
            sim.state().boxes.push_back(b);
        }
        sim.state().add_document(kWireUser, kBox, document("a", 2));
        // The order of the two calls matters: the series and listing tests below expect "a" first
        // and "b" second.
        sim.state().add_document(kWireUser, kBox, document("b", 2));
    }
    ~Device() { sim.stop(); }

    // The client comes back configured but not started, so that the caller can set a callback
    // before start_service(). The short check interval keeps the download cases from spending
    // their time between checks.
    std::unique_ptr<MfpSoapClient> client(const char* dir) const {
        auto c = std::make_unique<MfpSoapClient>();
        c->set_server(endpoint.c_str(), false);
        c->set_download_dir(dir);
        c->set_download_check_interval_msec(10);
        return c;
    }
    // Static, so that calls and handlers can name the box without a Device at hand. The simulator
    // holds the number as an int, the handle wants it as text, hence the conversion.
    static BoxHandle box() { return BoxHandle(BOX_TYPE_USER, std::to_string(kBox).c_str(), kBoxPass); }

    sim::Simulator sim;
    std::string endpoint;
};


// Destroys the client on another thread; false when that does not end in time (the thread
// is then left behind and the test fails).
bool destroyed_in_time(std::unique_ptr<MfpSoapClient> client) {
    // Shared between this function and the thread: after a time-out the function returns while the
    // thread may still be in the client's destructor, and the promise must be there when it gets
    // out.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> f = done->get_future();
    // Detached because joining a thread stuck in the destructor would hang the test run, which is
    // the very thing to be reported. The lambda is mutable so that it can reset the client it
    // owns.
    std::thread([c = std::move(client), done]() mutable {
        c.reset();
        done->set_value();
    }).detach();
    // This future comes from a promise and not from std::async, so its own destructor does not
    // block when the time has run out.
    return f.wait_for(20s) == std::future_status::ready;
}

// --- calls back into the client from inside a callback --------------------------------------

enum class Kind { SIMPLE, LISTING, THUMBNAILS, PREVIEW, DOWNLOAD, BOTH_KINDS_FIRST, CANCELLED_FIRST };
// What the callback does on the first result of the request under test. CANCEL_OWN names the
// request whose result is being handed over at that moment, CANCEL_QUEUED the one waiting behind
// it.
enum class Action { STOP, CANCEL_OWN, CANCEL_QUEUED, NEW_CALL, SET_SERVER };

const char* kind_name(Kind k) {
    switch (k) {
    case Kind::SIMPLE: return "Simple";
    case Kind::LISTING: return "Listing";
    case Kind::THUMBNAILS: return "Thumbnails";
    case Kind::PREVIEW: return "Preview";
    case Kind::DOWNLOAD: return "Download";
    case Kind::BOTH_KINDS_FIRST: return "BothKindsFirst";
    case Kind::CANCELLED_FIRST: return "CancelledBeforeRoute";
    }
    // Reached only by a value outside the enum. With no default label above, a compiler can warn
    // when a new kind has no name.
    return "";
}
const char* action_name(Action a) {
    switch (a) {
    case Action::STOP: return "Stop";
    case Action::CANCEL_OWN: return "CancelOwn";
    case Action::CANCEL_QUEUED: return "CancelQueued";
    case Action::NEW_CALL: return "NewCall";
    case Action::SET_SERVER: return "SetServer";
    }
    return "";
}

// How many results each kind gives when nothing interferes.
size_t whole_series(Kind k) {
    switch (k) {
    case Kind::THUMBNAILS:
    // Opening an enumeration for BOX_TYPE_RESERVED is one request that gives two results, so the
    // callback acts between them, just as between two thumbnails.
    case Kind::BOTH_KINDS_FIRST: return 2;
    case Kind::DOWNLOAD: return 2;  // a file per page of document "a"
    case Kind::CANCELLED_FIRST: return 3;  // the cancel, then both thumbnails
    default: return 1;
    }
}

// Plain values copied out of a result inside the callback, so the test thread can compare them
// later without touching the result object itself.
struct Delivered {
    int req_id;
    int code;
    bool picture;  // the callback got a picture result
};

// The worker thread enters through record(), which stores each result and once runs the chosen
// action; the test thread looks on through of() and until(). All they share lies behind mutex_,
// and cv_ is notified after each change the test waits for.
class Reentry : public ::testing::TestWithParam<std::tuple<Kind, Action>> {
protected:
    void record(ResultInfo& r) {
        // The action is copied out under the lock and run after it is released. If it ran with
        // mutex_ held and hung, until() could not take the mutex back, and its time limit would
        // not end the test.
        std::function<void()> act;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            got_.push_back({r.get_req_id(), static_cast<int>(r.get_result_code()),
                            dynamic_cast<ImageResult*>(&r) != nullptr});
            // acted_ limits the action to the first result of the target. With two thumbnails, the
            // first one triggers it and the second is just recorded.
            if (r.get_req_id() == target_ && !acted_) {
                acted_ = true;
                act = action_;
            }
        }
        // Notified before the action starts, so a wait on got_ sees this result even if the action
        // takes long.
        cv_.notify_all();
        if (act) {
            const auto started = std::chrono::steady_clock::now();
            act();
            std::lock_guard<std::mutex> lock(mutex_);
            action_took_ = std::chrono::steady_clock::now() - started;
            // Set under the same lock as action_took_, so whoever sees action_done_ true also sees
            // the measured time.
            action_done_ = true;
            cv_.notify_all();
        }
    }
    // Gives a copy, in the order of arrival, so the caller can go through it while the worker
    // keeps adding results.
    std::vector<Delivered> of(int id) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Delivered> mine;
        for (const Delivered& d : got_)
            if (d.req_id == id) mine.push_back(d);
        return mine;
    }
    // The predicate runs with mutex_ held. It may read the members directly but must not call
    // of(), which would lock the same non-recursive mutex again and deadlock.
    template <class Pred>
    bool until(Pred pred, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, limit, pred);
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Delivered> got_;
    // Stays -1 until the test has an id to aim at; results that come before then are recorded and
    // trigger nothing.
    int target_ = -1;
    bool acted_ = false;
    bool action_done_ = false;
    std::chrono::steady_clock::duration action_took_{};
    std::function<void()> action_;
};

// Each case parks the worker on a first request, queues the request under test and another behind
// it, arms the action, and lets the worker go. The action then runs inside the target's callback.
// Afterwards the test counts what was delivered and destroys the client under a time limit.
TEST_P(Reentry, ACallFromInsideACallbackReturnsAndTheClientGoesWithoutAHang) {
    const Kind kind = std::get<0>(GetParam());
    const Action action = std::get<1>(GetParam());
    LogCapture log;
    Device device;
    TempDir dir;
    std::unique_ptr<MfpSoapClient> client = device.client(dir.path().c_str());
    // Moving the unique_ptr later changes the owner and not the object, so this reference holds
    // until destroyed_in_time() is called and must not be used after that.
    MfpSoapClient& c = *client;
    FunctionCallback callback([this](ResultInfo& r) { record(r); });
    c.set_callback(callback);
    ASSERT_TRUE(c.start_service());

    // What the request under test needs first, waited for.
    unsigned handle = 0;
    if (kind == Kind::LISTING) {
        // A waited call, so its result goes to the waiter and does not show up in got_ among the
        // callback's results.
        auto opened = c.call<&MfpSoapClient::service_create_box_enum>(BOX_TYPE_USER, 0u).wait(20s);
        ASSERT_TRUE(opened.ok());
        handle = opened.result()->get_enumeration();
    } else if (kind == Kind::DOWNLOAD) {
        // One file per page is what makes the download a series: document "a" has two pages, which
        // gives the two results whole_series() expects.
        auto prepared = c.call<&MfpSoapClient::service_prepare_download>(
                             Device::box(), IMAGE_TYPE_PDF, "a", BOX_TYPE_USER,
                             FILE_SEPARATION_EACH_PAGE, COLOR_SELECTION_FULL_COLOR)
                            .wait(20s);
        ASSERT_TRUE(prepared.ok());
        handle = prepared.result()->get_operation_id();
    }

    // The request under test, and one queued behind it, both issued while the worker waits
    // for the device: the first request holds it until released.
    sim::Fault hold;
    // The 20 s are an upper bound, as release_delays() ends the hold sooner. One use is enough and
    // needed: the queued request below calls the same operation and must not be held as well.
    hold.delay = 20s;
    hold.times = 1;
    device.sim.script_fault("get_authentication_status", hold);
    const int holder = c.service_get_authentication_status();
    ASSERT_GT(holder, 0);

    std::unique_ptr<ActOnLine> cancel_at_route;
    std::unique_ptr<std::ostream> cancel_stream;
    int id = -1;
    switch (kind) {
    case Kind::SIMPLE: id = c.service_get_pollingbox_information(); break;
    case Kind::LISTING: id = c.service_get_box_info_enum(handle); break;
    case Kind::THUMBNAILS:
    case Kind::CANCELLED_FIRST: id = c.service_doc_get_thumbnail(Device::box()); break;
    case Kind::PREVIEW: id = c.service_doc_get_preview(Device::box(), "a", 1); break;
    case Kind::DOWNLOAD: id = c.service_start_download(handle); break;
    case Kind::BOTH_KINDS_FIRST: id = c.service_create_box_enum(BOX_TYPE_RESERVED, 0); break;
    }
    ASSERT_GT(id, 0);
    // Here the cancel comes from a log line and not from the callback, so the first result the
    // callback sees is the cancel notice, and the action runs inside that one.
    if (kind == Kind::CANCELLED_FIRST) {
        // The route's first line comes after the worker took the request and before it looks
        // at the cancel flag.
        cancel_at_route = std::make_unique<ActOnLine>("SoapThread::get_thumbnail()",
                                                      [&c, id] { c.cancel_request(id); });
        // The ostream writes through the ActOnLine buffer but does not own it, so both objects
        // have to be kept for as long as the client logs to the stream.
        cancel_stream = std::make_unique<std::ostream>(cancel_at_route.get());
        c.append_log_output(cancel_stream.get());
    }
    // The worker is still busy with the holder, so this request is certain to be waiting when the
    // target's callback runs, which CANCEL_QUEUED relies on.
    const int queued = c.service_get_authentication_status();
    ASSERT_GT(queued, 0);

    // Atomic because the action writes these on the worker thread and the test reads them on its
    // own.
    std::atomic<bool> answer{false};
    std::atomic<int> new_id{0};
    {
        // Target and action are set together while the holder still keeps the worker busy, so the
        // target's first result cannot slip past before the action is armed.
        std::lock_guard<std::mutex> lock(mutex_);
        target_ = id;
        action_ = [&] {
            switch (action) {
            case Action::STOP:
                // This call's outcome is not looked at, so for STOP the answer merely records that
                // it came back.
                c.stop_service();
                answer = true;
                break;
            // Must return true although the request is already delivering. The counts below still
            // expect the whole series with success codes, so a cancel from inside the request's
            // own callback does not cut it short.
            case Action::CANCEL_OWN: answer = c.cancel_request(id); break;
            case Action::CANCEL_QUEUED: answer = c.cancel_request(queued); break;
            case Action::NEW_CALL:
                new_id = c.service_get_pollingbox_information();
                answer = new_id > 0;
                break;
            // Sets the same endpoint again, so the requests still to come reach the same
            // simulator.
            case Action::SET_SERVER: answer = c.set_server(device.endpoint.c_str(), false); break;
            }
        };
    }
    // The holder must be at the device before it is let go.
    const auto held_until = std::chrono::steady_clock::now() + 20s;
    // A position of 0 makes this a match on the start of the recorded operation name.
    auto holder_arrived = [&] {
        for (const sim::RecordedRequest& r : device.sim.requests())
            if (r.operation.find("get_authentication_status") == 0) return true;
        return false;
    };
    while (!holder_arrived() && std::chrono::steady_clock::now() < held_until)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(holder_arrived());
    device.sim.release_delays();

    // Reaching the callback takes the holder's answer and the request's own exchange; the call
    // made from inside it is what must come back at once.
    ASSERT_TRUE(until([&] { return action_done_; }, 20s))
        << "the call back into the client did not return";
    // Read without the lock: the action runs once, and nothing writes this value after
    // action_done_ is set.
    EXPECT_LT(action_took_, kReturnBound) << "the call back into the client waited";
    EXPECT_TRUE(answer.load());

    if (action == Action::STOP) {
        // The worker ends once the callback has returned: the rest of the request is dropped,
        // the queued request stays queued, and the service is stopped.
        EXPECT_EQ(c.service_get_pollingbox_information(), -1);
        // The client was given a plain pointer to the stream, so it is taken out while both still
        // exist.
        if (cancel_stream) c.remove_log_output(cancel_stream.get());
        ASSERT_TRUE(destroyed_in_time(std::move(client))) << "the client did not go";
        // Counted after the client is gone, when no more results can come. Even for a kind with
        // two or three results just the first is there, as the stop came from inside its callback.
        EXPECT_EQ(of(id).size(), 1u);
        EXPECT_TRUE(of(queued).empty());
        return;
    }
    // The worker runs one request at a time: once a later one is answered, all is in.
    const int marker = c.service_get_pollingbox_information();
    ASSERT_GT(marker, 0);
    // Walks got_ directly, since the mutex is already held here.
    ASSERT_TRUE(until([&] {
        for (const Delivered& d : got_)
            if (d.req_id == marker) return true;
        return false;
    }, 20s));
    if (cancel_stream) c.remove_log_output(cancel_stream.get());
    const std::vector<Delivered> mine = of(id);
    // For CANCELLED_FIRST this is 1 + 2 = 3: the notice sent for the cancel, followed by both
    // thumbnails, which still arrive with success.
    ASSERT_EQ(mine.size(), whole_series(kind));
    for (size_t i = 0; i < mine.size(); ++i) {
        const bool cancel_notice = kind == Kind::CANCELLED_FIRST && i == 0;
        EXPECT_EQ(mine[i].code, cancel_notice ? RESULT_CANCEL : RESULT_SUCCESS) << i;
        // The callback's cancel notice is the plain result, not a picture without its bytes.
        if (cancel_notice) {
            EXPECT_FALSE(mine[i].picture);
        }
    }
    // A request cancelled while it waits in the queue gives the callback nothing at all, not even
    // a cancel notice.
    EXPECT_EQ(of(queued).size(), action == Action::CANCEL_QUEUED ? 0u : 1u);
    if (action == Action::NEW_CALL) {
        // The new call was issued before the marker, so once the marker is answered this result
        // has to be in.
        ASSERT_EQ(of(new_id).size(), 1u);
        EXPECT_EQ(of(new_id)[0].code, RESULT_SUCCESS);
    }
    ASSERT_TRUE(destroyed_in_time(std::move(client))) << "the client did not go";
}

// Seven kinds times five actions make 35 tests.
INSTANTIATE_TEST_SUITE_P(
    EveryCallbackTimesEveryCall, Reentry,
    ::testing::Combine(::testing::Values(Kind::SIMPLE, Kind::LISTING, Kind::THUMBNAILS,
                                         Kind::PREVIEW, Kind::DOWNLOAD, Kind::BOTH_KINDS_FIRST,
                                         Kind::CANCELLED_FIRST),
                       ::testing::Values(Action::STOP, Action::CANCEL_OWN, Action::CANCEL_QUEUED,
                                         Action::NEW_CALL, Action::SET_SERVER)),
    [](const ::testing::TestParamInfo<Reentry::ParamType>& p) {
        // Joins both names without a separator, for example "ThumbnailsCancelOwn", because test
        // names must be unique and googletest asks for letters and digits.
        return std::string(kind_name(std::get<0>(p.param))) +
               action_name(std::get<1>(p.param));
    });

}  // namespace

// --- waited calls ----------------------------------------------------------------------------

namespace {

// A started client whose callback counts what reaches it: a waited call's results never do.
class Waited : public ::testing::Test {
protected:
    Waited() : callback_([this](ResultInfo&) { ++callback_calls; }) {
        client = device.client(dir.path().c_str());
        client->set_callback(callback_);
        // EXPECT and not ASSERT, since ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(client->start_service());
    }
    ~Waited() override { client.reset(); }
    // Operations the simulator received, by name.
    int received(const std::string& operation) const {
        // Counts from the start of the simulator and matches the beginning of the name, so a test
        // that needs a fresh count has to take the difference itself.
        int n = 0;
        for (const sim::RecordedRequest& r : device.sim.requests())
            if (r.operation.find(operation) == 0) ++n;
        return n;
    }
    // Holds just the next request of this name, for 20 s or until release_delays(). Later ones
    // pass, which lets a test repeat the operation afterwards.
    void hold(const char* operation) {
        sim::Fault f;
        f.delay = 20s;
        f.times = 1;
        device.sim.script_fault(operation, f);
    }
    // Polls until the request is at the device, which shows that the worker is busy with it and
    // that whatever is issued next stays queued. One earlier request of the same name would
    // already satisfy it.
    bool arrived(const char* operation) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (received(operation) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        return received(operation) > 0;
    }

    LogCapture log;
    Device device;
    TempDir dir;
    std::atomic<int> callback_calls{0};
    FunctionCallback callback_;
    // Declared last, so it would also be destroyed first: the callback, the directory and the
    // device must outlast the worker that uses them.
    std::unique_ptr<MfpSoapClient> client;
};

}  // namespace

TEST_F(Waited, AResultComesOwnedAndTypedAndNeverToTheCallback) {
    auto got = client->call<&MfpSoapClient::service_box_get_info>(Device::box()).wait(20s);
    ASSERT_TRUE(got.ok()) << ending_name(got.ending);
    EXPECT_GT(got.request_id, 0);
    ASSERT_EQ(got.results.size(), 1u);
    const ResultInfo_BoxInfo* info = got.result();
    // The box comes back as a reference to a base class; the cast proves that the full record is
    // behind it before the name is read.
    const auto* record = dynamic_cast<const BoxInfo*>(&info->get_base_box_info());
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->get_name(), "Delivery");
    EXPECT_EQ(info->get_req_id(), got.request_id);
    EXPECT_EQ(callback_calls.load(), 0);
}

TEST_F(Waited, ARefusalGivesTheReasonTheLibraryLogged) {
    // A null reason means the exact wording is not checked, just that there is one and that it was
    // logged.
    struct Case {
        const char* what;
        std::function<Outcome<ResultInfo_BoxInfo>(MfpSoapClient&)> call;
        const char* reason;
    };
    // The order counts: the second case stops the service and nothing starts it again, so the
    // third runs on a stopped client. Its call is refused either way, and its reason is left open.
    const Case cases[] = {
        {"a box number that is no number",
         [](MfpSoapClient& c) {
             return c.call<&MfpSoapClient::service_box_get_info>(BoxHandle(BOX_TYPE_USER, "x1", ""))
                 .wait(5s);
         },
         nullptr},
        {"a stopped service",
         [](MfpSoapClient& c) {
             c.stop_service();
             return c.call<&MfpSoapClient::service_box_get_info>(Device::box()).wait(5s);
         },
         "Service not started."},
        {"a refused call's future, ready at once",
         [](MfpSoapClient& c) {
             auto f = c.call<&MfpSoapClient::service_box_get_info>(BoxHandle(BOX_TYPE_USER, "x1", ""))
                          .future();
             EXPECT_EQ(f.wait_for(0s), std::future_status::ready);
             return f.get();
         },
         nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Cleared for each case, so that the single log line counted below belongs to this
        // refusal.
        log.clear();
        const Outcome<ResultInfo_BoxInfo> got = k.call(*client);
        EXPECT_EQ(got.ending, Ending::REFUSED);
        EXPECT_EQ(got.request_id, -1);
        EXPECT_TRUE(got.results.empty());
        ASSERT_FALSE(got.refusal.empty());
        if (k.reason) {
            EXPECT_EQ(got.refusal, k.reason);
        }
        EXPECT_EQ(log.count_message(got.refusal), 1) << got.refusal;  // the text of its ERR line
    }
}

TEST_F(Waited, ASeriesComesWholeAndEachResultIsSeenAsItArrives) {
    // Needs no lock, because the test reads it after wait() has returned with the completed
    // series.
    std::vector<std::string> seen;  // on the worker thread, one at a time
    auto got = client->call<&MfpSoapClient::service_doc_get_thumbnail>(Device::box())
                   .each([&](const ResultInfo_Thumbnail& t) {
                       seen.push_back(t.get_doc_info().get_name());
                   })
                   .wait(20s);
    ASSERT_TRUE(got.ok()) << ending_name(got.ending);
    ASSERT_EQ(got.results.size(), 2u);
    EXPECT_STREQ(got.results[0]->get_doc_info().get_name(), "a");
    EXPECT_STREQ(got.results[1]->get_doc_info().get_name(), "b");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(callback_calls.load(), 0);
}

TEST_F(Waited, ATimeOutCancelsWhatItWaitedFor) {
    hold("get_pollingbox_information");
    // In flight when the time runs out, and one queued behind it.
    auto in_flight = client->call<&MfpSoapClient::service_get_pollingbox_information>().future();
    ASSERT_TRUE(arrived("get_pollingbox_information"));
    // The worker is held by the first request, so this one cannot be answered and its 50 ms are
    // bound to run out.
    auto queued = client->call<&MfpSoapClient::service_get_authentication_status>().wait(50ms);
    EXPECT_EQ(queued.ending, Ending::TIMED_OUT);
    EXPECT_TRUE(queued.results.empty());
    EXPECT_TRUE(log.contains("RequestQueue::cancel() - OK"));
    device.sim.release_delays();
    ASSERT_EQ(in_flight.wait_for(20s), std::future_status::ready);
    // The time-out cancelled its own request alone; the one in flight still ends with its normal
    // result.
    EXPECT_TRUE(in_flight.get().ok());
    // The cancelled request never went out, and the client goes on.
    auto next = client->call<&MfpSoapClient::service_get_pollingbox_information>().wait(20s);
    EXPECT_TRUE(next.ok());
    // Checked after a later request was answered: the worker has passed the place where the
    // cancelled one would have run, so a zero here is final.
    EXPECT_EQ(received("get_authentication_status"), 0);
}

TEST_F(Waited, AStopEndsEveryWaitWithStopped) {
    hold("get_pollingbox_information");
    // Written by the waiting thread and read here after join(), which orders the two.
    Outcome<ResultInfo_BoxInfo> blocked;
    std::thread waiting([&] {
        blocked = client->call<&MfpSoapClient::service_get_pollingbox_information>().wait(60s);
    });
    ASSERT_TRUE(arrived("get_pollingbox_information"));
    auto queued = client->call<&MfpSoapClient::service_get_authentication_status>().future();
    client->stop_service();  // gives up on the held exchange after its 5 s
    waiting.join();
    EXPECT_EQ(blocked.ending, Ending::STOPPED);
    ASSERT_EQ(queued.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(queued.get().ending, Ending::STOPPED);
    // A later start does not run the request whose wait has ended.
    ASSERT_TRUE(client->start_service());
    // The hold was used up by the first request, so this one is answered. It also shows the worker
    // getting past anything left in the queue, which gives the zero below its meaning.
    EXPECT_TRUE(client->call<&MfpSoapClient::service_get_pollingbox_information>().wait(20s).ok());
    EXPECT_EQ(received("get_authentication_status"), 0);
}

TEST_F(Waited, OnTheWorkerThreadABlockingWaitRefusesAndAHandlerOrFutureIsFine) {
    // Both outcomes of the inner calls travel in one promise. It is set last in the handler, so
    // worker_thread is already written when the test gets the value.
    std::promise<std::pair<Outcome<ResultInfo_BoxInfo>, Submitted>> inside;
    std::promise<Outcome<ResultInfo_GetAuthenticationStatus>> handled;
    std::thread::id handler_thread, worker_thread;
    const Submitted first = client->call<&MfpSoapClient::service_get_pollingbox_information>().then(
        [&](Outcome<ResultInfo_BoxInfo>) {
            worker_thread = std::this_thread::get_id();
            // The worker would be waiting for a request that only it can run, so the call has to
            // be refused at once instead of using up its 60 s.
            auto blocked = client->call<&MfpSoapClient::service_box_get_info>(Device::box()).wait(60s);
            // This handler can run only after the outer one has returned, as both need the worker.
            // That is why its result leaves through a promise of its own.
            Submitted s = client->call<&MfpSoapClient::service_get_authentication_status>().then(
                [&](Outcome<ResultInfo_GetAuthenticationStatus> o) {
                    handler_thread = std::this_thread::get_id();
                    handled.set_value(std::move(o));
                });
            inside.set_value({std::move(blocked), s});
        });
    ASSERT_GT(first.request_id, 0);
    auto f = inside.get_future();
    ASSERT_EQ(f.wait_for(20s), std::future_status::ready);
    auto [blocked, submitted] = f.get();
    EXPECT_EQ(blocked.ending, Ending::REFUSED);
    EXPECT_NE(blocked.refusal.find("worker thread"), std::string::npos) << blocked.refusal;
    EXPECT_GT(submitted.request_id, 0);
    auto h = handled.get_future();
    ASSERT_EQ(h.wait_for(20s), std::future_status::ready);
    const auto status = h.get();
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(status.request_id, submitted.request_id);
    // The handler of a call made from inside a handler runs on the same worker, not on the thread
    // that issued the first call.
    EXPECT_EQ(handler_thread, worker_thread);
    EXPECT_NE(handler_thread, std::this_thread::get_id());
    EXPECT_EQ(callback_calls.load(), 0);
}

TEST_F(Waited, AHandlerOfARequestCancelledWhileQueuedLearnsIt) {
    hold("get_pollingbox_information");
    auto held = client->call<&MfpSoapClient::service_get_pollingbox_information>().future();
    ASSERT_TRUE(arrived("get_pollingbox_information"));
    std::promise<Ending> ended;
    const Submitted s = client->call<&MfpSoapClient::service_get_authentication_status>().then(
        [&](Outcome<ResultInfo_GetAuthenticationStatus> o) { ended.set_value(o.ending); });
    // The pending call is kept in a variable because its id is needed for the cancel after its
    // future has been taken.
    auto pending = client->call<&MfpSoapClient::service_get_authentication_status>();
    auto fut = pending.future();
    // Both requests are still queued behind the held one, so neither has a result yet and both
    // cancels must succeed.
    EXPECT_TRUE(client->cancel_request(s.request_id));
    EXPECT_TRUE(client->cancel_request(pending.request_id()));
    // A future learns it at once; a handler when the worker reaches the request.
    ASSERT_EQ(fut.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(fut.get().ending, Ending::CANCELLED);
    // The handler runs on the worker thread, which is stuck in the held exchange until this
    // release; the future above was ready without it.
    device.sim.release_delays();
    auto e = ended.get_future();
    ASSERT_EQ(e.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(e.get(), Ending::CANCELLED);
    EXPECT_EQ(received("get_authentication_status"), 0);
}

TEST_F(Waited, WholeListingsGiveEveryRowAndCloseWhatTheyOpened) {
    auto boxes = client->list_boxes(BOX_TYPE_RESERVED, 20s, 2);
    ASSERT_TRUE(boxes.ok()) << ending_name(boxes.ending);
    std::vector<std::string> names;
    for (const BoxListInfo& row : boxes.result()->get_list()) names.push_back(row.get_name());
    EXPECT_EQ(names.size(), 5u);  // four user boxes, then the fax box
    EXPECT_EQ(names.back(), "Fax inbox");
    EXPECT_NE(std::find(names.begin(), names.end(), "Delivery"), names.end());
    // The reserved type is read through two enumerations, one for the user boxes and one for the
    // fax box, and each one opened has to be closed again.
    EXPECT_EQ(received("create_box_enumeration"), 2);
    EXPECT_EQ(received("destroy_box_enumeration"), 2);

    auto docs = client->list_documents(Device::box(), 20s, 1);
    ASSERT_TRUE(docs.ok());
    ASSERT_EQ(docs.result()->get_list().size(), 2u);
    EXPECT_STREQ(docs.result()->get_list()[1]->get_name(), "b");

    auto users = client->list_users(20s);
    ASSERT_TRUE(users.ok());
    // Device adds no users, so these three are the simulator's own.
    EXPECT_EQ(users.result()->get_list().size(), 3u);
    EXPECT_EQ(callback_calls.load(), 0);
}

TEST_F(Waited, AListingWhoseReadFailsStillClosesItsEnumeration) {
    sim::Fault refused;
    refused.device_result = "ACCESS_ERROR";
    device.sim.script_fault("get_document_information", refused);
    auto docs = client->list_documents(Device::box(), 20s);
    // The ending says how the wait ended, not whether the device agreed: the call completes with a
    // result, and ok() is false because that result carries the error.
    EXPECT_EQ(docs.ending, Ending::COMPLETED);
    ASSERT_NE(docs.result(), nullptr);
    EXPECT_FALSE(docs.ok());
    EXPECT_STREQ(docs.result()->get_error_msg(), "ACCESS_ERROR");
    // The enumeration was opened before the read failed, so it must be closed although no rows
    // came back.
    EXPECT_EQ(received("destroy_document_enumeration"), 1);
}

TEST_F(Waited, EachRequestStartsWithAFaultRecordOfItsOwn) {
    sim::Fault refused;
    refused.device_result = "INVALID_PASSWORD_ERROR";
    // One use: the first read is refused and the second, which is otherwise the same call, is
    // answered.
    refused.times = 1;
    device.sim.script_fault("get_detail_box_information", refused);
    auto first = client->call<&MfpSoapClient::service_box_get_info>(Device::box()).wait(20s);
    auto second = client->call<&MfpSoapClient::service_box_get_info>(Device::box()).wait(20s);
    ASSERT_NE(first.failure(), nullptr);
    EXPECT_STREQ(first.failure()->get_error_msg(), "INVALID_PASSWORD_ERROR");
    ASSERT_TRUE(second.ok());
    // Empty texts show that nothing of the first request's error was carried over into the second
    // result.
    EXPECT_STREQ(second.result()->get_error_msg(), "");
    EXPECT_STREQ(second.result()->get_fault_code(), "");
}

// Without an engine every request yields code 8 in a result of the base class: a waited call
// still gives one result of its own call's class.
TEST(WaitedWithoutEngine, EveryCallGivesResultsOfItsOwnClass) {
    // No Device here: with the toolkit set to "none" each request ends with code 8, so no
    // simulator has to listen at the address, and the handles of 1 need not have been opened.
    LogCapture log;
    MfpSoapClient c;
    c.set_server("127.0.0.1", false);
    c.set_soap_toolkit("none");
    ASSERT_TRUE(c.start_service());
    const BoxHandle box(BOX_TYPE_USER, "1", "");
    const std::vector<std::string> names{"a"};
    // A generic lambda, because each call gives an Outcome of another type. A failed ASSERT leaves
    // just the lambda, so the calls after it are still checked.
    auto expect_code_8 = [](const auto& got) {
        ASSERT_EQ(got.ending, Ending::COMPLETED);
        ASSERT_EQ(got.results.size(), 1u);
        EXPECT_EQ(got.result()->get_result_code(), RESULT_NO_ENGINE);
    };
    expect_code_8(c.call<&MfpSoapClient::service_box_get_info>(box).wait(20s));
    expect_code_8(c.call<&MfpSoapClient::service_get_box_info_enum>(1u).wait(20s));
    expect_code_8(c.call<&MfpSoapClient::service_destroy_box_enum>(1u).wait(20s));
    expect_code_8(c.call<&MfpSoapClient::service_box_maximum_quota_size>(1u).wait(20s));
    expect_code_8(c.call<&MfpSoapClient::service_box_remove>(std::vector<BoxHandle>{box}).wait(20s));
    expect_code_8(c.call<&MfpSoapClient::service_get_authentication_status>().wait(20s));
    expect_code_8(c.call<&MfpSoapClient::service_get_user_info_list>(1u).wait(20s));
    expect_code_8(c.call<&MfpSoapClient::service_delete_all_box>(BOX_TYPE_USER).wait(20s));
    expect_code_8(c.call<&MfpSoapClient::service_get_doc_info_enum>(1u).wait(20s));
    expect_code_8(c.call<&MfpSoapClient::service_doc_modify>(box, "a", "b").wait(20s));
    expect_code_8(c.call<&MfpSoapClient::service_doc_remove>(box, names).wait(20s));
    expect_code_8(c.call<&MfpSoapClient::service_doc_get_preview>(box, "a", 1u).wait(20s));
    expect_code_8(c.call<&MfpSoapClient::service_doc_get_thumbnail>(box).wait(20s));
    expect_code_8(c.call<&MfpSoapClient::service_start_download>(1u).wait(20s));
    expect_code_8(c.call<&MfpSoapClient::service_prepare_download>(
                       box, IMAGE_TYPE_PDF, "f", BOX_TYPE_USER, FILE_SEPARATION_OFF,
                       COLOR_SELECTION_FULL_COLOR)
                      .wait(20s));
    expect_code_8(c.call<&MfpSoapClient::service_login_system>("u", "p",
                                                               AUTHENTICATION_TYPE_UNSPECIFIED)
                      .wait(20s));
}
