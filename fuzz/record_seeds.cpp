// Records the seeds of the answer targets from the simulator's own answers: a simulator in a
// child process on a free loopback port, the library's calls against it with every byte each
// connection received kept, and each call written as an input of its target (the operation's
// index, then its answers). The detail answer is also written wrapped in a MIME and an MTOM
// package with a base64 part, and chunked. Each seed is then replayed through its target's
// exchange, which must give the result the live call gave: otherwise the fuzzing would not
// be reading what a device sends. Usage: fuzz_record_seeds CORPUS_DIR
#include <corvane/corvane.h>

#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "answer_target.h"
#include "fake_device.h"
#include "operations.h"
#include "legacy/soap_toolkit.h"
#include "sim/legacy_answer.h"
#include "sim/simulator.h"
#include <corvane/image_results.h>

namespace {
using namespace corvane;

template <size_t N>
int index_of(const SERVICE_ID (&ids)[N], SERVICE_ID id) {
    for (size_t i = 0; i < N; ++i)
        if (ids[i] == id) return static_cast<int>(i);
    return -1;
}

struct Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    int done = 0;
    unsigned enumeration = 0;
    std::string summary;
    std::string token;  // of the last login, for the logout that follows it
    ENCODE_TYPE encode = ENCODE_TYPE_HEX;
};

// The operation at `index` of a target's table.
SERVICE_ID operation_of(const std::string& t, int index) {
    using namespace corvane_fuzz;
    return t == "box_answers"          ? BOX_OPERATIONS[index]
           : t == "doc_answers"        ? DOCUMENT_OPERATIONS[index]
           : t == "picture_answers"    ? PICTURE_OPERATIONS[index]
           : t == "doc_change_answers" ? DOCUMENT_CHANGE_OPERATIONS[index]
           : t == "user_answers"       ? USER_OPERATIONS[index]
           : t == "auth_answers"       ? AUTH_OPERATIONS[index]
                                       : BULK_OPERATIONS[index];
}

// A seed through its target's exchange, as the target runs it.
std::unique_ptr<ResultInfo> replay(const std::string& t, const std::string& bytes) {
    using namespace corvane_fuzz;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t size = bytes.size();
    if (t == "box_answers") return run_exchange(BOX_OPERATIONS, data, size);
    if (t == "doc_answers") return run_exchange(DOCUMENT_OPERATIONS, data, size);
    if (t == "picture_answers") return run_exchange(PICTURE_OPERATIONS, data, size);
    if (t == "doc_change_answers") return run_exchange(DOCUMENT_CHANGE_OPERATIONS, data, size);
    if (t == "user_answers") return run_exchange(USER_OPERATIONS, data, size);
    if (t == "auth_answers") return run_exchange(AUTH_OPERATIONS, data, size);
    return run_exchange(BULK_OPERATIONS, data, size, fill_bulk_request);
}

struct Seed {
    std::string target, name, bytes, live;
    SERVICE_ID id;
};

