// A host that waits for each call: lists the user boxes of a device, then shows one of them.
#include <corvane/corvane.h>

#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;
using corvane::MfpSoapClient;

int main(int argc, char** argv) {
    // A device address or name, or a whole endpoint URL (the simulator prints one).
    const char* device = argc > 1 ? argv[1] : "192.0.2.10";
    MfpSoapClient client;
    if (!client.set_server(device, false) || !client.start_service()) return 2;

    // One call for the whole listing: the enumeration is opened, read and closed.
    corvane::Outcome<corvane::ResultInfo_BoxList> boxes =
        client.list_boxes(corvane::BOX_TYPE_USER, 30s);
    if (!boxes.ok()) {
        const corvane::ResultInfo* why = boxes.failure();
        std::fprintf(stderr, "cannot list the boxes: %s\n",
                     boxes.ending == corvane::Ending::REFUSED ? boxes.refusal.c_str()
                     : why ? why->get_error_msg()
                           : corvane::ending_name(boxes.ending));
        return 1;
    }
    for (const corvane::BoxListInfo& row : boxes.result()->get_list())
        std::printf("box %s: %s\n", row.get_no(), row.get_name());

    // Any service call in its waited form: the result comes typed and owned.
    auto detail = client.call<&MfpSoapClient::service_box_get_info>(
                            corvane::BoxHandle(corvane::BOX_TYPE_USER, "2", ""))
                      .wait(30s);
    if (detail.ok()) {
        const auto& box = dynamic_cast<const corvane::BoxInfo&>(detail.result()->get_base_box_info());
        std::printf("box 2 belongs to %s\n", box.get_owner_id());
    }
    return 0;
}
