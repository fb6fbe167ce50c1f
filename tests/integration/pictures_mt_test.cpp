// Two clients fetching pictures at once, each from a simulator of its own: the item store that
// carries a multi-picture answer to its series of results belongs to one client, so no client
// ever delivers a picture, a name or a file of the other's device.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/pictures.h"
#include "support/sim_fixture.h"
#include "support/temp_dir.h"

using namespace corvane;
using corvane_test::eventually;
using corvane_test::read_file;
using corvane_test::TempDir;

namespace {

constexpr int kDocuments = 6;
constexpr int kSeries = 15;

struct Seen {
    std::string name, image, path;
    int code = 0;
    int req_id = 0;
};

struct Device {
    explicit Device(const std::string& name_prefix) : prefix(name_prefix) {
        sim::Simulator::Options options;
        std::string error;
        if (!sim.start(options, &error)) ADD_FAILURE() << error;
        for (int i = 0; i < kDocuments; ++i) {
            sim::Document d;
            d.name = name_prefix + std::to_string(i);
            d.page_count = 1 + i % 3;
            docs.push_back(d);
            sim.state().add_document(0, 2, d);  // user box 2 of the samples, no password
        }
        client.set_server(("http://127.0.0.1:" + std::to_string(sim.http_port()) +
                           "/ws/qv-wsdl/setting/box_information").c_str(),
                          false);
        client.set_download_dir(dir.path().c_str());
        client.set_callback(callback);
        client.start_service(1);
    }
    ~Device() {
        client.stop_service();
        sim.stop();
    }

    void on_result(ResultInfo& r) {
        Seen s;
        s.code = r.get_result_code();
        s.req_id = r.get_req_id();
        if (auto* p = dynamic_cast<ImageResult*>(&r)) {
            s.name = p->get_doc_info().get_name();
            if (p->get_image()) s.image.assign(p->get_image(), p->get_image_size());
            s.path = p->get_local_file_path();
        }
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(std::move(s));
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.size();
    }

    std::string prefix;
    sim::Simulator sim;
    std::vector<sim::Document> docs;
    TempDir dir;
    std::mutex mutex;
    std::vector<Seen> seen;
    FunctionCallback callback{[this](ResultInfo& r) { on_result(r); }};
    MfpSoapClient client;
};

}  // namespace

TEST(PicturesMt, TwoClientsNeverDeliverEachOthersPictures) {
    Device left("left-"), right("right-");
    const BoxHandle box(BOX_TYPE_USER, "2", "");
    auto issue = [&](Device& d) {
        for (int i = 0; i < kSeries; ++i) {
            EXPECT_GT(d.client.service_doc_get_thumbnail(box), 0);
            EXPECT_GT(d.client.service_doc_get_preview(box, (d.prefix + "1").c_str(), 1), 0);
        }
    };
    std::thread a([&] { issue(left); });
    std::thread b([&] { issue(right); });
    a.join();
    b.join();
    const size_t expected = kSeries * (kDocuments + 1);
    for (Device* d : {&left, &right}) {
        ASSERT_TRUE(eventually([&] { return d->count() == expected; }))
            << d->prefix << ": " << d->count() << " of " << expected;
        std::lock_guard<std::mutex> lock(d->mutex);
        for (const Seen& s : d->seen) {
            SCOPED_TRACE(d->prefix + " " + s.name);
            EXPECT_EQ(s.code, RESULT_SUCCESS);
            ASSERT_EQ(s.name.compare(0, d->prefix.size(), d->prefix), 0);
            const bool preview = s.name.size() > 2 && s.name.compare(s.name.size() - 2, 2, "_1") == 0;
            const sim::Document& doc =
                d->docs[static_cast<size_t>(std::stoi(s.name.substr(d->prefix.size())))];
            EXPECT_EQ(s.image, preview ? sim::preview_of(doc, 1) : sim::thumbnail_of(doc));
            EXPECT_EQ(read_file(s.path), s.image);
        }
    }
}
