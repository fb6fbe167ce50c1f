// Every operation under every fault the simulator can script: each device result, HTTP 401,
// 307, 500 and 503, a dropped and a truncated answer, a SOAP fault, an answer without its
// response element. Each request ends in exactly one result, promptly; a failure is never
// reported as a success, and a device's refusal carries the device's code.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <functional>
#include <string>
#include <vector>

#include "records/wire_texts.h"
#include "support/sim_fixture.h"

using namespace corvane;
using corvane_test::SimClient;

namespace {

// Builds the cross product of a table of client calls and a list of scripted faults, and runs each
// pair once against a simulated device. Each table entry ties the name a fault is scripted under
// to a callable that issues the matching request and hands back what it ended with. The test walks
// the table in order, gives each operation its own client and simulator, and feeds it the faults
// one after another. A counter that runs across the whole test reaches the callables, so that
// calls which describe a box can vary its number.
struct Operation {
    const char* name;  // the operation the fault is scripted for
    std::function<corvane_test::Ended(MfpSoapClient&, int run)> call;
};

// The number is 200 plus the run: run 1 gives box "201", run 2 gives "202". The test never resets
// its counter, so no two calls describe the same number, even if the device had carried out an
// earlier request whose answer was then spoiled.
BoxInfo new_box(int run) {
    BoxInfo info(BoxPath(BOX_TYPE_USER, std::to_string(200 + run).c_str()));
    info.set_name("Soak");
    info.set_owner_id("soak");
    info.set_owner_type(OWNER_TYPE_LOCAL_USER);
    info.set_security_mode(SECURITY_MODE_SHARED);
    return info;
}

// Built on the first call and kept for the life of the process, so the returned reference stays
// valid. The callables capture nothing; the client and the run come in as arguments. A name must
// be the operation its call really sends, or the scripted fault would not meet the request and the
// test would see a healthy answer.
const std::vector<Operation>& operations() {
    static const std::vector<Operation> ops = {
        {"add_box",
         [](MfpSoapClient& c, int run) {
             return corvane_test::ended(c.call<&MfpSoapClient::service_box_create>(new_box(run)));
         }},
        {"update_box_information",
         [](MfpSoapClient& c, int run) {
             return corvane_test::ended(c.call<&MfpSoapClient::service_box_modify>(
                 BoxHandle(BOX_TYPE_USER, "2", ""), new_box(run)));
         }},
        {"get_detail_box_information",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(
                 c.call<&MfpSoapClient::service_box_get_info>(BoxHandle(BOX_TYPE_USER, "2", "")));
         }},
        {"update_pollingbox_information",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(
                 c.call<&MfpSoapClient::service_fax_send_box_modify>(true, false));
         }},
        {"get_pollingbox_information",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(
                 c.call<&MfpSoapClient::service_get_pollingbox_information>());
         }},
        {"create_box_enumeration",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(
                 c.call<&MfpSoapClient::service_create_box_enum>(BOX_TYPE_USER, 10));
         }},
        {"get_box_information",
         [](MfpSoapClient& c, int) {
             // The id is a literal, here and in the other enumeration calls, and not one taken
             // from a create call. Each entry therefore stands alone and does not depend on an
             // earlier one having succeeded.
             return corvane_test::ended(c.call<&MfpSoapClient::service_get_box_info_enum>(1));
         }},
        {"destroy_box_enumeration",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(c.call<&MfpSoapClient::service_destroy_box_enum>(1));
         }},
        {"get_user_box_maximum_quota_size",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(c.call<&MfpSoapClient::service_box_maximum_quota_size>(1));
         }},
        {"delete_box",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(c.call<&MfpSoapClient::service_box_remove>(
                 std::vector<BoxHandle>{BoxHandle(BOX_TYPE_USER, "404", "")}));
         }},
        {"create_document_enumeration",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(c.call<&MfpSoapClient::service_create_doc_enum>(
                 BoxHandle(BOX_TYPE_USER, "2", ""), 10));
         }},
        {"get_document_information",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(c.call<&MfpSoapClient::service_get_doc_info_enum>(1));
         }},
        {"destroy_document_enumeration",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(c.call<&MfpSoapClient::service_destroy_doc_enum>(1));
         }},
        {"create_pollingbox_document_enumeration",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(
                 c.call<&MfpSoapClient::service_create_pollingbox_doc_enum>(10));
         }},
        {"get_pollingbox_document_information",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(c.call<&MfpSoapClient::service_get_pollingbox_doc_info>(1));
         }},
        {"destroy_pollingbox_document_enumeration",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(
                 c.call<&MfpSoapClient::service_destroy_pollingbox_doc_enum>(1));
         }},
        {"update_document_information",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(c.call<&MfpSoapClient::service_doc_modify>(
                 BoxHandle(BOX_TYPE_USER, "2", ""), "a", "b"));
         }},
        {"update_pollingbox_document_information",
         [](MfpSoapClient& c, int) {
             // The same client method as in the entry before, but the box type selects another
             // operation on the wire: a user box goes out as update_document_information, the fax
             // polling box as this one. Both need an entry of their own.
             return corvane_test::ended(c.call<&MfpSoapClient::service_doc_modify>(
                 BoxHandle(BOX_TYPE_FAX_POLLING, "", ""), "a", "b"));
         }},
        {"move_document",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(c.call<&MfpSoapClient::service_doc_move>(
                 BoxHandle(BOX_TYPE_USER, "2", ""), BoxHandle(BOX_TYPE_USER, "10", ""), false, "a",
                 "a"));
         }},
        {"delete_document",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(c.call<&MfpSoapClient::service_doc_remove>(
                 BoxHandle(BOX_TYPE_USER, "2", ""), std::vector<std::string>{"a"}));
         }},
        {"delete_all_document",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(
                 c.call<&MfpSoapClient::service_doc_remove_all>(BoxHandle(BOX_TYPE_USER, "2", "")));
         }},
        {"delete_pollingbox_document",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(c.call<&MfpSoapClient::service_delete_pollingbox_document>(
                 std::vector<std::string>{"a"}));
         }},
        {"delete_all_pollingbox_document",
         [](MfpSoapClient& c, int) {
             return corvane_test::ended(
                 c.call<&MfpSoapClient::service_delete_all_pollingbox_document>());
         }},
    };
    return ops;
}

