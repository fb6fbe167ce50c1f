// Requests: the service table, endpoints, parameter trees, ids and the queue.
#include <gtest/gtest.h>

#include <corvane/request.h>

#include <climits>

#include "support/log_capture.h"

using namespace corvane;

struct EndpointCase {
    SERVICE_ID id;
    const char* server;
    bool ssl;
    const char* method;
    const char* uri;
};
class Endpoint : public ::testing::TestWithParam<EndpointCase> {};
TEST_P(Endpoint, IsBuiltFromTheTable) {
    const EndpointCase& c = GetParam();
    RequestInfo r(c.id, 1, c.server, c.ssl);
    EXPECT_EQ(r.get_soap_method(), c.method);
    EXPECT_STREQ(r.get_soap_uri(), c.uri);
}
INSTANTIATE_TEST_SUITE_P(
    Table, Endpoint,
    ::testing::Values(
        EndpointCase{SID_ADD_BOX, "10.0.0.5", false, "add_boxRequest",
                     "http://10.0.0.5:9090/ws/qv-wsdl/setting/box_information"},
        EndpointCase{SID_START_DOWNLOADING_DATA, "10.0.0.5", true, "start_downloading_dataRequest",
                     "https://10.0.0.5:9091/ws/qv-wsdl/job/stored_data_operation"},
        EndpointCase{SID_LOGIN_SYSTEM, "printer.lan", true, "login_systemRequest",
                     "https://printer.lan:9091/ws/qv-wsdl/security/authentication_authorization"},
        EndpointCase{SID_GET_USER_INFORMATION_LIST, "10.0.0.5", false,
                     "get_user_information_listRequest",
                     "http://10.0.0.5:9090/ws/qv-wsdl/setting/user_list"},
        EndpointCase{SID_ADD_GROUP_ADDRESS, "10.0.0.5", false, "service_add_group_addressRequest",
                     "http://10.0.0.5:9090/ws/qv-wsdl/setting/address_book"},
        EndpointCase{SID_ADD_BOX_MAXTEST, "10.0.0.5", false, "add_boxRequest",
                     "http://10.0.0.5:9090/ws/qv-wsdl/setting/box_information"},
        // Legacy ids have a method but no endpoint; 9 and 20 have neither.
        EndpointCase{SID_GET_BOX_LIST, "10.0.0.5", false, "getBoxList", ""},
        EndpointCase{SID_RESERVED_9, "10.0.0.5", false, "", ""},
        EndpointCase{SID_RESERVED_20, "10.0.0.5", false, "", ""},
        EndpointCase{static_cast<SERVICE_ID>(51), "10.0.0.5", false, "", ""},
        EndpointCase{static_cast<SERVICE_ID>(0), "10.0.0.5", false, "", ""},
        // A text that begins with "http" is the endpoint, whatever the service.
        EndpointCase{SID_GET_BOX_LIST, "http://127.0.0.1:1/x", true, "getBoxList",
                     "http://127.0.0.1:1/x"},
        EndpointCase{SID_DELETE_BOX, "https://dev/ws", false, "delete_boxRequest",
                     "https://dev/ws"},
        EndpointCase{SID_DELETE_BOX, "HTTP://dev", false, "delete_boxRequest",
                     "http://HTTP://dev:9090/ws/qv-wsdl/setting/box_information"},
        // A bare IPv6 literal gets the brackets a URL needs.
        EndpointCase{SID_ADD_BOX, "fe80::1", false, "add_boxRequest",
                     "http://[fe80::1]:9090/ws/qv-wsdl/setting/box_information"},
        EndpointCase{SID_ADD_BOX, "[::1]", true, "add_boxRequest",
                     "https://[::1]:9091/ws/qv-wsdl/setting/box_information"}));

TEST(SoapParamTest, NumbersBecomeDecimalTextsAndNullsEmpty) {
    EXPECT_EQ(SoapParam("n", 4294967295u, VT_UI4).value, "4294967295");
    EXPECT_EQ(SoapParam("n", -1, VT_BSTR).value, "-1");
    SoapParam empty;
    EXPECT_EQ(empty.name, "");
    EXPECT_EQ(empty.value, "");
    EXPECT_EQ(empty.type, VT_EMPTY);
}