// An answer's body, after its HTTP headers.
std::string body_of(const std::string& answer) {
    const size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

// The first element of an envelope's Body as its own document, for the legacy readers.
std::string body_element_text(const std::string& envelope) {
    XmlDocument doc;
    if (!doc.parse(envelope)) return std::string();
    const XmlNode body = legacy::find_body(doc);
    if (!body) return std::string();
    for (XmlNode c = body.first_child(); c; c = c.next_sibling())
        if (c.is_element()) {
            const size_t open = envelope.find("<" + c.name());
            const size_t close = envelope.rfind("</" + c.name() + ">");
            if (open == std::string::npos || close == std::string::npos) return std::string();
            return envelope.substr(open, close + c.name().size() + 3 - open);
        }
    return std::string();
}

bool write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

std::string join(int index, const std::vector<std::string>& answers) {
    std::string s(1, static_cast<char>(index));
    for (size_t i = 0; i < answers.size(); ++i) {
        if (i) s += corvane_fuzz::ANSWER_SEPARATOR;
        s += answers[i];
    }
    return s;
}

// The same answer in another package: its headers with `content_type` and the body `body`.
std::string repackage(const std::string& answer, const std::string& content_type,
                      const std::string& body, bool chunked) {
    std::string out = "HTTP/1.1 200 OK\r\nContent-Type: " + content_type + "\r\n";
    if (chunked) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx", body.size());
        return out + "Transfer-Encoding: chunked\r\n\r\n" + size + "\r\n" + body + "\r\n0\r\n\r\n";
    }
    (void)answer;
    return out + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_record_seeds CORPUS_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    int to_parent[2], to_child[2];
    if (pipe(to_parent) != 0 || pipe(to_child) != 0) return 3;
    const pid_t child = fork();
    if (child == 0) {
        // The simulator's process; it ends when the recorder closes its pipe.
        close(to_parent[0]);
        close(to_child[1]);
        sim::Simulator device;
        sim::Simulator::Options options;
        options.https_port = -1;
        if (!device.start(options)) _exit(3);
        const int port = device.http_port();
        if (::write(to_parent[1], &port, sizeof port) != sizeof port) _exit(3);
        // Each byte the recorder sends names the form the next pictures go out in.
        char c;
        while (::read(to_child[0], &c, 1) > 0) {
            std::lock_guard<std::mutex> lock(device.state().mutex);
            device.state().binary_mode = c == 'M'   ? sim::BinaryMode::MTOM
                                         : c == 'S' ? sim::BinaryMode::MIME
                                                    : sim::BinaryMode::INLINE;
            // A job answers "PREPARING_NOW" once before its file, so that its seed shows it.
            device.state().download_preparing_answers = 1;
            if (::write(to_parent[1], &c, 1) != 1) _exit(3);
        }
        device.stop();
        _exit(0);
    }
    close(to_parent[1]);
    close(to_child[0]);
    int port = 0;
    if (::read(to_parent[0], &port, sizeof port) != sizeof port) return 3;

    corvane_fuzz::start_recording();
    MfpSoapClient client;
    const std::string endpoint =
        "http://127.0.0.1:" + std::to_string(port) + "/ws/qv-wsdl/setting/box_information";
    client.set_server(endpoint.c_str(), false);
    // A seed is the answer of one connection: none is kept for the next request.
    client.set_keep_alive(false);
    Waiter w;
    FunctionCallback on_result([&](ResultInfo& r) {
        std::lock_guard<std::mutex> lock(w.mutex);
        if (auto* e = dynamic_cast<ResultInfo_Enum*>(&r)) w.enumeration = e->get_enumeration();
        if (auto* p = dynamic_cast<ResultInfo_DownloadPrepare*>(&r))
            w.enumeration = p->get_operation_id();
        if (auto* l = dynamic_cast<ResultInfo_LoginSystem*>(&r)) {
            w.token = l->get_token();
            w.encode = l->get_encode_type();
        }
        w.summary = corvane_fuzz::summary(r);
        ++w.done;
        w.cv.notify_all();
    });
    client.set_callback(on_result);
    client.start_service();

    int written = 0;
    int mismatched = 0;
    std::string detail, detail_summary;
    std::vector<Seed> seeds;
    // Runs one call, waits for its result and writes what it received as a seed of `target`.
    auto record = [&](const char* target, int index, const char* name,
                      const std::function<int()>& call) {
        int before;
        {
            std::lock_guard<std::mutex> lock(w.mutex);
            before = w.done;
        }
        if (call() < 0) {
            std::fprintf(stderr, "refused: %s\n", name);
            return;
        }
        std::unique_lock<std::mutex> lock(w.mutex);
        w.cv.wait(lock, [&] { return w.done > before; });
        const std::vector<std::string> answers = corvane_fuzz::take_recordings();
        if (std::string(name) == "detail" && !answers.empty()) {
            detail = answers[0];
            detail_summary = w.summary;
        }
        const SERVICE_ID id = operation_of(target, index);
        seeds.push_back({target, name, join(index, answers), w.summary, id});
    };
    using corvane_fuzz::BOX_OPERATIONS;
    using corvane_fuzz::DOCUMENT_OPERATIONS;
    auto box = [&](SERVICE_ID id) { return index_of(BOX_OPERATIONS, id); };
    auto doc = [&](SERVICE_ID id) { return index_of(DOCUMENT_OPERATIONS, id); };
    const BoxHandle user1(BOX_TYPE_USER, "1", "1111");
    const BoxHandle user2(BOX_TYPE_USER, "2", "");

    record("box_answers", box(SID_GET_DETAIL_BOX_INFORMATION), "detail",
           [&] { return client.service_box_get_info(user1); });
    record("box_answers", box(SID_GET_DETAIL_BOX_INFORMATION), "detail_wrong_password",
           [&] { return client.service_box_get_info(BoxHandle(BOX_TYPE_USER, "1", "0000")); });
    record("box_answers", box(SID_GET_POLLINGBOX_INFORMATION), "pollingbox",
           [&] { return client.service_get_pollingbox_information(); });
    record("box_answers", box(SID_UPDATE_POLLINGBOX_INFORMATION), "pollingbox_update",
           [&] { return client.service_fax_send_box_modify(true, false); });
    record("box_answers", box(SID_GET_USER_BOX_MAXIMUM_QUOTA_SIZE), "maxsize",
           [&] { return client.service_box_maximum_quota_size(1); });
    record("box_answers", box(SID_CREATE_BOX_ENUMERATION), "enum_create",
           [&] { return client.service_create_box_enum(BOX_TYPE_USER, 2); });
    const unsigned box_enum = w.enumeration;
    record("box_answers", box(SID_GET_BOX_INFORMATION), "listing",
           [&] { return client.service_get_box_info_enum(box_enum); });
    record("box_answers", box(SID_DESTROY_BOX_ENUMERATION), "enum_destroy",
           [&] { return client.service_destroy_box_enum(box_enum); });
    BoxInfo created;
    created.set_name("Archive");
    created.set_owner_id("dave");
    created.set_type(BOX_TYPE_USER);
    created.set_no("30");
    created.set_security_mode(SECURITY_MODE_SHARED);
    created.set_owner_type(OWNER_TYPE_LOCAL_USER);
    record("box_answers", box(SID_ADD_BOX), "add",
           [&] { return client.service_box_create(created); });
    record("box_answers", box(SID_UPDATE_BOX_INFORMATION), "update",
           [&] { return client.service_box_modify(user2, created); });
    record("box_answers", box(SID_DELETE_BOX), "delete",
           [&] { return client.service_box_remove({user2, BoxHandle(BOX_TYPE_USER, "77", "")}); });

    record("doc_answers", doc(SID_CREATE_DOCUMENT_ENUMERATION), "enum_create",
           [&] { return client.service_create_doc_enum(user1, 2); });
    const unsigned doc_enum = w.enumeration;
    record("doc_answers", doc(SID_GET_DOCUMENT_INFORMATION), "listing",
           [&] { return client.service_get_doc_info_enum(doc_enum); });
    record("doc_answers", doc(SID_DESTROY_DOCUMENT_ENUMERATION), "enum_destroy",
           [&] { return client.service_destroy_doc_enum(doc_enum); });
    record("doc_answers", doc(SID_CREATE_POLLINGBOX_DOCUMENT_ENUMERATION), "polling_enum_create",
           [&] { return client.service_create_pollingbox_doc_enum(5); });
    const unsigned polling_enum = w.enumeration;
    record("doc_answers", doc(SID_GET_POLLINGBOX_DOCUMENT_INFORMATION), "polling_listing",
           [&] { return client.service_get_pollingbox_doc_info(polling_enum); });
    record("doc_answers", doc(SID_DESTROY_POLLINGBOX_DOCUMENT_ENUMERATION), "polling_enum_destroy",
           [&] { return client.service_destroy_pollingbox_doc_enum(polling_enum); });

    // The pictures, in each form a device may send them. Calls that give one result each: the
    // fax box holds one document, the job converts one page into one file.
    using corvane_fuzz::PICTURE_OPERATIONS;
    auto pic = [&](SERVICE_ID id) { return index_of(PICTURE_OPERATIONS, id); };
    const BoxHandle fax1(BOX_TYPE_FAX_CONFIDENTIAL_RX, "1", "2222");
    // Into a directory that does not exist, as the fuzz targets do: no seed writes a file, and
    // each result says its save failed, live as replayed.
    client.set_download_dir("/nonexistent/corvane-fuzz");
    client.set_download_check_interval_msec(0);
    for (const char* form : {"inline", "mtom", "mime"}) {
        const char code = form[0] == 'i' ? 'I' : form[1] == 't' ? 'M' : 'S';
        char echoed = 0;
        if (::write(to_child[1], &code, 1) != 1 || ::read(to_parent[0], &echoed, 1) != 1) return 3;
        const std::string f = form;
        record("picture_answers", pic(SID_GET_DOCUMENT_THUMBNAIL), (f + "_thumbnail").c_str(),
               [&] { return client.service_doc_get_thumbnail(fax1); });
        record("picture_answers", pic(SID_GET_DOCUMENT_PREVIEW), (f + "_preview").c_str(),
               [&] { return client.service_doc_get_preview(user1, "Site plan", 1); });
        record("picture_answers", pic(SID_GET_POLLINGBOX_DOCUMENT_PREVIEW),
               (f + "_polling_preview").c_str(),
               [&] { return client.service_get_pollingbox_document_preview("Price list", 1); });
        record("picture_answers", pic(SID_PREPARE_DOWNLOADING_DATA), (f + "_prepare").c_str(), [&] {
            return client.service_prepare_download(user1, IMAGE_TYPE_JPEG, "Site plan",
                                                   BOX_TYPE_USER, FILE_SEPARATION_OFF,
                                                   COLOR_SELECTION_GRAYSCALE);
        });
        const unsigned job = w.enumeration;
        record("picture_answers", pic(SID_START_DOWNLOADING_DATA), (f + "_start").c_str(),
               [&] { return client.service_start_download(job); });
    }
    record("picture_answers", pic(SID_CANCEL_DOWNLOADING_DATA), "cancel",
           [&] { return client.service_cancel_download(w.enumeration); });

    // The calls that change documents, after the pictures that read them: a rename, a move
    // into the fax box, removals that name a document the box does not hold (a kept row), and
    // each box emptied.
    auto change = [&](SERVICE_ID id) { return index_of(corvane_fuzz::DOCUMENT_CHANGE_OPERATIONS, id); };
    record("doc_change_answers", change(SID_UPDATE_DOCUMENT_INFORMATION), "rename",
           [&] { return client.service_doc_modify(user1, "Site plan", "Site plan 2"); });
    record("doc_change_answers", change(SID_UPDATE_DOCUMENT_INFORMATION), "rename_missing",
           [&] { return client.service_doc_modify(user1, "No such plan", "Other"); });
    record("doc_change_answers", change(SID_MOVE_DOCUMENT), "move", [&] {
        return client.service_doc_move(user1, fax1, false, "Quarterly report", "Report");
    });
    record("doc_change_answers", change(SID_DELETE_DOCUMENT), "remove",
           [&] { return client.service_doc_remove(user1, {"Site plan 2", "No such plan"}); });
    record("doc_change_answers", change(SID_DELETE_ALL_DOCUMENT), "remove_all",
           [&] { return client.service_doc_remove_all(fax1); });
    record("doc_change_answers", change(SID_DELETE_POLLINGBOX_DOCUMENT), "polling_remove",
           [&] { return client.service_delete_pollingbox_document({"Price list", "No such list"}); });
    record("doc_change_answers", change(SID_DELETE_ALL_POLLINGBOX_DOCUMENT), "polling_remove_all",
           [&] { return client.service_delete_all_pollingbox_document(); });

    // The user list in chunks of two: the three users take two answers.
    auto user = [&](SERVICE_ID id) { return index_of(corvane_fuzz::USER_OPERATIONS, id); };
    record("user_answers", user(SID_CREATE_USER_INFORMATION_ENUMERATION), "enum_create",
           [&] { return client.service_create_user_info_enum(2); });
    const unsigned user_enum = w.enumeration;
    record("user_answers", user(SID_GET_USER_INFORMATION_LIST), "listing",
           [&] { return client.service_get_user_info_list(user_enum); });
    record("user_answers", user(SID_DESTROY_USER_INFORMATION_ENUMERATION), "enum_release",
           [&] { return client.service_release_user_info_enum(user_enum); });
    record("user_answers", user(SID_GET_USER_INFORMATION_LIST), "listing_released",
           [&] { return client.service_get_user_info_list(user_enum); });

    // The bulk registrations, each with a refusal where the device has one to give.
    auto bulk = [&](SERVICE_ID id) { return index_of(corvane_fuzz::BULK_OPERATIONS, id); };
    record("bulk_answers", bulk(SID_ADD_BOX_MAXTEST), "add_boxes",
           [&] { return client.service_add_box_maxtest(BOX_TYPE_USER, 40, 3); });
    record("bulk_answers", bulk(SID_DELETE_ALL_BOX), "delete_all_boxes",
           [&] { return client.service_delete_all_box(BOX_TYPE_USER); });
    std::vector<UserInfo> users(2);
    users[0].set_user_login_name("bulk0");
    users[0].set_user_name("Bulk user 0");
    users[1].set_user_login_name("alice");
    users[1].set_user_name("Alice again");
    record("bulk_answers", bulk(SID_ADD_USER_INFORMATION), "add_users",
           [&] { return client.service_add_user_information(users); });
    std::vector<PersonalAddress> people(2);
    people[0].set_name("Person 0");
    people[0].set_mail_address("person0@example.invalid");
    people[1].set_name("Person 1");
    people[1].set_fax_number("0123456789");
    record("bulk_answers", bulk(SID_ADD_PERSONAL_ADDRESS), "add_people",
           [&] { return client.service_add_personal_address(people); });
    std::vector<GroupAddress> groups(2);
    groups[0].set_name("Sales");
    groups[0].set_member_ids({1, 2});
    groups[1].set_name("Nobody known");
    groups[1].set_member_ids({2, 99});
    record("bulk_answers", bulk(SID_ADD_GROUP_ADDRESS), "add_groups",
           [&] { return client.service_add_group_address(groups); });

    // The session last: a login's token rides on every later call.
    auto auth = [&](SERVICE_ID id) { return index_of(corvane_fuzz::AUTH_OPERATIONS, id); };
    record("auth_answers", auth(SID_GET_AUTHENTICATION_STATUS), "status_logged_out",
           [&] { return client.service_get_authentication_status(); });
    record("auth_answers", auth(SID_LOGIN_SYSTEM), "login_refused", [&] {
        return client.service_login_system("alice", "not-her-password", AUTHENTICATION_TYPE_LOCAL);
    });
    record("auth_answers", auth(SID_LOGIN_SYSTEM), "login", [&] {
        return client.service_login_system("admin", "Admin-pass-1", AUTHENTICATION_TYPE_LOCAL);
    });
    record("auth_answers", auth(SID_GET_AUTHENTICATION_STATUS), "status",
           [&] { return client.service_get_authentication_status(); });
    const std::string token = w.token;
    const ENCODE_TYPE encode = w.encode;
    record("auth_answers", auth(SID_LOGOUT_SYSTEM), "logout",
           [&] { return client.service_logout_system(encode, token.c_str()); });
    record("auth_answers", auth(SID_LOGOUT_SYSTEM), "logout_again",
           [&] { return client.service_logout_system(encode, token.c_str()); });
    client.stop_service();

    // Two requests on one kept connection, as a client with keep-alive sends them: the
    // connection's bytes hold both answers. Each pair also gives the device that reads the
    // second request and closes: the first connection holds only the first answer, a second
    // one the answer to the second request (sent again only if it reads).
    // A client of its own for each pair, so that each pair starts on a new connection.
    std::unique_ptr<MfpSoapClient> kept_client;
    auto fresh = [&]() -> MfpSoapClient& {
        if (kept_client) kept_client->stop_service();
        kept_client = std::make_unique<MfpSoapClient>();
        kept_client->set_server(endpoint.c_str(), false);
        kept_client->set_keep_alive(true);
        kept_client->set_callback(on_result);
        kept_client->start_service();
        corvane_fuzz::take_recordings();
        return *kept_client;
    };
    auto kept_index = [&](SERVICE_ID id) { return index_of(corvane_fuzz::KEPT_OPERATIONS, id); };
    auto record_kept = [&](const char* name, SERVICE_ID a, SERVICE_ID b,
                           const std::function<int(MfpSoapClient&)>& first_call,
                           const std::function<int(MfpSoapClient&)>& second_call) {
        MfpSoapClient& kept = fresh();
        const std::function<int()> first = [&] { return first_call(kept); };
        const std::function<int()> second = [&] { return second_call(kept); };
        for (const auto* call : {&first, &second}) {
            int before;
            {
                std::lock_guard<std::mutex> lock(w.mutex);
                before = w.done;
            }
            if ((*call)() < 0) {
                std::fprintf(stderr, "refused: %s\n", name);
                return;
            }
            std::unique_lock<std::mutex> lock(w.mutex);
            w.cv.wait(lock, [&] { return w.done > before; });
        }
        const std::vector<std::string> connections = corvane_fuzz::take_recordings();
        std::string head;
        head += static_cast<char>(kept_index(a));
        head += static_cast<char>(kept_index(b));
        std::filesystem::create_directories(dir + "/kept_connection");
        if (connections.size() != 1) {
            std::fprintf(stderr, "kept_connection/%s: %zu connections\n", name, connections.size());
            ++mismatched;
            return;
        }
        // The two answers of the connection, one for each request.
        const size_t second_at = connections[0].find("HTTP/1.", 1);
        if (second_at == std::string::npos) {
            ++mismatched;
            return;
        }
        const std::string answer_a = connections[0].substr(0, second_at);
        const std::string answer_b = connections[0].substr(second_at);
        const std::string bytes = head + answer_a + corvane_fuzz::ANSWER_SEPARATOR + answer_b;
        written += write(dir + "/kept_connection/" + name, bytes);
        // Replayed, the pair must keep its one connection, each request sent once.
        auto check = [&](const std::string& seed_name, const std::string& seed, bool closed) {
            const corvane_fuzz::KeptPair pair = corvane_fuzz::run_kept_pair(
                corvane_fuzz::KEPT_OPERATIONS, reinterpret_cast<const uint8_t*>(seed.data()),
                seed.size(), corvane_fuzz::fill_bulk_request);
            const bool reads = (detail::operation(b).flags & detail::OP_READS) != 0;
            const size_t connections_used = corvane_fuzz::connections_made();
            const std::string seen =
                pair.results[1] ? corvane_fuzz::summary(*pair.results[1]) : "no result";
            // Closed: a read goes out once more on the second connection and is answered; a
            // change fails on the first, sent once.
            const bool as_expected =
                pair.results[0] && pair.results[0]->get_http_status() == 200 && pair.results[1] &&
                (!closed ? pair.sent[0] == 1 && pair.sent[1] == 1 && connections_used == 1 &&
                               pair.results[1]->get_http_status() == 200
                 : reads ? pair.sent[1] == 2 && connections_used == 2 &&
                               pair.results[1]->get_result_code() == RESULT_SUCCESS
                         : pair.sent[1] == 1 && connections_used == 1 &&
                               pair.results[1]->get_result_code() != RESULT_SUCCESS);
            if (!as_expected) ++mismatched;
            corvane_fuzz::start_recording();  // the live calls that follow are recorded again
            std::printf("kept_connection/%s: sent %zu+%zu on %zu connection(s)%s: %s\n",
                        seed_name.c_str(), pair.sent[0], pair.sent[1], connections_used,
                        as_expected ? "" : " (not as expected)", seen.substr(0, 120).c_str());
        };
        check(name, bytes, false);
        const std::string closed = head + answer_a + corvane_fuzz::ANSWER_SEPARATOR +
                                   corvane_fuzz::ANSWER_SEPARATOR + answer_b;
        written += write(dir + "/kept_connection/" + std::string(name) + "_closed", closed);
        check(std::string(name) + "_closed", closed, true);
    };
    record_kept("details_then_status", SID_GET_DETAIL_BOX_INFORMATION, SID_GET_AUTHENTICATION_STATUS,
                [&](MfpSoapClient& kept) { return kept.service_box_get_info(user1); },
                [&](MfpSoapClient& kept) { return kept.service_get_authentication_status(); });
    record_kept("details_then_removal", SID_GET_DETAIL_BOX_INFORMATION, SID_DELETE_BOX,
                [&](MfpSoapClient& kept) { return kept.service_box_get_info(user1); },
                [&](MfpSoapClient& kept) {
                    return kept.service_box_remove({BoxHandle(BOX_TYPE_USER, "77", "")});
                });
    record_kept("status_then_login", SID_GET_AUTHENTICATION_STATUS, SID_LOGIN_SYSTEM,
                [&](MfpSoapClient& kept) { return kept.service_get_authentication_status(); },
                [&](MfpSoapClient& kept) {
                    return kept.service_login_system("carol", "", AUTHENTICATION_TYPE_LOCAL);
                });
    if (kept_client) kept_client->stop_service();
    close(to_child[1]);
    int status = 0;
    waitpid(child, &status, 0);

    // The detail answer in the packages a device may use: MIME and MTOM with a base64 part
    // beside the envelope, and chunked.
    const size_t body_at = detail.find("\r\n\r\n");
    if (body_at != std::string::npos) {
        const std::string envelope = detail.substr(body_at + 4);
        const std::string part = "--==part==\r\nContent-Type: application/octet-stream\r\n"
                                 "Content-Transfer-Encoding: base64\r\nContent-ID: <data>\r\n\r\n"
                                 "AAECAwQFBgcICQoLDA0ODw==\r\n--==part==--\r\n";
        const std::string mime = "--==part==\r\nContent-Type: application/soap+xml; charset=utf-8"
                                 "\r\nContent-ID: <root>\r\n\r\n" + envelope + "\r\n" + part;
        const std::string mtom = "--==part==\r\nContent-Type: application/xop+xml; charset=utf-8; "
                                 "type=\"application/soap+xml\"\r\nContent-ID: <root>\r\n\r\n" +
                                 envelope + "\r\n" + part;
        const int index = box(SID_GET_DETAIL_BOX_INFORMATION);
        seeds.push_back({"box_answers", "detail_mime", join(index, {repackage(detail, "multipart/related; boundary=\"==part==\"; "
                                                        "type=\"application/soap+xml\"; start=\"<root>\"",
                                                mime, false)}), detail_summary, SID_GET_DETAIL_BOX_INFORMATION});
        seeds.push_back({"box_answers", "detail_mtom", join(index, {repackage(detail, "multipart/related; boundary=\"==part==\"; "
                                                        "type=\"application/xop+xml\"; start=\"<root>\"; "
                                                        "start-info=\"application/soap+xml\"",
                                                mtom, false)}), detail_summary, SID_GET_DETAIL_BOX_INFORMATION});
        seeds.push_back({"box_answers", "detail_chunked", join(index, {repackage(detail, "application/soap+xml; charset=utf-8",
                                                envelope, true)}), detail_summary, SID_GET_DETAIL_BOX_INFORMATION});
    }
    for (const Seed& seed : seeds) {
        auto replayed = replay(seed.target, seed.bytes);
        const std::string again = replayed ? corvane_fuzz::summary(*replayed) : "no result";
        // A picture's result names its request (box, document), which a replay leaves empty,
        // and a preview is written by the worker's route, which a replay does not run: what the
        // answers gave is the picture itself.
        auto answered = [&](const std::string& summary) {
            if (seed.target != "picture_answers") return summary;
            const size_t at = summary.find(" picture ");
            return at == std::string::npos ? summary : summary.substr(at);
        };
        if (answered(again) != answered(seed.live)) {
            ++mismatched;
            std::fprintf(stderr, "%s/%s: live [%s], replayed [%s]\n", seed.target.c_str(),
                         seed.name.c_str(), seed.live.c_str(), again.c_str());
        }
        std::printf("%s/%s: %s\n", seed.target.c_str(), seed.name.c_str(), again.substr(0, 160).c_str());
        std::filesystem::create_directories(dir + "/" + seed.target);
        if (write(dir + "/" + seed.target + "/" + seed.name, seed.bytes)) ++written;
    }
    // The same answers for the DOM readers: each envelope as a toolkit reply, and its Body's
    // element for the legacy reader of its operation; and the simulator's answers in the older
    // format, a result and a SOAP 1.1 fault.
    const auto& legacy_ids = corvane_fuzz::operations_with_results();
    for (const Seed& seed : seeds) {
        if (seed.name.find('_', 6) != std::string::npos && seed.name.compare(0, 6, "detail") == 0)
            continue;  // the packages hold the same envelope as the detail answer
        const size_t end = seed.bytes.find(corvane_fuzz::ANSWER_SEPARATOR);
        const std::string envelope = body_of(seed.bytes.substr(1, end == std::string::npos
                                                                      ? std::string::npos
                                                                      : end - 1));
        if (envelope.empty()) continue;
        const std::string name = seed.target.substr(0, 3) + "_" + seed.name;
        std::filesystem::create_directories(dir + "/toolkit_reply");
        written += write(dir + "/toolkit_reply/" + name,
                         std::string(1, static_cast<char>(seed.id)) + envelope);
        const std::string element = body_element_text(envelope);
        for (size_t i = 0; i < legacy_ids.size() && !element.empty(); ++i)
            if (legacy_ids[i] == seed.id) {
                std::filesystem::create_directories(dir + "/legacy_readers");
                written += write(dir + "/legacy_readers/" + name,
                                 std::string(1, static_cast<char>(i)) + element);
            }
    }
    // The older result format, as the unit tests of its readers hold it.
    const struct {
        SERVICE_ID id;
        const char* name;
        const char* text;
    } older[] = {
        {SID_GET_DETAIL_BOX_INFORMATION, "older_box_info",
         "<BOX_INFO><BoxBaseInfo type=\"FAX_CONFIDENTIAL_RX\" number=\"4\"/><name>Inbox</name>"
         "<owner>ann</owner><owner_type>NETWORK_USER</owner_type>"
         "<permission_setting>SHARED</permission_setting><quota_size>70</quota_size></BOX_INFO>"},
        {SID_GET_POLLINGBOX_INFORMATION, "older_polling_box_info",
         "<BOX_INFO><SendAutoDelete>true</SendAutoDelete></BOX_INFO>"},
        {SID_GET_BOX_INFORMATION, "older_box_info_list",
         "<BOX_INFO_LIST><information><common><number>1</number><type>USER</type><name>A</name>"
         "</common><access>PASSWORD</access></information><information><common><number>2"
         "</number><type>FAX_CONFIDENTIAL_RX</type><name>B</name></common><access>NONE</access>"
         "</information><stray>x</stray></BOX_INFO_LIST>"},
        {SID_GET_DOCUMENT_INFORMATION, "older_doc_info_list",
         "<DOC_INFO_LIST><information><common><name>Plan</name><page_count>3</page_count>"
         "</common><data_size>2048</data_size><form>GRAY</form></information><stray>x</stray>"
         "<document_information><name>Memo</name></document_information></DOC_INFO_LIST>"},
        {SID_GET_USER_INFORMATION_LIST, "older_user_info_list",
         "<USER_INFO_LIST><information><UserID>7</UserID><UserLoginName>ann</UserLoginName>"
         "<UserName>Ann</UserName></information><information><id>8</id><login_user_name>bob"
         "</login_user_name><user_name>Bob</user_name></information></USER_INFO_LIST>"},
    };
    for (const auto& o : older)
        for (size_t i = 0; i < legacy_ids.size(); ++i)
            if (legacy_ids[i] == o.id)
                written += write(dir + "/legacy_readers/" + o.name,
                                 std::string(1, static_cast<char>(i)) + o.text);
    sim::BodyElement method{true, "getBoxList", "http://www.corvane.example/ws/qv-wsdl/setting/box_information"};
    written += write(dir + "/toolkit_reply/legacy_result",
                     std::string(1, static_cast<char>(SID_GET_BOX_LIST)) +
                         body_of(sim::legacy_answer(method, nullptr)));
    sim::Fault fault;
    fault.soap_fault = true;
    fault.device_result = "INVALID_PASSWORD_ERROR";
    written += write(dir + "/toolkit_reply/legacy_fault",
                     std::string(1, static_cast<char>(SID_GET_BOX_LIST)) +
                         body_of(sim::legacy_answer(method, &fault)));
    std::printf("wrote %d seeds, %d replayed differently\n", written, mismatched);
    return written > static_cast<int>(seeds.size()) && mismatched == 0 && WIFEXITED(status) &&
                   WEXITSTATUS(status) == 0
               ? 0
               : 1;
}
