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
using corvane_test::LogCapture;
using corvane_test::TempDir;

namespace {

constexpr int kWireUser = 0;
constexpr int kBox = 31;
const char kBoxPass[] = "Pw-delivery-box-2281";

// A call back into the client must come back at once; a call that waited for the worker it
// runs on would come back after the stop's 5 s at best. This bounds the wait for it.
constexpr auto kReturnBound = 3s;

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
    Device() {
        std::string error;
        if (!sim.start(sim::Simulator::Options(), &error)) throw std::runtime_error(error);
        endpoint = "http://127.0.0.1:" + std::to_string(sim.http_port()) +
                   "/ws/qv-wsdl/setting/box_information";
        {
            std::lock_guard<std::mutex> lock(sim.state().mutex);
            sim::Box b;
            b.type = kWireUser;
            b.number = kBox;
            b.name = "Delivery";
            b.password = kBoxPass;
            sim.state().boxes.push_back(b);
        }
        sim.state().add_document(kWireUser, kBox, document("a", 2));
        sim.state().add_document(kWireUser, kBox, document("b", 2));
    }
    ~Device() { sim.stop(); }

    std::unique_ptr<MfpSoapClient> client(const char* dir) const {
        auto c = std::make_unique<MfpSoapClient>();
        c->set_server(endpoint.c_str(), false);
        c->set_download_dir(dir);
        c->set_download_check_interval_msec(10);
        return c;
    }
    static BoxHandle box() { return BoxHandle(BOX_TYPE_USER, std::to_string(kBox).c_str(), kBoxPass); }

    sim::Simulator sim;
    std::string endpoint;
};

// A log output that runs `action` on the thread that writes the first line holding `text`.
class ActOnLine : public std::streambuf {
public:
    ActOnLine(std::string text, std::function<void()> action)
        : text_(std::move(text)), action_(std::move(action)) {}

protected:
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return c;
        line_.push_back(static_cast<char>(c));
        if (c == '\n') {
            if (!done_ && line_.find(text_) != std::string::npos) {
                done_ = true;
                action_();
            }
            line_.clear();
        }
        return c;
    }

private:
    std::string text_;
    std::function<void()> action_;
    std::string line_;
    bool done_ = false;
};

// Destroys the client on another thread; false when that does not end in time (the thread
// is then left behind and the test fails).
bool destroyed_in_time(std::unique_ptr<MfpSoapClient> client) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> f = done->get_future();
    std::thread([c = std::move(client), done]() mutable {
        c.reset();
        done->set_value();
    }).detach();
    return f.wait_for(20s) == std::future_status::ready;
}

// --- calls back into the client from inside a callback --------------------------------------

enum class Kind { SIMPLE, LISTING, THUMBNAILS, PREVIEW, DOWNLOAD, BOTH_KINDS_FIRST, CANCELLED_FIRST };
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
    case Kind::BOTH_KINDS_FIRST: return 2;
    case Kind::DOWNLOAD: return 2;  // a file per page of document "a"
    case Kind::CANCELLED_FIRST: return 3;  // the cancel, then both thumbnails
    default: return 1;
    }
}

struct Delivered {
    int req_id;
    int code;
};

class Reentry : public ::testing::TestWithParam<std::tuple<Kind, Action>> {
protected:
    void record(ResultInfo& r) {
        std::function<void()> act;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            got_.push_back({r.get_req_id(), static_cast<int>(r.get_result_code())});
            if (r.get_req_id() == target_ && !acted_) {
                acted_ = true;
                act = action_;
            }
        }
        cv_.notify_all();
        if (act) {
            act();
            std::lock_guard<std::mutex> lock(mutex_);
            action_done_ = true;
            cv_.notify_all();
        }
    }
    std::vector<Delivered> of(int id) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Delivered> mine;
        for (const Delivered& d : got_)
            if (d.req_id == id) mine.push_back(d);
        return mine;
    }
    template <class Pred>
    bool until(Pred pred, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, limit, pred);
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Delivered> got_;
    int target_ = -1;
    bool acted_ = false;
    bool action_done_ = false;
    std::function<void()> action_;
};