TEST(SoapParamTest, TreeIsOrderedDeepAndRefusesUnnamedNodes) {
    SoapParam root("identification_information");
    EXPECT_FALSE(root.add_child(SoapParam()));
    EXPECT_FALSE(root.add_child(nullptr, "v", VT_BSTR));
    EXPECT_FALSE(root.has_children());
    SoapParam inner("common");
    inner.add_child("number", 12u, VT_UI4);
    ASSERT_TRUE(root.add_child("type", "USER", VT_BSTR));
    ASSERT_TRUE(root.add_child(inner));
    ASSERT_TRUE(root.add_child("password", -3, VT_BSTR));
    SoapParam copy = root;
    root.get_child(1).get_child(0).value = "changed";
    ASSERT_EQ(copy.get_array().size(), 3u);
    EXPECT_EQ(copy.get_child(0).name, "type");
    EXPECT_EQ(copy.get_child(1).get_child(0).value, "12");
    EXPECT_EQ(copy.get_child(2).value, "-3");
}

TEST(RequestInfoTest, ParametersByPositionAndNameAndDeepCopy) {
    RequestInfo r(SID_ADD_BOX, 5, "10.0.0.5", false);
    EXPECT_FALSE(r.add_param(SoapParam()));
    EXPECT_FALSE(r.add_param(nullptr, 1, VT_UI4));
    ASSERT_TRUE(r.add_param("a", "1", VT_BSTR));
    ASSERT_TRUE(r.add_param("b", 2u, VT_UI4));
    ASSERT_TRUE(r.add_param("a", "second", VT_BSTR));
    EXPECT_EQ(r.get_param_count(), 3);
    EXPECT_EQ(r.get_param(1).value, "2");
    ASSERT_NE(r.get_param("a"), nullptr);
    EXPECT_EQ(r.get_param("a")->value, "1");
    EXPECT_EQ(r.get_param("A"), nullptr);
    EXPECT_EQ(r.get_param("missing"), nullptr);
    RequestInfo copy(r);
    EXPECT_EQ(copy.get_req_id(), 5);
    EXPECT_EQ(copy.get_service_id(), SID_ADD_BOX);
    EXPECT_EQ(copy.get_param(2).value, "second");
}

TEST(RequestInfoTest, CancelIsLogged) {
    corvane_test::LogCapture log;
    RequestInfo r(SID_ADD_BOX, 1, "10.0.0.5", false);
    EXPECT_FALSE(r.is_cancel());
    r.set_cancel(true);
    EXPECT_TRUE(r.is_cancel());
    EXPECT_EQ(log.count_message("RequestInfo::set_cancel(true)"), 1);
}

TEST(RequestIDTest, StartsAtOneAndWrapsToOne) {
    RequestID ids;
    EXPECT_EQ(ids.get_id(), 1);
    EXPECT_EQ(ids.get_id(), 2);
    RequestID near_end(INT_MAX - 1);
    EXPECT_EQ(near_end.get_id(), INT_MAX);
    EXPECT_EQ(near_end.get_id(), 1);
    EXPECT_EQ(near_end.get_id(), 2);
}

TEST(RequestQueueTest, PopsInOrderAndDropsCancelledRequests) {
    corvane_test::LogCapture log;
    RequestQueue q;
    auto* event = static_cast<platform::Event*>(q.get_queue_event());
    EXPECT_FALSE(q.has_request());
    for (int id = 1; id <= 4; ++id) q.push(new RequestInfo(SID_ADD_BOX, id, "10.0.0.5", false));
    EXPECT_TRUE(q.cancel(2));
    EXPECT_TRUE(q.cancel(3));
    EXPECT_FALSE(q.cancel(9));
    EXPECT_EQ(log.count_message("RequestQueue::cancel(id[9])"), 1);
    EXPECT_EQ(log.count_message("RequestQueue::cancel() - NG"), 1);
    EXPECT_EQ(log.count_message("RequestQueue::cancel() - OK"), 2);
    RequestInfo* first = q.pop();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_req_id(), 1);
    delete first;
    // Requests remain, so the event is signalled again for the worker's next wait.
    EXPECT_TRUE(event->wait(0));
    RequestInfo* next = q.pop();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->get_req_id(), 4);  // 2 and 3 were cancelled and deleted on the way
    delete next;
    EXPECT_EQ(q.pop(), nullptr);
    EXPECT_FALSE(event->wait(0));
    // The queue owns what it still holds when it goes.
    q.push(new RequestInfo(SID_ADD_BOX, 7, "10.0.0.5", false));
}
