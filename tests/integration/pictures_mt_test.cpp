// Two clients fetching pictures at once, each from a simulator of its own: the item store that
// carries a multi-picture answer to its series of results belongs to one client, so no client
// ever delivers a picture, a name or a file of the other's device.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <future>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "sim/pictures.h"
#include "support/sim_fixture.h"
#include "support/temp_dir.h"

using namespace corvane;
using corvane_test::read_file;
using corvane_test::TempDir;

namespace {

constexpr int kDocuments = 6;
constexpr int kSeries = 15;

// The thumbnails of a box and previews: both series of picture results.
using Asked = std::variant<std::future<Outcome<ResultInfo_Thumbnail>>,
                           std::future<Outcome<ResultInfo_DownloadStatus>>>;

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
        client.start_service(1);
    }
    ~Device() {
        client.stop_service();
        sim.stop();
    }

    // Checks every picture of one ended request: this device's, as the device sent it.
    template <class R>
    size_t check(std::future<Outcome<R>>& call) {
        if (call.wait_for(corvane_test::SimClient::kWait) != std::future_status::ready) {
            ADD_FAILURE() << prefix << ": a request did not end in time";
            return 0;
        }
        const Outcome<R> o = call.get();
        EXPECT_EQ(o.ending, Ending::COMPLETED) << prefix << ": " << ending_name(o.ending);
        for (const auto& r : o.results) {
            const std::string name = r->get_doc_info().get_name();
            const std::string image =
                r->get_image() ? std::string(r->get_image(), r->get_image_size()) : std::string();
            SCOPED_TRACE(prefix + " " + name);
            EXPECT_EQ(r->get_result_code(), RESULT_SUCCESS);
            if (name.compare(0, prefix.size(), prefix) != 0) {
                ADD_FAILURE() << "a picture of the other device";
                continue;
            }
            const bool preview = name.size() > 2 && name.compare(name.size() - 2, 2, "_1") == 0;
            const sim::Document& doc =
                docs[static_cast<size_t>(std::stoi(name.substr(prefix.size())))];
            EXPECT_EQ(image, preview ? sim::preview_of(doc, 1) : sim::thumbnail_of(doc));
            EXPECT_EQ(read_file(r->get_local_file_path()), image);
        }
        return o.results.size();
    }

    std::string prefix;
    sim::Simulator sim;
    std::vector<sim::Document> docs;
    TempDir dir;
    std::vector<Asked> asked;  // written by the one host thread that issues this device's calls
    MfpSoapClient client;
};

}  // namespace

TEST(PicturesMt, TwoClientsNeverDeliverEachOthersPictures) {
    Device left("left-"), right("right-");
    const BoxHandle box(BOX_TYPE_USER, "2", "");
    auto issue = [&](Device& d) {
        for (int i = 0; i < kSeries; ++i) {
            d.asked.emplace_back(
                d.client.call<&MfpSoapClient::service_doc_get_thumbnail>(box).future());
            d.asked.emplace_back(d.client
                                     .call<&MfpSoapClient::service_doc_get_preview>(
                                         box, (d.prefix + "1").c_str(), 1u)
                                     .future());
        }
    };
    std::thread a([&] { issue(left); });
    std::thread b([&] { issue(right); });
    a.join();
    b.join();
    const size_t expected = kSeries * (kDocuments + 1);
    for (Device* d : {&left, &right}) {
        size_t count = 0;
        for (Asked& one : d->asked) count += std::visit([&](auto& f) { return d->check(f); }, one);
        EXPECT_EQ(count, expected) << d->prefix;
    }
}
