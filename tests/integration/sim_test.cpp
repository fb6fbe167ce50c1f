// The device simulator, driven with the generated client proxy and with raw HTTP.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "records/wire_texts.h"
#include "sim/simulator.h"
#include "sim/wire_support.h"
#include "wire/generated.h"

namespace {

using corvane::sim::Box;
using corvane::sim::Fault;
using corvane::sim::RecordedRequest;
using corvane::sim::Simulator;
using namespace corvane::detail;

// An enumeration element of an answer by the wire rule: -1 when it is missing or unreadable.
template <size_t N>
int code(const char* const (&table)[N], const std::string* text) {
    int value = -1;
    if (!text || !read_wire_code(table, text->c_str(), value)) return -1;
    return value;
}

const char kBoxNamespace[] = "http://www.corvane.example/ws/qv-wsdl/setting/box_information";
const char kDetailAction[] =
    "http://www.corvane.example/ws/qv-wsdl/setting/box_information/get_detail_box_information";
const char kJapaneseName[] = "\xe7\xb5\x8c\xe7\x90\x86\xe9\x83\xa8";

// Polls `done` until it holds or ten seconds pass.
bool eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(mutex);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        never.wait_for(lock, std::chrono::milliseconds(5));
    }
    return true;
}

// A proxy as the library uses one: UTF-8 strings, the runtime namespace table, and a receive
// time limit so that a fault in the simulator fails the test instead of hanging it.
class Client {
public:
    explicit Client(const std::string& vendor_base = "http://www.corvane.example")
        : table_(vendor_base), proxy_(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING) {
        soap_set_namespaces(proxy_.soap, table_.table());
        proxy_.soap->recv_timeout = 20;
        proxy_.soap->send_timeout = 20;
        proxy_.soap->connect_timeout = 20;
        proxy_.soap->socket_flags = MSG_NOSIGNAL;
    }

    struct soap* soap() { return proxy_.soap; }

    bool trust(const std::string& ca_file) {
        return soap_ssl_client_context(proxy_.soap, SOAP_SSL_DEFAULT, nullptr, nullptr,
                                       ca_file.empty() ? nullptr : ca_file.c_str(), nullptr,
                                       nullptr) == SOAP_OK;
    }

    struct Detail {
        int error = 0;
        int result = -1;
        std::vector<Box> boxes;          // from detail_information
        std::vector<bool> has_password;  // whether each entry carried a password element
        std::vector<std::pair<int, int>> error_ids;  // (type, number) of error_information
        std::vector<int> error_results;
        std::string endpoint_after;      // soap->endpoint after the call (Location of a 307)
    };

    Detail detail(const std::string& endpoint, int type, int number, const char* password) {
        _qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationRequest request;
        _qvboxinfo__get_USCOREdetail_USCOREbox_USCOREinformationResponse response;
        qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY id;
        std::string pass = password ? password : "";
        std::string type_text = wire_text_of_code(BOX_TYPE_TEXTS, type);
        id.type = &type_text;
        id.number = number;
        id.password = password ? &pass : nullptr;
        request.identification_USCOREinformation.push_back(id);
        proxy_.destroy();  // the previous call's data; its fault stays readable until now
        Detail out;
        out.error = proxy_.get_USCOREdetail_USCOREbox_USCOREinformation(
            endpoint.c_str(), kDetailAction, &request, response);
        out.endpoint_after = proxy_.soap->endpoint;
        if (out.error == SOAP_OK) {
            out.result = code(RESULT_TEXTS, response.result);
            for (const auto& entry : response.detail_USCOREinformation) {
                Box box;
                const auto& common = entry.common;
                box.type = code(BOX_TYPE_TEXTS, common.type);
                box.number = common.number ? *common.number : -1;
                box.name = common.name;
                box.owner = common.owner ? *common.owner : "";
                box.owner_type = code(OWNER_TYPE_TEXTS, common.owner_USCOREtype);
                box.permission_setting = code(PERMISSION_SETTING_TEXTS, common.permission_USCOREsetting);
                box.quota_size = entry.quota_USCOREsize ? *entry.quota_USCOREsize : -1;
                box.auto_document_delete =
                    code(ON_OFF_TEXTS, entry.auto_USCOREdocument_USCOREdelete) == WIRE_ON;
                box.storage_period = entry.storage_USCOREperiod ? *entry.storage_USCOREperiod : -1;
                box.over_write = code(ON_OFF_TEXTS, entry.over_USCOREwrite) == WIRE_ON;
                box.document_count = entry.document_USCOREcount ? *entry.document_USCOREcount : -1;
                box.used_size = entry.used_USCOREsize ? *entry.used_USCOREsize : -1;
                out.boxes.push_back(box);
                out.has_password.push_back(entry.password != nullptr);
            }
            for (const auto& row : response.error_USCOREinformation) {
                if (row.box_USCOREid)
                    out.error_ids.emplace_back(code(BOX_TYPE_TEXTS, row.box_USCOREid->type),
                                               row.box_USCOREid->number);
                else
                    out.error_ids.emplace_back(-1, -1);
                out.error_results.push_back(code(RESULT_TEXTS, row.result));
            }
        }
        return out;
    }

    BoxInformationProxy& proxy() { return proxy_; }

private:
    corvane::sim::NamespaceTable table_;
    BoxInformationProxy proxy_;
};