TEST_P(Reentry, ACallFromInsideACallbackReturnsAndTheClientGoesWithoutAHang) {
    const Kind kind = std::get<0>(GetParam());
    const Action action = std::get<1>(GetParam());
    LogCapture log;
    Device device;
    TempDir dir;
    std::unique_ptr<MfpSoapClient> client = device.client(dir.path().c_str());
    MfpSoapClient& c = *client;
    FunctionCallback callback([this](ResultInfo& r) { record(r); });
    c.set_callback(callback);
    ASSERT_TRUE(c.start_service());

    // What the request under test needs first, waited for.
    unsigned handle = 0;
    if (kind == Kind::LISTING) {
        auto opened = c.call<&MfpSoapClient::service_create_box_enum>(BOX_TYPE_USER, 0u).wait(20s);
        ASSERT_TRUE(opened.ok());
        handle = opened.result()->get_enumeration();
    } else if (kind == Kind::DOWNLOAD) {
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
    if (kind == Kind::CANCELLED_FIRST) {
        // The route's first line comes after the worker took the request and before it looks
        // at the cancel flag.
        cancel_at_route = std::make_unique<ActOnLine>("SoapThread::get_thumbnail()",
                                                      [&c, id] { c.cancel_request(id); });
        cancel_stream = std::make_unique<std::ostream>(cancel_at_route.get());
        c.append_log_output(cancel_stream.get());
    }
    const int queued = c.service_get_authentication_status();
    ASSERT_GT(queued, 0);

    std::atomic<bool> answer{false};
    std::atomic<int> new_id{0};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        target_ = id;
        action_ = [&] {
            switch (action) {
            case Action::STOP:
                c.stop_service();
                answer = true;
                break;
            case Action::CANCEL_OWN: answer = c.cancel_request(id); break;
            case Action::CANCEL_QUEUED: answer = c.cancel_request(queued); break;
            case Action::NEW_CALL:
                new_id = c.service_get_pollingbox_information();
                answer = new_id > 0;
                break;
            case Action::SET_SERVER: answer = c.set_server(device.endpoint.c_str(), false); break;
            }
        };
    }
    // The holder must be at the device before it is let go.
    const auto held_until = std::chrono::steady_clock::now() + 20s;
    auto holder_arrived = [&] {
        for (const sim::RecordedRequest& r : device.sim.requests())
            if (r.operation.find("get_authentication_status") == 0) return true;
        return false;
    };
    while (!holder_arrived() && std::chrono::steady_clock::now() < held_until)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(holder_arrived());
    device.sim.release_delays();

    ASSERT_TRUE(until([&] { return action_done_; }, kReturnBound))
        << "the call back into the client did not return";
    EXPECT_TRUE(answer.load());

    if (action == Action::STOP) {
        // The worker ends once the callback has returned: the rest of the request is dropped,
        // the queued request stays queued, and the service is stopped.
        EXPECT_EQ(c.service_get_pollingbox_information(), -1);
        if (cancel_stream) c.remove_log_output(cancel_stream.get());
        ASSERT_TRUE(destroyed_in_time(std::move(client))) << "the client did not go";
        EXPECT_EQ(of(id).size(), 1u);
        EXPECT_TRUE(of(queued).empty());
        return;
    }
    // The worker runs one request at a time: once a later one is answered, all is in.
    const int marker = c.service_get_pollingbox_information();
    ASSERT_GT(marker, 0);
    ASSERT_TRUE(until([&] {
        for (const Delivered& d : got_)
            if (d.req_id == marker) return true;
        return false;
    }, 20s));
    if (cancel_stream) c.remove_log_output(cancel_stream.get());
    const std::vector<Delivered> mine = of(id);
    ASSERT_EQ(mine.size(), whole_series(kind));
    for (size_t i = 0; i < mine.size(); ++i) {
        const bool cancel_notice = kind == Kind::CANCELLED_FIRST && i == 0;
        EXPECT_EQ(mine[i].code, cancel_notice ? RESULT_CANCEL : RESULT_SUCCESS) << i;
    }
    EXPECT_EQ(of(queued).size(), action == Action::CANCEL_QUEUED ? 0u : 1u);
    if (action == Action::NEW_CALL) {
        ASSERT_EQ(of(new_id).size(), 1u);
        EXPECT_EQ(of(new_id)[0].code, RESULT_SUCCESS);
    }
    ASSERT_TRUE(destroyed_in_time(std::move(client))) << "the client did not go";
}

INSTANTIATE_TEST_SUITE_P(
    EveryCallbackTimesEveryCall, Reentry,
    ::testing::Combine(::testing::Values(Kind::SIMPLE, Kind::LISTING, Kind::THUMBNAILS,
                                         Kind::PREVIEW, Kind::DOWNLOAD, Kind::BOTH_KINDS_FIRST,
                                         Kind::CANCELLED_FIRST),
                       ::testing::Values(Action::STOP, Action::CANCEL_OWN, Action::CANCEL_QUEUED,
                                         Action::NEW_CALL, Action::SET_SERVER)),
    [](const ::testing::TestParamInfo<Reentry::ParamType>& p) {
        return std::string(kind_name(std::get<0>(p.param))) +
               action_name(std::get<1>(p.param));
    });

}  // namespace
