// A host that links gSOAP code of its own (host.h, generated in the global namespace, with its
// own SOAP header and its own namespace table) together with the shared corvane, and uses both:
// an echo exchange of its own on loopback, then a box detail through the library from a
// corvane-sim. Each side must run on its own generated code. The host's header callbacks are
// compiled under other names (tests/CMakeLists.txt) and reached through the wrappers below,
// which carry the global names that the SOAP runtime calls; a wrapper called for a context the
// host did not make has been called by the library.
#include <corvane/corvane.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include "soapH.h"

// The host's own namespace table: the global `namespaces` of the runtime.
#include "hst.nsmap"

// The generated definitions, under the names given at their compilation.
int host_generated_getheader(struct soap* soap);
int host_generated_putheader(struct soap* soap);
void host_generated_serializeheader(struct soap* soap);
void host_generated_header(struct soap* soap);

namespace {

int host_tag;  // the `user` of every context the host makes
std::atomic<int> own_calls{0};
std::atomic<int> foreign_calls{0};

void note(struct soap* soap) {
    if (soap->user == &host_tag)
        ++own_calls;
    else
        ++foreign_calls;
}

int fail(const std::string& what) {
    std::fprintf(stderr, "host: %s\n", what.c_str());
    return 1;
}

struct soap* host_context() {
    struct soap* soap = soap_new1(SOAP_C_UTFSTRING);
    soap->user = &host_tag;
    soap->accept_timeout = 10;
    soap->recv_timeout = 10;
    soap->send_timeout = 10;
    return soap;
}

void free_context(struct soap* soap) {
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
}

// The host's own exchange: a request with its header to its own service and back.
std::string own_exchange() {
    struct soap* server = host_context();
    server->bind_flags = SO_REUSEADDR;
    if (!soap_valid_socket(soap_bind(server, "127.0.0.1", 0, 2))) {
        free_context(server);
        return "cannot bind its own service";
    }
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    getsockname(server->master, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    std::thread serving([server] {
        if (soap_valid_socket(soap_accept(server))) soap_serve(server);
    });

    struct soap* client = host_context();
    soap_header(client);
    client->header->hst__Trace = soap_strdup(client, "host-42");
    char text[] = "hello";
    char* echo = nullptr;
    const int status = soap_call_hst__echo(client, endpoint.c_str(), nullptr, text, &echo);
    serving.join();
    std::string problem;
    if (status != SOAP_OK)
        problem = "its own call failed with " + std::to_string(status);
    else if (!echo || std::strcmp(echo, "hello") != 0)
        problem = "its own call echoed something else";
    else if (!client->header || !client->header->hst__Trace ||
             std::strcmp(client->header->hst__Trace, "seen host-42") != 0)
        problem = "its own header did not come back from its service";
    free_context(client);
    free_context(server);
    return problem;
}

// corvane-sim on a free loopback port; it stops by itself after a minute in any case.
pid_t start_simulator(std::string& port) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        execl(CORVANE_SIM_PATH, CORVANE_SIM_PATH, "--http-port", "0", "--https-port", "-1",
              "--exit-after", "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    std::smatch m;
    const std::regex line("http 127\\.0\\.0\\.1:([0-9]+)\n");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid > 0 && !std::regex_search(text, m, line) &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    if (std::regex_search(text, m, line)) port = m[1];
    return pid;
}

void stop_simulator(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// A box detail through the library; empty when the device's box 2 came back as seeded.
std::string library_call(const std::string& port) {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    int code = -1;
    std::string name, owner;
    corvane::MfpSoapClient client;
    const std::string server = "http://127.0.0.1:" + port +
                               corvane::get_endpoint_path(corvane::SID_GET_DETAIL_BOX_INFORMATION);
    if (!client.set_server(server.c_str(), false)) return "set_server refused " + server;
    corvane::FunctionCallback callback([&](corvane::ResultInfo& r) {
        std::lock_guard<std::mutex> lock(mutex);
        code = r.get_result_code();
        if (auto* info = dynamic_cast<corvane::ResultInfo_BoxInfo*>(&r)) {
            if (auto* box = dynamic_cast<const corvane::BoxInfo*>(&info->get_base_box_info())) {
                name = box->get_name();
                owner = box->get_owner_id();
            }
        }
        done = true;
        cv.notify_all();
    });
    client.set_callback(callback);
    if (!client.start_service(1)) return "start_service failed";
    if (client.service_box_get_info(corvane::BoxHandle(corvane::BOX_TYPE_USER, "2", "")) <= 0) {
        client.stop_service();
        return "service_box_get_info was refused";
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return done; });
    }
    client.stop_service();
    std::lock_guard<std::mutex> lock(mutex);
    if (!done) return "no result within 20 seconds";
    if (code != corvane::RESULT_SUCCESS)
        return "the box detail ended with code " + std::to_string(code);
    if (name != "Design" || owner != "bob")
        return "box 2 read as \"" + name + "\" of \"" + owner + "\"";
    return "";
}

}  // namespace

int soap_getheader(struct soap* soap) {
    note(soap);
    return host_generated_getheader(soap);
}

int soap_putheader(struct soap* soap) {
    note(soap);
    return host_generated_putheader(soap);
}

void soap_serializeheader(struct soap* soap) {
    note(soap);
    host_generated_serializeheader(soap);
}

void soap_header(struct soap* soap) {
    note(soap);
    host_generated_header(soap);
}

// The host's service: the answer's header tells that the request's header was read.
int hst__echo(struct soap* soap, char* text, char** echo) {
    const std::string trace =
        soap->header && soap->header->hst__Trace ? soap->header->hst__Trace : "";
    soap_header(soap);
    soap->header->hst__Trace = soap_strdup(soap, ("seen " + trace).c_str());
    *echo = text;
    return SOAP_OK;
}

int main() {
    // Started before any thread exists.
    std::string port;
    const pid_t simulator = start_simulator(port);
    if (port.empty()) {
        stop_simulator(simulator);
        return fail("corvane-sim did not start");
    }
    std::string problem = own_exchange();
    if (problem.empty()) problem = library_call(port);
    stop_simulator(simulator);
    if (!problem.empty()) return fail(problem);
    // The SOAP runtime reached the host's header code by name for the host's exchange, and
    // nothing of the library's exchange went through it.
    if (own_calls == 0) return fail("the runtime never called the host's header functions");
    if (foreign_calls != 0)
        return fail("the library called the host's SOAP header functions " +
                    std::to_string(foreign_calls.load()) + " times");
    std::printf(
        "host: own exchange and library call done; %d calls of the host's header code, all "
        "for its own contexts\n",
        own_calls.load());
    return 0;
}
