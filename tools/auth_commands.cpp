#include "auth_commands.h"

#include <algorithm>
#include <string>

#include "calls.h"
#include "output.h"

namespace corvane_cli {
namespace {

const char* method_word(corvane::AUTHENTICATION_TYPE type) {
    switch (type) {
    case corvane::AUTHENTICATION_TYPE_LOCAL: return "local";
    case corvane::AUTHENTICATION_TYPE_NETWORK: return "network";
    default: return "unspecified";
    }
}

corvane::AUTHENTICATION_TYPE method_of(const CommandLine& line) {
    if (!line.has("method")) return corvane::AUTHENTICATION_TYPE_UNSPECIFIED;
    return line.value("method") == "network" ? corvane::AUTHENTICATION_TYPE_NETWORK
                                             : corvane::AUTHENTICATION_TYPE_LOCAL;
}

void wipe(std::string& secret) { std::fill(secret.begin(), secret.end(), '\0'); }

// Logs in and out again: the token lives only between the two calls, in this function, and is
// neither printed nor logged.
int login(Session& session, const CommandLine& line) {
    auto in = session.call<&Client::service_login_system>(
        session.user().c_str(), session.password().c_str(), method_of(line));
    const std::string why = failure(in);
    if (!why.empty()) return fail("login failed: " + why);
    corvane::ResultInfo_LoginSystem& result = *in.results[0];
    std::string token = result.get_token();
    const corvane::ENCODE_TYPE encode = result.get_encode_type();
    result.set_token("");
    auto out = session.call<&Client::service_logout_system>(encode, token.c_str());
    wipe(token);
    const std::string logout_failed = failure(out);
    if (line.json) {
        Json json;
        json.begin_object()
            .key("user").value(session.user())
            .key("logged_in").value(true)
            .key("logged_out").value(logout_failed.empty())
            .end_object();
        print(json.text() + "\n");
    } else {
        print(key_value_text({{"user", session.user()},
                              {"login", "accepted"},
                              {"logout", logout_failed.empty() ? "done" : "failed"}}));
    }
    return logout_failed.empty() ? EXIT_OK : fail("logout failed: " + logout_failed);
}

int auth_status(Session& session, const CommandLine& line) {
    auto answer = session.call<&Client::service_get_authentication_status>();
    const std::string why = failure(answer);
    if (!why.empty()) return fail(why);
    const char* method = method_word(answer.results[0]->get_authentication_status_type());
    if (line.json) {
        Json json;
        json.begin_object().key("authentication").value(method).end_object();
        print(json.text() + "\n");
    } else {
        print(key_value_text({{"authentication", method}}));
    }
    return EXIT_OK;
}

}  // namespace

int run_auth_command(Session& session, const CommandLine& line) {
    if (line.command == "login") return login(session, line);
    if (line.command == "auth-status") return auth_status(session, line);
    return fail("unknown command " + line.command, EXIT_USAGE);
}

}  // namespace corvane_cli