// The name serves only the failure messages. The test copies the fault before it changes it, so
// one list can serve every operation.
struct ScriptedFault {
    std::string name;
    sim::Fault fault;
    int device_code;  // the code a refusal must carry; -1: a failure of the exchange itself
};

std::vector<ScriptedFault> faults() {
    std::vector<ScriptedFault> all;
    // Every device result but those that mean "go on" to some operation.
    for (int code = 1; code < detail::RESULT_TEXT_COUNT; ++code) {
        if (code == PREPARING_NOW || code == ALL_GET_COMPLETE) continue;
        sim::Fault f;
        // The index is both the code and the place of its text, so the text the device sends and
        // the code the client must report come from the same number.
        f.device_result = detail::RESULT_TEXTS[code];
        all.push_back({f.device_result, f, code});
    }
    // These statuses do not share one result code in the client: 401 and 307 each have their own,
    // apart from that of 500 and 503. With -1 the test asks only that the result is no success.
    for (int status : {401, 307, 500, 503}) {
        sim::Fault f;
        f.http_status = status;
        all.push_back({"HTTP " + std::to_string(status), f, -1});
    }
    // The pointer to member picks which one switch of a fresh fault is turned on, so each of these
    // entries stages a single kind of failure.
    auto flag = [&all](const char* name, bool sim::Fault::*member) {
        sim::Fault f;
        f.*member = true;
        all.push_back({name, f, -1});
    };
    flag("drop", &sim::Fault::drop);
    flag("truncate", &sim::Fault::truncate);
    flag("soap fault", &sim::Fault::soap_fault);
    flag("no response element", &sim::Fault::no_response);
    return all;
}

}  // namespace

// Assertions on the request's id, its ending and the number of results are fatal and stop the
// whole test, as the later checks read the one result. The checks on that result are not fatal, so
// one run can report several failing pairs.
TEST(FaultSoak, EveryOperationUnderEveryFaultEndsInOneFailedResult) {
    const std::vector<ScriptedFault> scripted = faults();
    int run = 0;
    for (const Operation& op : operations()) {
        // A new device and client for each operation keep what one operation changed away from the
        // next. The faults of one operation do share them, so each call also shows that the client
        // still works after the failure before it.
        SimClient t;
        for (const ScriptedFault& f : scripted) {
            ++run;
            // A fault that the previous call did not use up must not meet this one.
            t.sim.clear_faults();
            sim::Fault fault = f.fault;
            // The fault is spent after one request. A request sent again would meet a healthy
            // device, so the demand for a failure below also covers such a repeat.
            fault.times = 1;
            t.sim.script_fault(op.name, fault);
            const corvane_test::Ended got = op.call(t.client, run);
            ASSERT_GT(got.request_id, 0) << op.name << " / " << f.name << ": " << got.refusal;
            ASSERT_EQ(got.ending, Ending::COMPLETED) << op.name << " / " << f.name;
            // Each request ends in exactly one result.
            ASSERT_EQ(got.results.size(), 1u) << op.name << " / " << f.name;
            const ResultInfo& o = *got.results.front();
            EXPECT_EQ(o.get_req_id(), got.request_id) << op.name << " / " << f.name;
            EXPECT_NE(o.get_result_code(), RESULT_SUCCESS) << op.name << " / " << f.name;
            // Only a device's refusal has a code above 0; the -1 entries skip this check.
            if (f.device_code > 0) {
                EXPECT_EQ(static_cast<int>(o.get_error_code()), f.device_code)
                    << op.name << " / " << f.name;
            }
        }
        t.sim.clear_faults();
    }
}
