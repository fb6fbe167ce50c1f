#include "user_commands.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "calls.h"
#include "output.h"

namespace corvane_cli {
namespace {

int users_list(Session& session, const CommandLine& line) {
    const unsigned chunk =
        static_cast<unsigned>(std::strtoul(line.value("chunk", "100").c_str(), nullptr, 10));
    auto created = call_for<corvane::ResultInfo_Enum>(
        session, [&](corvane::MfpSoapClient& c) { return c.service_create_user_info_enum(chunk); });
    const std::string why = failure(created);
    if (!why.empty()) return fail(why);
    const unsigned handle = created.results[0].full->get_enumeration();
    auto listed = call_for<corvane::ResultInfo_UserList>(
        session, [&](corvane::MfpSoapClient& c) { return c.service_get_user_info_list(handle); });
    // The enumeration holds memory on the device until it is released.
    auto released = call_for<corvane::ResultInfo_Enum>(
        session, [&](corvane::MfpSoapClient& c) { return c.service_release_user_info_enum(handle); });
    const std::string release_why = failure(released);
    if (!release_why.empty())
        std::fprintf(stderr, "corvane: warning: the device kept enumeration %u: %s\n", handle,
                     printable(release_why).c_str());
    const std::string list_why = failure(listed);
    if (!list_why.empty()) return fail(list_why);

    const std::vector<corvane::UserInfo>& users = listed.results[0].full->get_list();
    if (line.json) {
        Json json;
        json.begin_object().key("users").begin_array();
        for (const corvane::UserInfo& u : users) {
            json.begin_object()
                .key("id").value(u.get_user_id())
                .key("login").value(u.get_user_login_name())
                .key("name").value(u.get_user_name())
                .key("reading").value(u.get_user_name_kana())
                .end_object();
        }
        json.end_array().end_object();
        print(json.text() + "\n");
    } else {
        Table table({"ID", "LOGIN", "NAME", "READING"});
        for (const corvane::UserInfo& u : users)
            table.add({u.get_user_id(), u.get_user_login_name(), u.get_user_name(),
                       u.get_user_name_kana()});
        print(table.text());
    }
    return EXIT_OK;
}

}  // namespace

int run_user_command(Session& session, const CommandLine& line) {
    if (line.command == "list") return users_list(session, line);
    return fail("unknown users command " + line.command, EXIT_USAGE);
}

}  // namespace corvane_cli