// A raw HTTP exchange on 127.0.0.1: sends `request` whole and reads until the server closes.
struct RawAnswer {
    bool connected = false;
    std::string text;
    int status() const {
        return text.compare(0, 5, "HTTP/") == 0 ? std::atoi(text.c_str() + 9) : 0;
    }
    std::string body() const {
        const size_t end = text.find("\r\n\r\n");
        return end == std::string::npos ? std::string() : text.substr(end + 4);
    }
    std::string header(const std::string& name) const {
        const std::string head = text.substr(0, text.find("\r\n\r\n"));
        std::string lower_head = head;
        for (char& c : lower_head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string key = "\r\n" + name + ":";
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t at = lower_head.find(key);
        if (at == std::string::npos) return std::string();
        const size_t begin = head.find_first_not_of(' ', at + key.size());
        return head.substr(begin, head.find("\r\n", begin) - begin);
    }
};

// A connected socket to address:port, or -1.
int connect_to(const char* address, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &to.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

RawAnswer raw_exchange(const char* address, int port, const std::string& request) {
    RawAnswer answer;
    const int fd = connect_to(address, port);
    if (fd < 0) return answer;
    answer.connected = true;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 1000) <= 0) continue;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        answer.text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return answer;
}

std::string post(const std::string& path, const std::string& content_type, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + content_type +
           "\r\nSOAPAction: \"finishDownload\"\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// A method in the older format, as the library's own toolkit writes it.
std::string legacy_envelope(const std::string& method, const std::string& envelope_attributes = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"" +
           envelope_attributes +
           "><SOAP-ENV:Header><wsa:Action xmlns:wsa=\"http://www.w3.org/2005/08/addressing\">" +
           std::string(kBoxNamespace) + "/" + method +
           "</wsa:Action></SOAP-ENV:Header><SOAP-ENV:Body><ns1:" + method +
           " xmlns:ns1=\"urn:corvane:facade\"><jobid>7</jobid></ns1:" + method +
           "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string local_name(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

pugi::xml_node child_named(pugi::xml_node node, const char* local) {
    for (pugi::xml_node child : node.children())
        if (local_name(child.name()) == local) return child;
    return pugi::xml_node();
}

class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim_.start(Simulator::Options(), &error)) << error;
    }

    std::string endpoint(const std::string& path = "/ws/qv-wsdl/setting/box_information") {
        return "http://" + sim_.http_address() + path;
    }

    Box seeded(int type, int number) {
        auto& state = sim_.state();
        std::lock_guard<std::mutex> lock(state.mutex);
        const Box* box = state.find_box(type, number);
        return box ? *box : Box();
    }

    Simulator sim_;
};

// ---- the detail operation on the device state

struct DetailCase {
    const char* label;
    int type;
    int number;
    const char* password;  // null: no password element
    int result;            // the device's result code
};

class SimDetailTest : public SimTest, public ::testing::WithParamInterface<DetailCase> {};

