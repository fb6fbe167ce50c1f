// Two other SOAP clients on our WSDL: zeep and node-soap (bench/peers/) load the WSDL of every
// service the simulator serves from "<service path>?wsdl", make the box calls through what they
// made of it, and print the answers in a plain form. The same calls through the library must
// give the same answers, and every request the peer sent must be what the binding describes.
// A peer that cannot run (python3-zeep missing, node or the npm module missing: see
// scripts/peers.sh) skips its cases with the reason.
#include <gtest/gtest.h>

#include <corvane/corvane.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/device_state.h"
#include "sim/service.h"
#include "sim/simulator.h"

extern char** environ;

namespace {

using namespace corvane;
using Clock = std::chrono::steady_clock;

constexpr auto kPeerLimit = std::chrono::seconds(90);    // for one peer's whole run
constexpr auto kResultLimit = std::chrono::seconds(30);  // for one result of the library
constexpr int kPeerMissing = 77;                         // the peers' status for "not installed"

// --- a peer as a child process --------------------------------------------------------------

struct ChildRun {
    bool started = false;
    bool timed_out = false;
    int status = -1;  // the exit status, or -1 when it did not exit normally
    std::string out, err;
};

// Runs argv[0] with argv, reading its standard output and error until it exits; a child still
// running after `limit` is killed by its id.
ChildRun run_child(const std::vector<std::string>& argv, std::chrono::seconds limit) {
    ChildRun run;
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0) return run;
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (spawned != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        run.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
        return run;
    }
    run.started = true;
    const auto deadline = Clock::now() + limit;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_fds = 2;
    while (open_fds > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            run.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        const int ready = poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[8192];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    for (pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
    return run;
}

// --- the plain form both sides are compared in ----------------------------------------------

// JSON text of a string, escaped as Python's json.dumps(ensure_ascii=False) and JavaScript's
// JSON.stringify escape it: quote, backslash and the control characters; UTF-8 passes as is.
std::string json_text(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

/// One JSON object, its members in the order they are added (the peers print them so).
class Line {
public:
    Line& text(const char* key, const std::string& value) { return add(key, json_text(value)); }
    Line& number(const char* key, long value) { return add(key, std::to_string(value)); }
    Line& flag(const char* key, bool value) { return add(key, value ? "true" : "false"); }
    std::string str() const { return body_ + "}"; }

private:
    Line& add(const char* key, const std::string& value) {
        body_ += (body_.size() > 1 ? "," : "") + json_text(key) + ":" + value;
        return *this;
    }
    std::string body_ = "{";
};

const char* form_text(COLOR_MODE mode) {
    switch (mode) {
    case COLOR_MODE_COLOR: return "COLOR";
    case COLOR_MODE_GRAY: return "GRAY";
    case COLOR_MODE_MONOCHROME: return "MONOCHROME";
    case COLOR_MODE_MIXED: return "MIXED";
    default: return "unknown";
    }
}

// --- the device and the calls ---------------------------------------------------------------

// The sample boxes and documents, and besides them texts that XML and JSON must both escape,
// more boxes than one chunk holds, and documents of every resolution and form.
void seed(sim::DeviceState& state) {
    std::lock_guard<std::mutex> lock(state.mutex);
    for (int n = 20; n < 27; ++n) {
        sim::Box box;
        box.type = 0;
        box.number = n;
        box.name = n == 20 ? "Q&A \"draft\" <v2> C:\\scan" : "Team " + std::to_string(n);
        box.owner = n % 2 ? "dave" : "erin";
        box.owner_type = n % 2;
        box.permission_setting = (n / 2) % 2;
        box.quota_size = 10 * n;
        box.auto_document_delete = n % 3 == 0;
        box.storage_period = n % 3 == 0 ? n : 0;
        box.over_write = n % 4 == 0;
        box.used_size = n / 3;
        box.password = n == 21 ? "2121" : "";
        state.boxes.push_back(box);
    }
    for (int d = 0; d < 8; ++d) {
        sim::Document doc;
        doc.name = d == 0 ? "a < b & \"c\"" : "Scan " + std::to_string(d);
        doc.page_count = 1 + 3 * d;
        doc.resolution = d % 7;
        doc.paper_size = d % 2 ? "A3" : "LETTER";
        doc.register_date = sim::DateTime::of(99 + d, d, 1 + 3 * d, 2 * d, 7 * d, 59 - d);
        doc.final_modify_date = doc.register_date;
        doc.data_size = 4096 * d + 1;
        doc.form = d % 4;
        state.add_document(0, 20, doc);
    }
}

// What every peer and the library are asked, in this order.
const std::vector<std::string> kBoxes = {"USER:1:1111", "USER:10:", "USER:20:", "USER:21:2121",
                                         "FAX_CONFIDENTIAL_RX:1:2222"};
const std::vector<std::string> kListings = {"USER:3", "FAX_CONFIDENTIAL_RX:2"};
const std::vector<std::string> kDocuments = {"USER:1:1111:2", "USER:20::3",
                                             "FAX_CONFIDENTIAL_RX:1:2222:5"};

std::vector<std::string> split(const std::string& s, char separator) {
    std::vector<std::string> parts;
    size_t begin = 0;
    for (;;) {
        const size_t end = s.find(separator, begin);
        parts.push_back(s.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) return parts;
        begin = end + 1;
    }
}

BOX_TYPE box_type(const std::string& text) {
    return text == "FAX_CONFIDENTIAL_RX" ? BOX_TYPE_FAX_CONFIDENTIAL_RX : BOX_TYPE_USER;
}

/// Results of the library turned into lines inside the callback, while they exist.
class LineCollector {
public:
    LineCollector()
        : callback_([this](ResultInfo& r) {
              std::lock_guard<std::mutex> lock(mutex_);
              Collected c;
              c.code = r.get_result_code();
              c.message = r.get_error_msg();
              if (auto* e = dynamic_cast<ResultInfo_Enum*>(&r)) c.enumeration = e->get_enumeration();
              c.lines = lines_of(r);
              results_.push_back(std::move(c));
              cv_.notify_all();
          }) {}

    Callback& callback() { return callback_; }
    // The context of the lines of the next results: the box or the listing they belong to.
    void label(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        label_ = text;
    }

    struct Collected {
        int code = -1;
        std::string message;
        unsigned enumeration = 0;
        std::vector<std::string> lines;
    };

    /// The next result; false after kResultLimit.
    bool next(Collected& out) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!cv_.wait_for(lock, kResultLimit, [&] { return taken_ < results_.size(); })) return false;
        out = results_[taken_++];
        return true;
    }

private:
    std::vector<std::string> lines_of(ResultInfo& r) const {
        std::vector<std::string> lines;
        if (auto* info = dynamic_cast<ResultInfo_BoxInfo*>(&r)) {
            const auto* b = dynamic_cast<const BoxInfo*>(&info->get_base_box_info());
            if (!b) return lines;
            lines.push_back(Line()
                                .text("kind", "detail")
                                .text("type", b->get_type_str())
                                .number("number", std::atol(b->get_no()))
                                .text("name", b->get_name())
                                .text("owner", b->get_owner_id())
                                .text("owner_type", b->get_owner_type_str())
                                .text("permission", b->get_security_mode_str())
                                .number("quota", b->get_disk_quota())
                                .number("storage_period", b->get_preservation_period())
                                .number("used", b->get_amount_of_use())
                                .flag("over_write", b->get_overwrite())
                                .str());
        } else if (auto* list = dynamic_cast<ResultInfo_BoxList*>(&r)) {
            for (const BoxListInfo& row : list->get_list())
                lines.push_back(Line()
                                    .text("kind", "box")
                                    .text("list", label_)
                                    .text("type", row.get_type_str())
                                    .number("number", std::atol(row.get_no()))
                                    .text("name", row.get_name())
                                    .text("owner", row.get_owner_id())
                                    .text("owner_type", row.get_owner_type_str())
                                    .text("permission", row.get_security_mode_str())
                                    .flag("password_required", row.get_password_required())
                                    .str());
            lines.push_back(Line()
                                .text("kind", "box_listing")
                                .text("list", label_)
                                .number("rows", static_cast<long>(list->get_list().size()))
                                .str());
        } else if (auto* docs = dynamic_cast<ResultInfo_DocList*>(&r)) {
            for (const auto& row : docs->get_list())
                lines.push_back(Line()
                                    .text("kind", "document")
                                    .text("box", label_)
                                    .text("name", row->get_name())
                                    .number("pages", row->get_total_page())
                                    .text("resolution", row->get_resolution())
                                    .text("paper", row->get_page_size())
                                    .text("registered", row->get_timestamp())
                                    .number("size", row->get_data_size())
                                    .text("form", form_text(row->get_color_mode()))
                                    .str());
            lines.push_back(Line()
                                .text("kind", "document_listing")
                                .text("box", label_)
                                .number("rows", static_cast<long>(docs->get_list().size()))
                                .str());
        }
        return lines;
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Collected> results_;
    size_t taken_ = 0;
    std::string label_;
    FunctionCallback callback_;
};

// --- the cases ------------------------------------------------------------------------------

struct InteropCase {
    const char* peer;         // "zeep" or "node-soap"
    bool tls;                 // the WSDL and the calls over HTTPS, the peer given the CA
    const char* vendor_base;  // the simulator's and the library's namespace base
};

std::ostream& operator<<(std::ostream& os, const InteropCase& c) {
    return os << c.peer << (c.tls ? " https " : " http ") << c.vendor_base;
}

std::string case_name(const testing::TestParamInfo<InteropCase>& info) {
    std::string name = info.param.peer;
    name += info.param.tls ? "_https" : "_http";
    name += std::strcmp(info.param.vendor_base, "http://www.corvane.example") == 0 ? "" : "_other_base";
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// The interpreter and the script of a peer; an empty interpreter when none was found.
std::pair<std::string, std::string> peer_program(const std::string& peer) {
    if (peer == "zeep") return {CORVANE_PEER_PYTHON, CORVANE_PEERS_DIR "/zeep_peer.py"};
    return {CORVANE_PEER_NODE, CORVANE_PEERS_DIR "/node_soap_peer.js"};
}

// What the WSDL of a service says of itself: the service's name and the operations of its port
// type, sorted.
struct WsdlFacts {
    std::string name;
    std::vector<std::string> operations;
};

WsdlFacts wsdl_facts(const std::string& text) {
    WsdlFacts facts;
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size())) return facts;
    const pugi::xml_node definitions = doc.document_element();
    facts.name = definitions.child("service").attribute("name").value();
    for (pugi::xml_node port_type : definitions.children("portType"))
        for (pugi::xml_node op : port_type.children("operation"))
            facts.operations.push_back(op.attribute("name").value());
    std::sort(facts.operations.begin(), facts.operations.end());
    return facts;
}

// The line a peer must print for a WSDL it loaded.
std::string wsdl_line(const std::string& path, const WsdlFacts& facts, const std::string& address) {
    std::string ops = "[";
    for (const std::string& op : facts.operations) ops += (ops.size() > 1 ? "," : "") + json_text(op);
    ops += "]";
    return "{\"kind\":\"wsdl\",\"service\":" + json_text(path) + ",\"name\":" + json_text(facts.name) +
           ",\"address\":" + json_text(address) + ",\"operations\":" + ops + "}";
}

class InteropTest : public testing::TestWithParam<InteropCase> {};

TEST_P(InteropTest, PeerGetsWhatTheLibraryGets) {
    const InteropCase& c = GetParam();
    const auto program = peer_program(c.peer);
    if (program.first.empty() || access(program.first.c_str(), X_OK) != 0)
        GTEST_SKIP() << c.peer << ": no interpreter found at configure time ("
                     << (program.first.empty() ? "none" : program.first)
                     << "); install the peers with scripts/peers.sh";

    sim::Simulator simulator;
    sim::Simulator::Options options;
    options.vendor_namespace_base = c.vendor_base;
    std::string error;
    ASSERT_TRUE(simulator.start(options, &error)) << error;
    seed(simulator.state());
    const int port = c.tls ? simulator.https_port() : simulator.http_port();
    const std::string base = std::string(c.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port);

    // The peer first, on a fresh device, so that its requests are the only ones recorded.
    std::vector<std::string> argv = {program.first, program.second, "interop", "--base", base};
    if (c.tls) {
        argv.push_back("--ca");
        argv.push_back(simulator.ca_file());
    }
    for (const sim::ServiceEntry& entry : sim::service_table())
        argv.insert(argv.end(), {"--service", entry.path});
    for (const std::string& b : kBoxes) argv.insert(argv.end(), {"--box", b});
    for (const std::string& l : kListings) argv.insert(argv.end(), {"--list", l});
    for (const std::string& d : kDocuments) argv.insert(argv.end(), {"--documents", d});
    const ChildRun run = run_child(argv, kPeerLimit);
    ASSERT_TRUE(run.started) << run.err;
    if (run.status == kPeerMissing) GTEST_SKIP() << run.err;
    ASSERT_FALSE(run.timed_out) << c.peer << " still ran after " << kPeerLimit.count() << " s";
    ASSERT_EQ(run.status, 0) << c.peer << " failed:\n" << run.err;

    std::vector<std::string> peer_wsdl, peer_answers;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);)
        (line.compare(0, 16, "{\"kind\":\"wsdl\",\"") == 0 ? peer_wsdl : peer_answers).push_back(line);

    // Every service's WSDL loaded, named as it names itself, with each of its operations and
    // the address it was served from.
    std::vector<std::string> expected_wsdl;
    for (const sim::ServiceEntry& entry : sim::service_table()) {
        const std::string* text = sim::generated_wsdl(entry.wsdl_name);
        ASSERT_NE(text, nullptr) << entry.wsdl_name;
        const WsdlFacts facts = wsdl_facts(*text);
        ASSERT_FALSE(facts.operations.empty()) << entry.wsdl_name;
        expected_wsdl.push_back(wsdl_line(entry.path, facts, base + "/ws/qv-wsdl/" + entry.path));
    }
    EXPECT_EQ(peer_wsdl, expected_wsdl);

    // What the peer sent follows the binding: SOAP 1.2 envelopes, the body in the namespace of
    // the WSDL it was served (the simulator's vendor base), each operation's action.
    const std::string box_namespace = std::string(c.vendor_base) + "/ws/qv-wsdl/setting/box_information";
    std::set<std::string> operations;
    size_t posts = 0;
    for (const sim::RecordedRequest& r : simulator.requests()) {
        if (r.http_method != "POST") continue;
        ++posts;
        // The body's first element is the request element, "<operation>Request".
        const std::string operation = r.operation.substr(0, r.operation.rfind("Request"));
        operations.insert(operation);
        EXPECT_NE(r.body.find("http://www.w3.org/2003/05/soap-envelope"), std::string::npos)
            << operation << " is not a SOAP 1.2 envelope:\n" << r.body;
        EXPECT_NE(r.body.find("\"" + box_namespace + "\""), std::string::npos)
            << operation << " names no element of " << box_namespace << ":\n" << r.body;
        const auto type = r.headers.find("content-type");
        ASSERT_NE(type, r.headers.end()) << operation;
        EXPECT_EQ(type->second.compare(0, 20, "application/soap+xml"), 0) << type->second;
        const std::string action = box_namespace + "/" + operation;
        EXPECT_NE(type->second.find(action), std::string::npos)
            << operation << ": the content type names no action " << action << ": " << type->second;
        EXPECT_EQ(r.tls, c.tls);
    }
    EXPECT_GE(posts, kBoxes.size() + 3 * (kListings.size() + kDocuments.size()));
    EXPECT_EQ(operations, (std::set<std::string>{
                              "get_detail_box_information", "create_box_enumeration",
                              "get_box_information", "destroy_box_enumeration",
                              "create_document_enumeration", "get_document_information",
                              "destroy_document_enumeration"}));

    // The library, the same calls on the same device.
    LineCollector collected;
    MfpSoapClient client;
    client.set_vendor_namespace_base(c.vendor_base);
    // The certificate is made out to localhost and 127.0.0.1; the library names the host.
    const std::string endpoint =
        std::string(c.tls ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(port) +
        get_endpoint_path(SID_GET_DETAIL_BOX_INFORMATION);
    ASSERT_TRUE(client.set_server(endpoint.c_str(), c.tls));
    if (c.tls) client.set_ssl_ca(simulator.ca_file().c_str(), nullptr);
    client.set_callback(collected.callback());
    ASSERT_TRUE(client.start_service(1));
    std::vector<std::string> library_answers;
    LineCollector::Collected result;
    auto take = [&](const std::string& what) {
        if (!collected.next(result)) {
            ADD_FAILURE() << what << ": no result within " << kResultLimit.count() << " s";
            return false;
        }
        if (result.code != RESULT_SUCCESS) {
            ADD_FAILURE() << what << ": result code " << result.code << " (" << result.message << ")";
            return false;
        }
        library_answers.insert(library_answers.end(), result.lines.begin(), result.lines.end());
        return true;
    };
    for (const std::string& b : kBoxes) {
        const auto p = split(b, ':');
        ASSERT_GE(client.service_box_get_info(BoxHandle(box_type(p[0]), p[1].c_str(), p[2].c_str())), 0);
        ASSERT_TRUE(take("get_detail_box_information " + b));
    }
    for (const std::string& l : kListings) {
        const auto p = split(l, ':');
        collected.label(p[0]);
        ASSERT_GE(client.service_create_box_enum(box_type(p[0]), static_cast<unsigned>(std::stoi(p[1]))), 0);
        ASSERT_TRUE(take("create_box_enumeration " + l));
        const unsigned enumeration = result.enumeration;
        ASSERT_GE(client.service_get_box_info_enum(enumeration), 0);
        ASSERT_TRUE(take("get_box_information " + l));
        ASSERT_GE(client.service_destroy_box_enum(enumeration), 0);
        ASSERT_TRUE(take("destroy_box_enumeration " + l));
    }
    for (const std::string& d : kDocuments) {
        const auto p = split(d, ':');
        collected.label(p[0] + ":" + p[1]);
        ASSERT_GE(client.service_create_doc_enum(BoxHandle(box_type(p[0]), p[1].c_str(), p[2].c_str()),
                                                 static_cast<unsigned>(std::stoi(p[3]))),
                  0);
        ASSERT_TRUE(take("create_document_enumeration " + d));
        const unsigned enumeration = result.enumeration;
        ASSERT_GE(client.service_get_doc_info_enum(enumeration), 0);
        ASSERT_TRUE(take("get_document_information " + d));
        ASSERT_GE(client.service_destroy_doc_enum(enumeration), 0);
        ASSERT_TRUE(take("destroy_document_enumeration " + d));
    }
    client.stop_service();

    // Every box and document of the device that was asked for is there: 5 details, 10 user and
    // 1 fax box, 3 + 8 + 1 documents, each listing closed by its count.
    EXPECT_EQ(library_answers.size(), 5u + (10 + 1 + 1 + 1) + (3 + 8 + 1 + 3));
    EXPECT_EQ(peer_answers, library_answers) << c.peer << " and the library disagree";
}

INSTANTIATE_TEST_SUITE_P(Peers, InteropTest,
                         testing::Values(InteropCase{"zeep", false, "http://www.corvane.example"},
                                         InteropCase{"zeep", true, "http://www.corvane.example"},
                                         InteropCase{"zeep", false, "http://vendor.test/mfp"},
                                         InteropCase{"node-soap", false, "http://www.corvane.example"},
                                         InteropCase{"node-soap", true, "http://www.corvane.example"},
                                         InteropCase{"node-soap", false, "http://vendor.test/mfp"}),
                         case_name);

}  // namespace