TEST_P(SimDetailTest, AnswersFromTheState) {
    const DetailCase& c = GetParam();
    Client client;
    const Client::Detail got = client.detail(endpoint(), c.type, c.number, c.password);
    ASSERT_EQ(SOAP_OK, got.error) << soap_fault_string(client.soap());
    EXPECT_EQ(c.result, got.result);
    if (c.result == 0) {
        ASSERT_EQ(1u, got.boxes.size());
        const Box want = seeded(c.type, c.number);
        const Box& box = got.boxes[0];
        EXPECT_EQ(want.type, box.type);
        EXPECT_EQ(want.number, box.number);
        EXPECT_EQ(want.name, box.name);
        EXPECT_EQ(want.owner, box.owner);
        EXPECT_EQ(want.owner_type, box.owner_type);
        EXPECT_EQ(want.permission_setting, box.permission_setting);
        EXPECT_EQ(want.quota_size, box.quota_size);
        EXPECT_EQ(want.auto_document_delete, box.auto_document_delete);
        EXPECT_EQ(want.storage_period, box.storage_period);
        EXPECT_EQ(want.over_write, box.over_write);
        EXPECT_EQ(want.document_count, box.document_count);
        EXPECT_EQ(want.used_size, box.used_size);
        EXPECT_FALSE(got.has_password[0]) << "the device never reveals a box password";
        EXPECT_TRUE(got.error_ids.empty());
    } else {
        EXPECT_TRUE(got.boxes.empty());
        ASSERT_EQ(1u, got.error_ids.size());
        EXPECT_EQ(std::make_pair(c.type, c.number), got.error_ids[0]);
        EXPECT_EQ(c.result, got.error_results[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SimDetailTest,
    ::testing::Values(DetailCase{"UserBoxWithItsPassword", 0, 1, "1111", 0},
                      DetailCase{"UserBoxWithoutPassword", 0, 2, nullptr, 0},
                      DetailCase{"OpenBoxIgnoresAnyPassword", 0, 2, "whatever", 0},
                      DetailCase{"Utf8Name", 0, 10, "", 0},
                      DetailCase{"FaxConfidentialBox", 1, 1, "2222", 0},
                      DetailCase{"WrongPassword", 0, 1, "9999", 5},
                      DetailCase{"MissingPassword", 0, 1, nullptr, 5},
                      DetailCase{"UnknownBox", 0, 99, nullptr, 6},
                      DetailCase{"NumberOfAnotherType", 1, 2, nullptr, 6}),
    [](const ::testing::TestParamInfo<DetailCase>& row) { return std::string(row.param.label); });

TEST_F(SimTest, DetailFollowsChangesOfTheState) {
    {
        auto& state = sim_.state();
        std::lock_guard<std::mutex> lock(state.mutex);
        Box box;
        box.number = 42;
        box.name = kJapaneseName;
        box.quota_size = 7;
        box.owner_type = 5;  // outside its table: it goes out as its number
        state.boxes.push_back(box);
    }
    Client client;
    const Client::Detail got = client.detail(endpoint(), 0, 42, nullptr);
    ASSERT_EQ(SOAP_OK, got.error);
    EXPECT_EQ(0, got.result);
    ASSERT_EQ(1u, got.boxes.size());
    EXPECT_EQ(kJapaneseName, got.boxes[0].name);
    EXPECT_EQ(7, got.boxes[0].quota_size);
    EXPECT_EQ(5, got.boxes[0].owner_type);
}

TEST(SimSeedTest, WithoutSeedThereIsNoBox) {
    Simulator sim;
    Simulator::Options options;
    options.seed = false;
    options.https_port = -1;
    ASSERT_TRUE(sim.start(options));
    EXPECT_EQ(-1, sim.https_port());
    EXPECT_TRUE(sim.ca_file().empty());
    Client client;
    const Client::Detail got =
        client.detail("http://" + sim.http_address() + "/", 0, 1, "1111");
    ASSERT_EQ(SOAP_OK, got.error);
    EXPECT_EQ(6, got.result);
}

// ---- recording

TEST_F(SimTest, RecordsEveryRequestWithPathHeadersAndRawBody) {
    Client client;
    // Any path reaches the services; the record keeps the one that was asked.
    const std::string path = "/some/other/path?x=1";
    ASSERT_EQ(SOAP_OK, client.detail(endpoint(path), 0, 1, "1111").error);
    const RawAnswer raw = raw_exchange("127.0.0.1", sim_.http_port(),
                                       post("/legacy", "text/xml", legacy_envelope("getBoxList")));
    ASSERT_EQ(200, raw.status());

    const std::vector<RecordedRequest> recorded = sim_.requests();
    ASSERT_EQ(2u, recorded.size());
    const RecordedRequest& soap = recorded[0];
    EXPECT_EQ("POST", soap.http_method);
    EXPECT_EQ(path, soap.path);
    EXPECT_EQ("get_detail_box_informationRequest", soap.operation);
    EXPECT_FALSE(soap.tls);
    ASSERT_EQ(1u, soap.headers.count("content-type"));
    EXPECT_NE(std::string::npos, soap.headers.at("content-type").find("application/soap+xml"));
    EXPECT_NE(std::string::npos, soap.headers.at("content-type").find(kDetailAction));
    ASSERT_EQ(1u, soap.headers.count("soapaction"));
    EXPECT_NE(std::string::npos, soap.headers.at("soapaction").find(kDetailAction));
    EXPECT_NE(std::string::npos, soap.body.find("get_detail_box_informationRequest"));
    EXPECT_NE(std::string::npos, soap.body.find(">1111<")) << "the raw body, as sent";
    EXPECT_EQ(std::to_string(soap.body.size()), soap.headers.at("content-length"));

    EXPECT_EQ("/legacy", recorded[1].path);
    EXPECT_EQ("getBoxList", recorded[1].operation);
    EXPECT_EQ(legacy_envelope("getBoxList"), recorded[1].body);

    sim_.clear_requests();
    EXPECT_TRUE(sim_.requests().empty());
}

// ---- scripted faults, through the proxy

struct FaultCase {
    const char* label;
    Fault fault;
    int error;   // proxy error; -1: any error
    int result;  // device result when error is SOAP_OK
    bool detail;  // detail_information expected
};

Fault make_fault(const std::function<void(Fault&)>& set) {
    Fault fault;
    set(fault);
    return fault;
}

class SimFaultTest : public SimTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SimFaultTest, DoesWhatItSays) {
    const FaultCase& c = GetParam();
    sim_.script_fault("get_detail_box_information", c.fault);
    Client client;
    const Client::Detail got = client.detail(endpoint(), 0, 1, "1111");
    if (c.error == -1) {
        EXPECT_NE(SOAP_OK, got.error);
    } else {
        EXPECT_EQ(c.error, got.error) << soap_fault_string(client.soap());
    }
    if (c.error == SOAP_OK) {
        EXPECT_EQ(c.result, got.result);
        EXPECT_EQ(c.detail ? 1u : 0u, got.boxes.size());
    }
    if (c.fault.http_status == 307) {
        EXPECT_EQ(c.fault.location, got.endpoint_after);
    }
    EXPECT_EQ(1u, sim_.requests().size()) << "a faulted request is still recorded";

    // times = 1: the next request is answered normally.
    const Client::Detail next = client.detail(endpoint(), 0, 1, "1111");
    EXPECT_EQ(SOAP_OK, next.error);
    EXPECT_EQ(0, next.result);
    EXPECT_EQ(1u, next.boxes.size());
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SimFaultTest,
    ::testing::Values(
        FaultCase{"DeviceResult", make_fault([](Fault& f) { f.device_result = "INVALID_VALUE_ERROR"; f.times = 1; }), SOAP_OK, 4, false},
        FaultCase{"OmitExpectedPart", make_fault([](Fault& f) { f.omit_expected_part = true; f.times = 1; }), SOAP_OK, 0, false},
        FaultCase{"Status401", make_fault([](Fault& f) { f.http_status = 401; f.times = 1; }), 401, 0, false},
        FaultCase{"Status307", make_fault([](Fault& f) { f.http_status = 307; f.location = "http://127.0.0.1:1/moved"; f.times = 1; }), 307, 0, false},
        FaultCase{"Status500", make_fault([](Fault& f) { f.http_status = 500; f.times = 1; }), 500, 0, false},
        FaultCase{"Status503", make_fault([](Fault& f) { f.http_status = 503; f.times = 1; }), 503, 0, false},
        FaultCase{"SoapFault", make_fault([](Fault& f) { f.soap_fault = true; f.device_result = "ACCESS_ERROR"; f.times = 1; }), SOAP_SVR_FAULT, 0, false},
        FaultCase{"Drop", make_fault([](Fault& f) { f.drop = true; f.times = 1; }), -1, 0, false},
        FaultCase{"Truncate", make_fault([](Fault& f) { f.truncate = true; f.times = 1; }), -1, 0, false},
        FaultCase{"ShortDelay", make_fault([](Fault& f) { f.delay = std::chrono::milliseconds(20); f.times = 1; }), SOAP_OK, 0, true}),
    [](const ::testing::TestParamInfo<FaultCase>& row) { return std::string(row.param.label); });

TEST_F(SimTest, SoapFaultCarriesTheDeviceResultInItsDetail) {
    Fault fault;
    fault.soap_fault = true;
    fault.device_result = "BOX_NOT_FOUND_ERROR";
    sim_.script_fault("get_detail_box_information", fault);
    Client client;
    ASSERT_EQ(SOAP_SVR_FAULT, client.detail(endpoint(), 0, 1, "1111").error);
    EXPECT_STREQ("BOX_NOT_FOUND_ERROR", soap_fault_string(client.soap()));
    const char* detail = soap_fault_detail(client.soap());
    ASSERT_NE(nullptr, detail);
    EXPECT_NE(nullptr, std::strstr(detail, "<errorcode>6</errorcode>"));
    EXPECT_NE(nullptr, std::strstr(detail, "<errormsg>BOX_NOT_FOUND_ERROR</errormsg>"));
}

TEST_F(SimTest, FaultsCountTheirRequestsAndCanBeCleared) {
    Fault fault;
    fault.device_result = "INTERNAL_ERROR";
    fault.times = 2;
    sim_.script_fault("get_detail_box_informationRequest", fault);  // the element name works too
    Client client;
    std::vector<int> results;
    for (int i = 0; i < 3; ++i) results.push_back(client.detail(endpoint(), 0, 2, nullptr).result);
    EXPECT_EQ((std::vector<int>{3, 3, 0}), results);

    fault.times = -1;
    sim_.script_fault("get_detail_box_information", fault);
    EXPECT_EQ(3, client.detail(endpoint(), 0, 2, nullptr).result);
    EXPECT_EQ(3, client.detail(endpoint(), 0, 2, nullptr).result);
    sim_.clear_faults();
    EXPECT_EQ(0, client.detail(endpoint(), 0, 2, nullptr).result);

    // A fault for another operation leaves this one alone.
    sim_.script_fault("add_box", fault);
    EXPECT_EQ(0, client.detail(endpoint(), 0, 2, nullptr).result);
}

TEST_F(SimTest, StopEndsADelayAndAnswersNothing) {
    Fault fault;
    fault.delay = std::chrono::hours(1);  // far beyond the test's time-out: only stop ends it
    sim_.script_fault("get_detail_box_information", fault);
    std::atomic<int> error{SOAP_OK};
    std::atomic<bool> finished{false};
    std::thread call([&] {
        Client client;
        error = client.detail(endpoint(), 0, 1, "1111").error;
        finished = true;
    });
    ASSERT_TRUE(eventually([&] { return sim_.requests().size() == 1; }));
    EXPECT_FALSE(finished);
    sim_.stop();
    call.join();
    EXPECT_NE(SOAP_OK, error.load());
}

TEST_F(SimTest, StopEndsASilentConnection) {
    const int fd = connect_to("127.0.0.1", sim_.http_port());
    ASSERT_GE(fd, 0);
    timeval limit{20, 0};  // a connection left open fails the test instead of hanging it
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::send(fd, "POST / HTTP/1.1\r\n", 17, MSG_NOSIGNAL);  // and then nothing
    sim_.stop();
    char byte;
    const ssize_t got = ::recv(fd, &byte, 1, 0);
    const int error = errno;
    EXPECT_TRUE(got == 0 || (got < 0 && error == ECONNRESET))
        << "the simulator ended the connection, got " << got << " " << std::strerror(error);
    EXPECT_TRUE(sim_.requests().empty()) << "a request never completed is not recorded";
    ::close(fd);
}

// ---- HTTPS

TEST_F(SimTest, HttpsVerifiesWithTheCaFileOnly) {
    ASSERT_GT(sim_.https_port(), 0);
    ASSERT_FALSE(sim_.ca_file().empty());
    const std::string port = std::to_string(sim_.https_port());
    for (const char* host : {"localhost", "127.0.0.1"}) {
        Client client;
        ASSERT_TRUE(client.trust(sim_.ca_file()));
        const Client::Detail got = client.detail(std::string("https://") + host + ":" + port + "/", 0, 1, "1111");
        ASSERT_EQ(SOAP_OK, got.error) << host << ": " << soap_fault_string(client.soap());
        EXPECT_EQ(0, got.result);
        ASSERT_EQ(1u, got.boxes.size());
        EXPECT_EQ("Sales", got.boxes[0].name);
    }
    const std::vector<RecordedRequest> recorded = sim_.requests();
    ASSERT_EQ(2u, recorded.size());
    EXPECT_TRUE(recorded[0].tls);

    Client untrusting;
    ASSERT_TRUE(untrusting.trust(""));
    EXPECT_EQ(SOAP_SSL_ERROR, untrusting.detail("https://localhost:" + port + "/", 0, 1, "1111").error);
}

TEST(SimTlsTest, CertificateDirectoryIsRemovedAtStop) {
    Simulator sim;
    ASSERT_TRUE(sim.start());
    const std::string ca = sim.ca_file();
    ASSERT_EQ(0, ::access(ca.c_str(), R_OK));
    sim.stop();
    EXPECT_NE(0, ::access(ca.c_str(), F_OK));
    EXPECT_NE(0, ::access(ca.substr(0, ca.rfind('/')).c_str(), F_OK));
}

// ---- methods in the older format

// Chunk sizes are checked without wrapping around: a huge one is refused at once instead of
// being read until the deadline.
TEST_F(SimTest, RefusesAChunkLargerThanTheBodyLimit) {
    const RawAnswer raw = raw_exchange(
        "127.0.0.1", sim_.http_port(),
        "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n"
        "Transfer-Encoding: chunked\r\n\r\n1\r\nx\r\nffffffffffffffff\r\n");
    EXPECT_EQ(raw.status(), 413) << raw.text;
}

struct LegacyCase {
    const char* label;
    const char* method;
    Fault fault;
    int status;
    const char* result;     // result text of a normal answer
    const char* errorcode;  // null: a normal answer; otherwise a SOAP fault's detail
};

class SimLegacyTest : public SimTest, public ::testing::WithParamInterface<LegacyCase> {};

TEST_P(SimLegacyTest, AnswersInTheOlderFormat) {
    const LegacyCase& c = GetParam();
    sim_.script_fault(c.method, c.fault);
    const RawAnswer raw = raw_exchange(
        "127.0.0.1", sim_.http_port(), post("/ws/qv-wsdl/job/stored_data_operation", "text/xml; charset=utf-8",
                                            legacy_envelope(c.method)));
    ASSERT_EQ(c.status, raw.status()) << raw.text;
    EXPECT_EQ("text/xml; charset=utf-8", raw.header("content-type"));
    EXPECT_EQ(std::to_string(raw.body().size()), raw.header("content-length"));

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(raw.body().c_str())) << raw.body();
    pugi::xml_node envelope = doc.first_child();
    EXPECT_EQ("Envelope", local_name(envelope.name()));
    const std::string prefix = std::string(envelope.name()).substr(0, std::string(envelope.name()).find(':'));
    EXPECT_STREQ("http://schemas.xmlsoap.org/soap/envelope/",
                 envelope.attribute(("xmlns:" + prefix).c_str()).value());
    pugi::xml_node answer = child_named(envelope, "Body").first_child();
    if (!c.errorcode) {
        EXPECT_EQ(std::string(c.method) + "Response", local_name(answer.name()));
        ASSERT_TRUE(answer.first_child());
        EXPECT_STREQ("result", answer.first_child().name()) << "the result is the first child";
        EXPECT_STREQ(c.result, answer.first_child().text().get());
    } else {
        EXPECT_EQ("Fault", local_name(answer.name()));
        EXPECT_STREQ("soap:Server", answer.child("faultcode").text().get());
        EXPECT_STREQ(c.fault.device_result.c_str(), answer.child("faultstring").text().get());
        pugi::xml_node mfp = answer.child("detail").child("mfp");
        EXPECT_STREQ(c.errorcode, mfp.child("errorcode").text().get());
        EXPECT_STREQ(c.fault.device_result.c_str(), mfp.child("errormsg").text().get());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SimLegacyTest,
    ::testing::Values(
        LegacyCase{"Success", "finishDownload", Fault(), 200, "SUCCESS", nullptr},
        LegacyCase{"AnotherMethod", "getBoxList", Fault(), 200, "SUCCESS", nullptr},
        LegacyCase{"DeviceResult", "finishDownload", make_fault([](Fault& f) { f.device_result = "BOX_NOT_FOUND_ERROR"; }), 200, "BOX_NOT_FOUND_ERROR", nullptr},
        LegacyCase{"SoapFault", "getBoxMinNo", make_fault([](Fault& f) { f.soap_fault = true; f.device_result = "INVALID_PASSWORD_ERROR"; }), 500, nullptr, "5"},
        LegacyCase{"SoapFaultLastCode", "finishDownload", make_fault([](Fault& f) { f.soap_fault = true; f.device_result = "ALL_GET_COMPLETE"; }), 500, nullptr, "13"}),
    [](const ::testing::TestParamInfo<LegacyCase>& row) { return std::string(row.param.label); });

TEST_F(SimTest, LegacyEnvelopeWithEncodingStyleIsAnsweredToo) {
    const std::string envelope = legacy_envelope(
        "finishDownload",
        " SOAP-ENV:encodingStyle=\"http://www.w3.org/2003/05/soap-encoding\"");
    const RawAnswer raw =
        raw_exchange("127.0.0.1", sim_.http_port(), post("/", "text/xml", envelope));
    ASSERT_EQ(200, raw.status()) << raw.text;
    EXPECT_NE(std::string::npos, raw.body().find("finishDownloadResponse")) << raw.text;
    EXPECT_NE(std::string::npos, raw.body().find("<result>SUCCESS</result>")) << raw.text;
}

TEST_F(SimTest, LegacyAnswersCanBeFaultedLikeAnyOther) {
    Fault fault;
    fault.http_status = 503;
    sim_.script_fault("finishDownload", fault);
    EXPECT_EQ(503, raw_exchange("127.0.0.1", sim_.http_port(),
                                post("/", "text/xml", legacy_envelope("finishDownload")))
                       .status());
    fault = Fault();
    fault.truncate = true;
    sim_.script_fault("finishDownload", fault);
    const RawAnswer cut = raw_exchange("127.0.0.1", sim_.http_port(),
                                       post("/", "text/xml", legacy_envelope("finishDownload")));
    ASSERT_EQ(200, cut.status());
    EXPECT_LT(cut.body().size(), std::stoul(cut.header("content-length")));
    EXPECT_FALSE(cut.body().empty());
}

// ---- WSDL, namespaces, listening

TEST_F(SimTest, ServesTheWsdl) {
    const RawAnswer raw = raw_exchange(
        "127.0.0.1", sim_.http_port(),
        "GET /ws/qv-wsdl/setting/box_information?wsdl HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_EQ(200, raw.status());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(raw.body().c_str()));
    pugi::xml_node definitions = doc.first_child();
    EXPECT_EQ("definitions", local_name(definitions.name()));
    EXPECT_STREQ(kBoxNamespace, definitions.attribute("targetNamespace").value());
    EXPECT_NE(std::string::npos, raw.body().find("get_detail_box_informationRequest"));
    EXPECT_NE(std::string::npos,
              raw.body().find("location=\"http://" + sim_.http_address() +
                              "/ws/qv-wsdl/setting/box_information\""));

    EXPECT_EQ(404, raw_exchange("127.0.0.1", sim_.http_port(),
                                "GET /ws/qv-wsdl/setting/nothing?wsdl HTTP/1.1\r\n\r\n")
                       .status());
}

TEST(SimNamespaceTest, VendorBaseReplacesEveryServiceNamespace) {
    Simulator sim;
    Simulator::Options options;
    options.vendor_namespace_base = "http://other.example";
    options.https_port = -1;
    ASSERT_TRUE(sim.start(options));
    const std::string endpoint = "http://" + sim.http_address() + "/";

    Client matching("http://other.example");
    const Client::Detail got = matching.detail(endpoint, 0, 2, nullptr);
    ASSERT_EQ(SOAP_OK, got.error) << soap_fault_string(matching.soap());
    EXPECT_EQ(0, got.result);
    EXPECT_EQ(1u, got.boxes.size());

    // A request in the default namespace is no operation of this device: the older format
    // answers it, and the proxy cannot read that as its response.
    Client other;
    EXPECT_NE(SOAP_OK, other.detail(endpoint, 0, 2, nullptr).error);

    const RawAnswer wsdl = raw_exchange("127.0.0.1", sim.http_port(),
                                        "GET /x/setting/box_information?wsdl HTTP/1.1\r\n\r\n");
    ASSERT_EQ(200, wsdl.status());
    EXPECT_NE(std::string::npos,
              wsdl.body().find("http://other.example/ws/qv-wsdl/setting/box_information"));
    EXPECT_EQ(std::string::npos, wsdl.body().find("www.corvane.example"));
}

TEST_F(SimTest, ListensOn127001Only) {
    for (int port : {sim_.http_port(), sim_.https_port()}) {
        const int loopback = connect_to("127.0.0.1", port);
        EXPECT_GE(loopback, 0) << port;
        if (loopback >= 0) ::close(loopback);
        // Another loopback address reaches a socket bound to any address, not this one.
        const int other = connect_to("127.0.0.2", port);
        EXPECT_LT(other, 0) << port;
        if (other >= 0) ::close(other);
    }
}

TEST(SimPortTest, FixedPortsRebindAndABusyPortIsReported) {
    Simulator first;
    ASSERT_TRUE(first.start());
    const int port = first.http_port();
    Client client;
    ASSERT_EQ(SOAP_OK, client.detail("http://" + first.http_address() + "/", 0, 2, nullptr).error);
    first.stop();

    Simulator again;
    Simulator::Options options;
    options.http_port = port;
    options.https_port = -1;
    std::string error;
    ASSERT_TRUE(again.start(options, &error)) << error;
    EXPECT_EQ(port, again.http_port());

    Simulator busy;
    EXPECT_FALSE(busy.start(options, &error));
    EXPECT_NE(std::string::npos, error.find(std::to_string(port)));
}

TEST_F(SimTest, ServesManyClientsAtOnce) {
    constexpr int kClients = 16;
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            Client client;
            const std::string base = i % 2 ? "http://" + sim_.http_address() + "/"
                                           : "https://localhost:" + std::to_string(sim_.https_port()) + "/";
            if (i % 2 == 0 && !client.trust(sim_.ca_file())) return;
            const Client::Detail got = client.detail(base, 0, 1 + (i % 2), i % 2 ? nullptr : "1111");
            if (got.error == SOAP_OK && got.result == 0 && got.boxes.size() == 1) ++good;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(kClients, good.load());
    EXPECT_EQ(static_cast<size_t>(kClients), sim_.requests().size());
}

// ---- the other box operations, on the same state

TEST_F(SimTest, AddedBoxIsReadBackAndDeleted) {
    Client client;
    BoxInformationProxy& proxy = client.proxy();
    const std::string url = endpoint();

    _qvboxinfo__add_USCOREboxRequest add;
    _qvboxinfo__add_USCOREboxResponse added;
    std::string user = BOX_TYPE_TEXTS[WIRE_BOX_USER];
    add.type = &user;
    qvboxinfo__BOX_USCOREINFORMATION_USCOREENTRY info;
    int number = 77;
    int quota = 300;
    std::string password = "7777";
    info.common.number = &number;
    info.common.name = kJapaneseName;
    info.quota_USCOREsize = &quota;
    info.password = &password;
    add.information.push_back(info);
    ASSERT_EQ(SOAP_OK, proxy.add_USCOREbox(url.c_str(), nullptr, &add, added));
    EXPECT_EQ(0, code(RESULT_TEXTS, added.result));
    ASSERT_EQ(SOAP_OK, proxy.add_USCOREbox(url.c_str(), nullptr, &add, added));
    EXPECT_EQ(9, code(RESULT_TEXTS, added.result));  // OVERLAPED_ID_ERROR
    proxy.destroy();

    Client::Detail got = client.detail(url, 0, 77, "7777");
    ASSERT_EQ(0, got.result);
    EXPECT_EQ(kJapaneseName, got.boxes.at(0).name);
    EXPECT_EQ(300, got.boxes.at(0).quota_size);
    EXPECT_EQ(5, client.detail(url, 0, 77, "1").result);

    _qvboxinfo__delete_USCOREboxRequest remove;
    _qvboxinfo__delete_USCOREboxResponse removed;
    qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY id;
    id.type = &user;
    id.number = 77;
    id.password = &password;
    remove.identification_USCOREinformation.push_back(id);
    ASSERT_EQ(SOAP_OK, proxy.delete_USCOREbox(url.c_str(), nullptr, &remove, removed));
    EXPECT_EQ(0, code(RESULT_TEXTS, removed.result));
    proxy.destroy();
    EXPECT_EQ(6, client.detail(url, 0, 77, "7777").result);
}

TEST_F(SimTest, EnumerationAnswersInChunks) {
    Client client;
    BoxInformationProxy& proxy = client.proxy();
    const std::string url = endpoint();
    _qvboxinfo__create_USCOREbox_USCOREenumerationRequest create;
    _qvboxinfo__create_USCOREbox_USCOREenumerationResponse created;
    std::string user = BOX_TYPE_TEXTS[WIRE_BOX_USER];
    create.type = &user;
    create.range = 2;
    ASSERT_EQ(SOAP_OK, proxy.create_USCOREbox_USCOREenumeration(url.c_str(), nullptr, &create, created));
    ASSERT_NE(nullptr, created.enumeration);
    const int handle = *created.enumeration;

    std::vector<std::string> names;
    std::vector<int> results;
    for (int chunk = 0; chunk < 5; ++chunk) {
        _qvboxinfo__get_USCOREbox_USCOREinformationRequest get;
        _qvboxinfo__get_USCOREbox_USCOREinformationResponse rows;
        get.enumeration = handle;
        ASSERT_EQ(SOAP_OK, proxy.get_USCOREbox_USCOREinformation(url.c_str(), nullptr, &get, rows));
        results.push_back(code(RESULT_TEXTS, rows.result));
        for (const auto& row : rows.information) names.push_back(row.common.name);
        if (results.back() != 0) break;
    }
    // Three user boxes in chunks of two: SUCCESS, then ALL_GET_COMPLETE with the last one.
    EXPECT_EQ((std::vector<int>{0, 13}), results);
    EXPECT_EQ((std::vector<std::string>{"Sales", "Design", kJapaneseName}), names);

    _qvboxinfo__destroy_USCOREbox_USCOREenumerationRequest destroy;
    _qvboxinfo__destroy_USCOREbox_USCOREenumerationResponse destroyed;
    destroy.enumeration = handle;
    ASSERT_EQ(SOAP_OK, proxy.destroy_USCOREbox_USCOREenumeration(url.c_str(), nullptr, &destroy, destroyed));
    EXPECT_EQ(0, code(RESULT_TEXTS, destroyed.result));
    ASSERT_EQ(SOAP_OK, proxy.destroy_USCOREbox_USCOREenumeration(url.c_str(), nullptr, &destroy, destroyed));
    EXPECT_EQ(4, code(RESULT_TEXTS, destroyed.result));  // INVALID_VALUE_ERROR
}

// ---- keyed lookups of boxes and documents

// The box table and a document list against a plain search in order, through a long run of
// additions, removals, renames and replacements: every lookup answers what the search answers,
// and the order stays the order of the changes.
TEST(SimKeyedStateTest, BoxLookupsMatchASearchInOrderThroughEveryChange) {
    corvane::sim::BoxTable table;
    std::vector<Box> reference;
    std::mt19937 random(11);
    const auto search = [&](int type, int number) -> const Box* {
        for (const Box& b : reference)
            if (b.type == type && b.number == number) return &b;
        return nullptr;
    };
    for (int step = 0; step < 3000; ++step) {
        const int type = static_cast<int>(random() % 2);
        const int number = 1 + static_cast<int>(random() % 300);
        const unsigned what = random() % 10;
        if (what < 6) {  // duplicates of a key come in now and then, as a test may push them
            Box box;
            box.type = type;
            box.number = number;
            box.name = "step " + std::to_string(step);
            table.push_back(box);
            reference.push_back(box);
        } else if (what < 8) {
            const bool had = search(type, number) != nullptr;
            EXPECT_EQ(had, table.erase_box(type, number));
            reference.erase(std::remove_if(reference.begin(), reference.end(),
                                           [&](const Box& b) { return b.type == type && b.number == number; }),
                            reference.end());
        } else if (what < 9) {
            const auto odd = [&](const Box& b) { return b.number % 7 == step % 7 && b.type == type; };
            const size_t gone = table.remove_if(odd);
            const size_t before = reference.size();
            reference.erase(std::remove_if(reference.begin(), reference.end(), odd), reference.end());
            EXPECT_EQ(before - reference.size(), gone);
        } else if (step % 500 == 9) {
            table.clear();
            reference.clear();
        }
        if (step % 50 != 0) continue;
        ASSERT_TRUE(table.consistent()) << "step " << step;
        ASSERT_EQ(reference.size(), table.size());
        for (size_t i = 0; i < reference.size(); ++i) ASSERT_EQ(reference[i].name, table[i].name);
        for (int t = 0; t < 2; ++t)
            for (int n = 1; n <= 300; ++n) {
                const Box* expected = search(t, n);
                const Box* got = table.find(t, n);
                ASSERT_EQ(expected == nullptr, got == nullptr) << t << "/" << n << " step " << step;
                if (expected) {
                    ASSERT_EQ(expected->name, got->name) << t << "/" << n;
                }
            }
    }
    table = {Box{1, 5, "a", "", 0, 0, 0, false, 0, false, 0, 0, ""}};
    ASSERT_NE(nullptr, table.find(1, 5));
    EXPECT_EQ(nullptr, table.find(0, 5));
}

TEST(SimKeyedStateTest, DocumentLookupsMatchASearchInOrderThroughEveryChange) {
    using corvane::sim::Document;
    using corvane::sim::DocumentList;
    DocumentList list;
    std::vector<Document> reference;
    std::mt19937 random(5);
    const auto named = [](const std::string& name, int pages) {
        Document d;
        d.name = name;
        d.page_count = pages;
        return d;
    };
    const auto search = [&](const std::string& name) {
        for (size_t i = 0; i < reference.size(); ++i)
            if (reference[i].name == name) return i;
        return DocumentList::npos;
    };
    const auto any_name = [&] { return "doc " + std::to_string(random() % 200); };
    for (int step = 0; step < 3000; ++step) {
        const unsigned what = random() % 12;
        if (what < 5) {
            const Document d = named(any_name(), step);
            list.push_back(d);
            reference.push_back(d);
        } else if (what < 7 && !reference.empty()) {  // a rename, to a free name or (rarely) a taken one
            const size_t at = random() % reference.size();
            const std::string to = any_name();
            list.rename(at, to);
            reference[at].name = to;
        } else if (what < 9 && !reference.empty()) {
            const size_t at = random() % reference.size();
            list.erase_at(at);
            reference.erase(reference.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (what < 10 && !reference.empty()) {  // a move onto a document: its place, new content
            const size_t at = random() % reference.size();
            const Document d = named(any_name(), -step);
            list.replace(at, d);
            reference[at] = d;
        } else if (what < 11 && step % 300 == 0) {
            std::vector<Document> fresh = {named("doc 1", 1), named("doc 2", 2), named("doc 1", 3)};
            list = fresh;
            reference = fresh;
        } else if (step % 700 == 0) {
            list.clear();
            reference.clear();
        }
        if (step % 25 != 0) continue;
        ASSERT_TRUE(list.consistent()) << "step " << step;
        ASSERT_EQ(reference.size(), list.size());
        for (size_t i = 0; i < reference.size(); ++i) {
            ASSERT_EQ(reference[i].name, list[i].name) << i;
            ASSERT_EQ(reference[i].page_count, list[i].page_count) << i;
        }
        for (int n = 0; n < 200; ++n) {
            const std::string name = "doc " + std::to_string(n);
            ASSERT_EQ(search(name), list.position(name)) << name << " step " << step;
        }
    }
}

TEST(SimKeyedStateTest, StateOperationsKeepTheIndexes) {
    Simulator sim;
    Simulator::Options options;
    options.http_port = -1;
    options.https_port = -1;
    ASSERT_TRUE(sim.start(options));
    corvane::sim::DeviceState& state = sim.state();
    std::lock_guard<std::mutex> lock(state.mutex);
    EXPECT_TRUE(state.boxes.consistent());
    ASSERT_NE(nullptr, state.find_box(0, 10));
    EXPECT_EQ(kJapaneseName, state.find_box(0, 10)->name);
    EXPECT_EQ(nullptr, state.find_box(1, 10));
    corvane::sim::DocumentList* sales = state.documents_of(0, 1);
    ASSERT_NE(nullptr, sales);
    EXPECT_TRUE(sales->consistent());
    EXPECT_EQ(2u, sales->position("Site plan"));
    corvane::sim::Document d;
    d.name = "Added";
    ASSERT_TRUE(state.add_document(0, 1, d));
    EXPECT_EQ(3u, state.documents_of(0, 1)->position("Added"));
    EXPECT_EQ(4, state.find_box(0, 1)->document_count);
    EXPECT_EQ(1u, state.polling_documents.position("Price list"));
}

}  // namespace
