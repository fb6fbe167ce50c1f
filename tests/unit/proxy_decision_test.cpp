// The proxy decision over fake platform results: direct or proxy, the probe, credentials,
// what is read once, the log lines, and the facade's proxy operations.
#include <gtest/gtest.h>

#include <corvane/client.h>
#include <corvane/proxy.h>

#include <arpa/inet.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/log_capture.h"

using corvane::MfpSoapClient;
using corvane::ProxyInfo;
using corvane::ProxyPlatform;
using corvane_test::LogCapture;

namespace {

// inet_addr gives the address in network byte order, and all ones for text that is not dotted
// IPv4. It serves for addresses and masks alike.
uint32_t ipv4(const char* dotted) { return ::inet_addr(dotted); }

// Keeps copies of the arguments, as the pointers given to a probe need not outlive the call. Null
// user or password is stored as empty text, so `with_credentials` is what tells null from "".
struct ProbeCall {
    std::string host;
    bool with_credentials;
    std::string user, pass;
};

// Platform answers chosen by the test; every call is counted.
class FakePlatform : public ProxyPlatform {
public:
    // The defaults describe a machine with a working query, no proxy, no bypass text and no
    // interfaces; a test changes just what it needs.
    bool query_ok = true;
    int query_error = 0;
    std::string proxy;
    bool has_bypass = false;
    std::string bypass;
    IF_LIST_RESULT if_result = IF_LIST_OK;
    int if_error = 0;
    std::vector<InterfaceAddress> interfaces;
    // Status for a probe; false means the probe fails with `probe_error`.
    std::function<bool(const ProbeCall&, int&)> probe = [](const ProbeCall&, int& status) {
        // Unless a test replaces it, a probe succeeds with 200, which the decision reads as a
        // proxy without authentication.
        status = 200;
        return true;
    };
    std::string probe_error = "connection refused";

    // These counters let tests prove that settings were kept and not read again.
    int query_calls = 0, bypass_calls = 0, if_calls = 0;
    std::vector<ProbeCall> probes;

    bool query_system_proxy(std::string& out, int& error) override {
        ++query_calls;
        error = query_error;
        // The proxy text is handed over even when the query is set to fail, so a caller has to go
        // by the return value and not by an empty text.
        out = proxy;
        return query_ok;
    }
    bool read_proxy_bypass(std::string& text) override {
        ++bypass_calls;
        text = bypass;
        return has_bypass;
    }
    IF_LIST_RESULT list_local_interfaces(std::vector<InterfaceAddress>& out, int& error) override {
        ++if_calls;
        // A failing listing hands back an empty list even if interfaces were added, so a test can
        // set up a matching interface and show that it is not used.
        out = if_result == IF_LIST_OK ? interfaces : std::vector<InterfaceAddress>();
        error = if_error;
        return if_result;
    }
    bool proxy_probe(const char* host, const char* user, const char* pass, int& status,
                     std::string& error) override {
        // Credentials count as sent when both pointers are non-null, even if the texts are empty.
        ProbeCall c{host ? host : "", user && pass, user ? user : "", pass ? pass : ""};
        // Recorded before the answer is chosen, so failed probes are counted too.
        probes.push_back(c);
        if (probe(c, status)) return true;
        error = probe_error;
        return false;
    }

    void add_interface(const char* address, const char* mask) {
        interfaces.push_back({ipv4(address), ipv4(mask)});
    }
    // A proxy that wants exactly these credentials.
    void require_credentials(const std::string& user, const std::string& pass) {
        // The credentials are copied because the function outlives this call. It returns true even
        // for 407: a proxy that refuses has still answered, and false is kept for a probe that got
        // no status.
        probe = [user, pass](const ProbeCall& c, int& status) {
            status = c.with_credentials && c.user == user && c.pass == pass ? 200 : 407;
            return true;
        };
    }
};

// --- the decision as a table ----------------------------------------------------------------

struct DecisionCase {
    // Also becomes the test's name, so it must be unique and hold just letters, digits and
    // underscores.
    const char* name;
    const char* system_proxy;  // null: the query fails
    // Entries may be separated by semicolons, blanks, commas, tabs or newlines. The rows use
    // address prefixes such as "192.168.*", domain suffixes such as "*.office.lan" and the special
    // entry "<local>", which stands for the segments of the local interfaces.
    const char* bypass;        // null: no bypass text
    // Compared with the domain entries, with case counting. "printer.office.lan" matches
    // "*.office.lan", but "office.lan" does not, as the entry keeps its leading dot.
    const char* host;
    const char* ip;
    int probe_status;  // 0: the probe fails
    bool use_proxy;
    // A bypassed proxy is still reported: with "proxy.lan:8080" and a matching entry, `use_proxy`
    // is false but proxy and port are filled. They are empty when there is no system proxy or the
    // query fails.
    const char* proxy;
    // A missing or empty port gives "80". Colons at the start and inside an IPv6 bracket do not
    // end the host, so "[fd00::1]:3128" splits into "[fd00::1]" and "3128".
    const char* port;
    // Stays unknown for a direct connection, because no probe is made, and for a failed probe.
    ProxyInfo::PROXY_TYPE type;
    bool need_auth;
    const char* connect_line;
};

// One local interface in 10.0.0.0/24 for every case.
const DecisionCase kDecisions[] = {
    {"no_system_proxy_goes_direct", "", "192.168.*", "printer", "192.168.5.7", 200, false, "", "",
     ProxyInfo::PROXY_TYPE_UNKNOWN, false, "ProxyInfo::set_host() - Connect[Direct]"},
    {"failed_query_goes_direct", nullptr, nullptr, "printer", "172.16.0.9", 200, false, "", "",
     ProxyInfo::PROXY_TYPE_UNKNOWN, false, "ProxyInfo::set_host() - Connect[Direct]"},
    {"host_without_port_gives_80", "proxy.lan", nullptr, "printer", "172.16.0.9", 200, true,
     "proxy.lan", "80", ProxyInfo::PROXY_TYPE_NO_AUTH, false,
     "ProxyInfo::set_host() - Connect[Proxy]Proxy[No Auth]"},
    {"empty_port_gives_80", "proxy.lan:", nullptr, "printer", "172.16.0.9", 200, true, "proxy.lan",
     "80", ProxyInfo::PROXY_TYPE_NO_AUTH, false,
     "ProxyInfo::set_host() - Connect[Proxy]Proxy[No Auth]"},
    {"leading_colons_skipped", "::proxy.lan:3128", nullptr, "printer", "172.16.0.9", 200, true,
     "proxy.lan", "3128", ProxyInfo::PROXY_TYPE_NO_AUTH, false,
     "ProxyInfo::set_host() - Connect[Proxy]Proxy[No Auth]"},
    {"bracketed_ipv6_proxy_keeps_its_colons", "[fd00::1]:3128", nullptr, "printer", "172.16.0.9",
     200, true, "[fd00::1]", "3128", ProxyInfo::PROXY_TYPE_NO_AUTH, false,
     "ProxyInfo::set_host() - Connect[Proxy]Proxy[No Auth]"},
    {"address_entry_goes_direct", "proxy.lan:8080", "<local>;192.168.*", "printer", "192.168.5.7",
     200, false, "proxy.lan", "8080", ProxyInfo::PROXY_TYPE_UNKNOWN, false,
     "ProxyInfo::set_host() - Connect[Direct]"},
    {"local_segment_goes_direct_by_local", "proxy.lan:8080", "<local>;192.168.*", "printer",
     "10.0.0.77", 200, false, "proxy.lan", "8080", ProxyInfo::PROXY_TYPE_UNKNOWN, false,
     "ProxyInfo::set_host() - Connect[Direct]"},
    {"local_segment_without_local_entry_uses_proxy", "proxy.lan:8080", "192.168.*", "printer",
     "10.0.0.77", 200, true, "proxy.lan", "8080", ProxyInfo::PROXY_TYPE_NO_AUTH, false,
     "ProxyInfo::set_host() - Connect[Proxy]Proxy[No Auth]"},
    {"local_entry_is_case_sensitive", "proxy.lan:8080", "<LOCAL>", "printer", "10.0.0.77", 200,
     true, "proxy.lan", "8080", ProxyInfo::PROXY_TYPE_NO_AUTH, false,
     "ProxyInfo::set_host() - Connect[Proxy]Proxy[No Auth]"},
    {"no_entry_matches", "proxy.lan:8080", "<local>;192.168.*", "printer", "172.16.1.1", 200, true,
     "proxy.lan", "8080", ProxyInfo::PROXY_TYPE_NO_AUTH, false,
     "ProxyInfo::set_host() - Connect[Proxy]Proxy[No Auth]"},
    {"full_address_entry_is_one_host", "proxy.lan:8080", "172.16.1.1", "printer", "172.16.1.2", 200,
     true, "proxy.lan", "8080", ProxyInfo::PROXY_TYPE_NO_AUTH, false,
     "ProxyInfo::set_host() - Connect[Proxy]Proxy[No Auth]"},
    {"domain_suffix_goes_direct", "proxy.lan:8080", "*.office.lan", "printer.office.lan",
     "172.16.1.1", 200, false, "proxy.lan", "8080", ProxyInfo::PROXY_TYPE_UNKNOWN, false,
     "ProxyInfo::set_host() - Connect[Direct]"},
    {"bare_domain_does_not_match_dotted_entry", "proxy.lan:8080", "*.office.lan", "office.lan",
     "172.16.1.1", 200, true, "proxy.lan", "8080", ProxyInfo::PROXY_TYPE_NO_AUTH, false,
     "ProxyInfo::set_host() - Connect[Proxy]Proxy[No Auth]"},
    {"only_first_occurrence_counts", "proxy.lan:8080", "*.office.lan", "a.office.lan.office.lan",
     "172.16.1.1", 200, true, "proxy.lan", "8080", ProxyInfo::PROXY_TYPE_NO_AUTH, false,
     "ProxyInfo::set_host() - Connect[Proxy]Proxy[No Auth]"},
    {"domain_match_is_case_sensitive", "proxy.lan:8080", "*.Office.lan", "printer.office.lan",
     "172.16.1.1", 200, true, "proxy.lan", "8080", ProxyInfo::PROXY_TYPE_NO_AUTH, false,
     "ProxyInfo::set_host() - Connect[Proxy]Proxy[No Auth]"},
    {"separators_blank_comma_tab_newline", "proxy.lan:8080", " ,\t.example\n172.16 ;", "printer",
     "172.16.1.1", 200, false, "proxy.lan", "8080", ProxyInfo::PROXY_TYPE_UNKNOWN, false,
     "ProxyInfo::set_host() - Connect[Direct]"},
    {"proxy_answering_407_wants_credentials", "proxy.lan:8080", nullptr, "printer", "172.16.1.1",
     407, true, "proxy.lan", "8080", ProxyInfo::PROXY_TYPE_AUTH, true,
     "ProxyInfo::set_host() - Connect[Proxy]Proxy[Auth]"},
    {"failed_probe_leaves_type_unknown", "proxy.lan:8080", nullptr, "printer", "172.16.1.1", 0, true,
     "proxy.lan", "8080", ProxyInfo::PROXY_TYPE_UNKNOWN, false,
     "ProxyInfo::set_host() - Connect[Proxy]Proxy[Unknown]"},
};

class DecisionTable : public ::testing::TestWithParam<DecisionCase> {};

}  // namespace

// The row sets the answers of the fake, set_host() turns them into a decision, and the getters,
// the recorded probes and the log are then compared with the row. A null proxy or bypass becomes a
// false return, not just an empty text.
TEST_P(DecisionTable, DecidesConnectionProxyAndType) {
    const DecisionCase& c = GetParam();
    auto fake = std::make_shared<FakePlatform>();
    fake->query_ok = c.system_proxy != nullptr;
    fake->query_error = 12;
    fake->proxy = c.system_proxy ? c.system_proxy : "";
    fake->has_bypass = c.bypass != nullptr;
    fake->bypass = c.bypass ? c.bypass : "";
    fake->add_interface("10.0.0.5", "255.255.255.0");
    const int status = c.probe_status;
    fake->probe = [status](const ProbeCall&, int& s) {
        s = status;
        return status != 0;
    };

    LogCapture log;
    ProxyInfo info(fake);
    // The returned type and get_proxy_type() must agree, so both are held against the same column.
    EXPECT_EQ(info.set_host(c.host, c.ip), c.type);
    EXPECT_EQ(info.is_use_proxy(), c.use_proxy);
    EXPECT_STREQ(info.get_proxy(), c.proxy);
    EXPECT_STREQ(info.get_port(), c.port);
    EXPECT_EQ(info.get_proxy_type(), c.type);
    EXPECT_EQ(info.is_auth_proxy(), c.type == ProxyInfo::PROXY_TYPE_AUTH);
    // No credentials are sent in this table, so a need for them appears exactly where the type is
    // AUTH. Once auth() succeeds the need is gone.
    EXPECT_EQ(info.is_need_auth_proxy(), c.need_auth);
    EXPECT_STREQ(info.get_host(), c.host);
    // Only a connection through the proxy is probed, and without credentials.
    ASSERT_EQ(fake->probes.size(), c.use_proxy ? 1u : 0u);
    if (c.use_proxy) {
        EXPECT_EQ(fake->probes[0].host, c.host);
        EXPECT_FALSE(fake->probes[0].with_credentials);
    }
    EXPECT_EQ(log.count_message(c.connect_line), 1) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Cases, DecisionTable, ::testing::ValuesIn(kDecisions),
                         [](const ::testing::TestParamInfo<DecisionCase>& i) {
                             // Replaces the default index with the row's name, so that a failing
                             // decision can be told from the test list.
                             return std::string(i.param.name);
                         });

// --- sequences and log lines ----------------------------------------------------------------

namespace {
struct ProxyFixture : ::testing::Test {
    // Shared with the ProxyInfo under test, so a test can change the answers after the object was
    // built and between calls.
    std::shared_ptr<FakePlatform> fake = std::make_shared<FakePlatform>();
    LogCapture log;
    void SetUp() override {
        fake->proxy = "proxy.lan:8080";
        fake->has_bypass = true;
        fake->bypass = "<local>;192.168.*";
        fake->add_interface("10.0.0.5", "255.255.255.0");
    }
};
}  // namespace

TEST_F(ProxyFixture, LogsEveryStepOfTheDecision) {
    ProxyInfo info(fake);
    info.set_host("printer", "192.168.5.7");
    const std::vector<std::string> expected = {
        "ProxyInfo::load_network_if_list() - NetworkIF Count[1]",
        " - NetworkInterfaceInfo IP[10.0.0.5] Mask[255.255.255.0] Net[10.0.0.0]",
        "ProxyInfo::load_proxy_info() - proxy[proxy.lan:8080]",
        "ProxyInfo::load_direct_conn_net_list() - Resistory:Key[ProxyOverride]Val[<local>;192.168.*]",
        " - NetworkAddressInfo Type[Address] Value[192.168.] -> NetAddr[192.168.0.0]Mask[255.255.0.0]",
        "ProxyInfo::is_same_segent() [0] mask[255.255.255.0] Host(ip[192.168.5.7]net[192.168.5.0]) "
        "if(ip[10.0.0.5]net[10.0.0.0]) ...[NO]",
        "ProxyInfo::is_direct_conn() [0] Addr(Net[192.168.0.0]Mask[255.255.0.0]) <---> "
        "Host(IP[192.168.5.7]Net[192.168.0.0]) ...[YES]",
        "ProxyInfo::set_host() - Connect[Direct]",
    };
    std::vector<std::string> got;
    // Reduces the line to its message, so the expected texts need no other parts of the log line.
    for (const std::string& l : log.lines()) got.push_back(corvane_test::message_of(l));
    EXPECT_EQ(got, expected);
}

TEST_F(ProxyFixture, LogsDomainComparisonsAndTheProbeStatus) {
    fake->bypass = "*.office.lan";
    fake->probe = [](const ProbeCall&, int& s) {
        s = 407;
        return true;
    };
    ProxyInfo info(fake);
    // ".office.lan" occurs twice in this host. The first occurrence starts right after "a" and
    // does not reach the end of the name, so the comparison says NO and the proxy is probed.
    info.set_host("a.office.lan.office.lan", "172.16.1.1");
    EXPECT_EQ(log.count_message(" - NetworkAddressInfo Type[Domain ] Value[.office.lan]"), 1);
    EXPECT_EQ(log.count_message("ProxyInfo::is_direct_conn() [0] Domain[.office.lan] <---> "
                                "Host[a.office.lan.office.lan] ...[NO]"),
              1);
    EXPECT_EQ(log.count_message("ProxyInfo::set_host() - httpStatus[407]"), 1);
}

TEST_F(ProxyFixture, SettingsAreReadOnceAndTheProbeRunsOnce) {
    ProxyInfo info(fake);
    EXPECT_EQ(info.set_host("a", "172.16.1.1"), ProxyInfo::PROXY_TYPE_NO_AUTH);
    EXPECT_TRUE(info.is_use_proxy());
    // The connection is recomputed per device; settings and the probe's answer are kept.
    EXPECT_EQ(info.set_host("b", "192.168.1.1"), ProxyInfo::PROXY_TYPE_NO_AUTH);
    // The second device matches "192.168.*" and goes direct, yet set_host() still returned
    // NO_AUTH: the type belongs to the proxy and is kept from the first probe.
    EXPECT_FALSE(info.is_use_proxy());
    EXPECT_EQ(info.set_host("c", "172.16.9.9"), ProxyInfo::PROXY_TYPE_NO_AUTH);
    EXPECT_TRUE(info.is_use_proxy());
    EXPECT_EQ(fake->query_calls, 1);
    EXPECT_EQ(fake->if_calls, 1);
    EXPECT_EQ(fake->bypass_calls, 1);
    // The third device goes through the proxy again and reuses the first answer.
    EXPECT_EQ(fake->probes.size(), 1u);
}

TEST_F(ProxyFixture, FailedQueryIsRetriedWithTheInterfaces) {
    // The proxy text from SetUp stays in place, so the direct connection below results from the
    // failed query and not from a missing proxy.
    fake->query_ok = false;
    fake->query_error = 87;
    ProxyInfo info(fake);
    info.set_host("a", "172.16.1.1");
    EXPECT_FALSE(info.is_use_proxy());
    EXPECT_EQ(log.count_message("ProxyInfo::load_proxy_info() - InternetQueryOption() failed! Error[87]"), 1);
    // The bypass text has no use without a proxy, so it is not read after a failed query.
    EXPECT_EQ(fake->bypass_calls, 0);
    fake->query_ok = true;
    info.set_host("a", "172.16.1.1");
    EXPECT_TRUE(info.is_use_proxy());
    EXPECT_EQ(fake->query_calls, 2);
    // The retry reads the interfaces again along with the proxy, although their first listing had
    // succeeded.
    EXPECT_EQ(fake->if_calls, 2);
    info.set_host("a", "172.16.1.1");
    // The successful query ends the retries; the third set_host() uses what was kept.
    EXPECT_EQ(fake->query_calls, 2);
}

TEST_F(ProxyFixture, FailedProbeIsRepeatedUntilOneSucceeds) {
    // Captured by reference, so flipping it later changes the answer of the probe already
    // installed.
    bool reachable = false;
    fake->probe = [&reachable](const ProbeCall&, int& s) {
        // The status is set even when the probe fails. The type must then stay unknown, which
        // shows that a status from a failed probe is ignored.
        s = 407;
        return reachable;
    };
    fake->probe_error = "proxy unreachable";
    ProxyInfo info(fake);
    EXPECT_EQ(info.set_host("a", "172.16.1.1"), ProxyInfo::PROXY_TYPE_UNKNOWN);
    EXPECT_EQ(log.count_message("ProxyInfo::set_host() - Exception[proxy unreachable]"), 1);
    reachable = true;
    EXPECT_EQ(info.set_host("a", "172.16.1.1"), ProxyInfo::PROXY_TYPE_AUTH);
    EXPECT_EQ(info.set_host("a", "172.16.1.1"), ProxyInfo::PROXY_TYPE_AUTH);
    // Three calls make two probes: the failed one, the successful one, and none once the type is
    // known.
    EXPECT_EQ(fake->probes.size(), 2u);
}

TEST_F(ProxyFixture, InterfaceListingFailuresAreLoggedAndLeaveNoSegment) {
    struct Row {
        ProxyPlatform::IF_LIST_RESULT result;
        int error;
        const char* line;
    };
    const Row rows[] = {
        {ProxyPlatform::IF_LIST_SOCKET_ERROR, 13, "ProxyInfo::load_network_if_list() - WSASocket() Error[13]"},
        {ProxyPlatform::IF_LIST_QUERY_ERROR, 105, "ProxyInfo::load_network_if_list() - WSAIoctl() Error[105]"},
    };
    for (const Row& r : rows) {
        // A new fake and ProxyInfo for each row, as settings read once would carry over from the
        // row before.
        auto f = std::make_shared<FakePlatform>();
        f->proxy = "proxy.lan:8080";
        f->has_bypass = true;
        f->bypass = "<local>";
        f->add_interface("10.0.0.5", "255.255.255.0");
        f->if_result = r.result;
        f->if_error = r.error;
        // The log belongs to the fixture and lives through both rows, so it is emptied for the
        // counts below.
        log.clear();
        ProxyInfo info(f);
        // Without interfaces "<local>" cannot match the device in 10.0.0.0/24.
        info.set_host("printer", "10.0.0.77");
        EXPECT_TRUE(info.is_use_proxy()) << r.line;
        EXPECT_EQ(log.count_message(r.line), 1) << log.text();
        // The count line is for a successful listing and must not follow an error line.
        EXPECT_FALSE(log.contains("NetworkIF Count"));
    }
}

TEST_F(ProxyFixture, AuthUntilTheProxyAcceptsAndNeverLogsThePassword) {
    fake->require_credentials("alice", "s3cret-Pw");
    ProxyInfo info(fake);
    // The first probe goes out without credentials and gets 407, which creates the need that
    // auth() then has to meet.
    ASSERT_EQ(info.set_host("printer", "172.16.1.1"), ProxyInfo::PROXY_TYPE_AUTH);
    ASSERT_TRUE(info.is_need_auth_proxy());

    EXPECT_FALSE(info.auth("alice", "wrong-Pw"));
    EXPECT_EQ(log.count_message("ProxyInfo::auth() - HttpStatus[407] Failed"), 1);
    EXPECT_TRUE(info.is_need_auth_proxy());
    // Refused credentials are not kept; the getters still give empty text.
    EXPECT_STREQ(info.get_user(), "");
    EXPECT_STREQ(info.get_pass(), "");

    EXPECT_TRUE(info.auth("alice", "s3cret-Pw"));
    EXPECT_FALSE(info.is_need_auth_proxy());
    EXPECT_STREQ(info.get_user(), "alice");
    EXPECT_STREQ(info.get_pass(), "s3cret-Pw");
    EXPECT_EQ(log.count_message("ProxyInfo::auth() - HttpStatus[200] OK"), 1);
    EXPECT_EQ(log.count_message("ProxyInfo::set_host() - proxy[proxy.lan:8080] user[alice]pass[****]"), 1);
    // One probe came from set_host() and one from each auth() call.
    ASSERT_EQ(fake->probes.size(), 3u);
    EXPECT_EQ(fake->probes[2].host, "printer");
    EXPECT_TRUE(fake->probes[2].with_credentials);

    // Accepted credentials outlive a change of device and are not tested again.
    info.set_host("other", "172.16.1.2");
    EXPECT_FALSE(info.is_need_auth_proxy());
    // Returns true without looking at the arguments, because nothing is needed any more. The
    // unchanged probe count and the user "alice" show that the new values were neither sent nor
    // stored.
    EXPECT_TRUE(info.auth("mallory", "x"));
    EXPECT_EQ(fake->probes.size(), 3u);
    EXPECT_STREQ(info.get_user(), "alice");
    // Refused and accepted passwords alike must stay out of the log, where "****" takes their
    // place.
    EXPECT_FALSE(log.contains("s3cret-Pw"));
    EXPECT_FALSE(log.contains("wrong-Pw"));
}

TEST_F(ProxyFixture, AuthSendsNothingWhenNoCredentialsAreNeeded) {
    struct Row {
        const char* name;
        const char* ip;
        bool probe_ok;
        bool expected;
    };
    // Direct: nothing needed, true. Proxy not yet probed: auth_ok is false and stays so.
    const Row rows[] = {{"direct", "192.168.1.1", true, true},
                        {"unprobed_proxy", "172.16.1.1", false, false}};
    for (const Row& r : rows) {
        auto f = std::make_shared<FakePlatform>();
        f->proxy = "proxy.lan:8080";
        f->has_bypass = true;
        f->bypass = "192.168.*";
        const bool ok = r.probe_ok;
        f->probe = [ok](const ProbeCall&, int& s) {
            s = 407;
            return ok;
        };
        ProxyInfo info(f);
        info.set_host("printer", r.ip);
        // set_host() has already probed in the proxy row, so it is the difference made by auth()
        // that is measured, not the total.
        const size_t before = f->probes.size();
        EXPECT_EQ(info.auth("alice", "pw"), r.expected) << r.name;
        EXPECT_EQ(f->probes.size(), before) << r.name;
    }
}

TEST_F(ProxyFixture, AuthWithNullCredentialsTriesEmptyTextAndProbeFailureChangesNothing) {
    ProxyInfo info(fake);
    // Brings the object to the state where credentials are needed; the probe is replaced before
    // auth() is tried.
    fake->probe = [](const ProbeCall&, int& s) {
        s = 407;
        return true;
    };
    info.set_host("printer", "172.16.1.1");
    fake->probe_error = "timed out";
    // A probe without an answer makes auth() fail but leaves the need for credentials, so the
    // caller can try again.
    fake->probe = [](const ProbeCall&, int&) { return false; };
    EXPECT_FALSE(info.auth("alice", "pw"));
    EXPECT_EQ(log.count_message("ProxyInfo::auth() - Exception[timed out]"), 1);
    EXPECT_TRUE(info.is_need_auth_proxy());

    fake->require_credentials("", "");
    // The fake answers 200 here just for non-null, empty credentials. Success therefore shows that
    // null was turned into empty text before the probe and not passed on.
    EXPECT_TRUE(info.auth(nullptr, nullptr));
    const ProbeCall& last = fake->probes.back();
    EXPECT_TRUE(last.with_credentials);
    EXPECT_EQ(last.user, "");
    EXPECT_EQ(last.pass, "");
}

TEST_F(ProxyFixture, DeviceWithoutDottedAddressMatchesNoLocalSegment) {
    ProxyInfo info(fake);
    // A host name whose address text is not dotted IPv4 (all ones) is outside 10.0.0.0/24.
    info.set_host("printer", "[fd00::7]");
    EXPECT_TRUE(info.is_use_proxy());
}

// --- the facade ------------------------------------------------------------------------------

namespace {
// Builds on the base set-up but drops "<local>" from the bypass text and gives the proxy a fixed
// pair of credentials. The fake has to be installed before set_server(), where the client makes
// its decision.
struct FacadeFixture : ProxyFixture {
    MfpSoapClient client;
    void SetUp() override {
        ProxyFixture::SetUp();
        fake->bypass = "192.168.*";
        fake->require_credentials("alice", "s3cret-Pw");
        client.set_proxy_platform(fake);
    }
};
}  // namespace

TEST_F(FacadeFixture, OptionOffMakesNoDecisionAndRefusesAuth) {
    EXPECT_FALSE(client.is_enable_proxy());
    ASSERT_TRUE(client.set_server("172.16.1.1", false));
    // With the option off, set_server() succeeds without asking the platform anything.
    EXPECT_EQ(fake->query_calls, 0);
    EXPECT_FALSE(client.is_need_auth_proxy());
    // Even the right credentials are refused, with no probe and no log line.
    EXPECT_FALSE(client.auth_proxy("alice", "s3cret-Pw"));
    EXPECT_TRUE(fake->probes.empty());
    EXPECT_FALSE(log.contains("MfpSoapClient::auth_proxy"));
}

TEST_F(FacadeFixture, OptionOnBeforeSetServerDecidesAndAuthenticates) {
    client.set_proxy_option(true);
    EXPECT_EQ(log.count_message("MfpSoapClient::set_proxy_option([true])"), 1);
    EXPECT_TRUE(client.is_enable_proxy());
    ASSERT_TRUE(client.set_server("172.16.1.1", false));
    // Held as a reference, so the later checks through `info` see what auth_proxy() changes in the
    // client.
    const ProxyInfo& info = client.get_proxy_info();
    EXPECT_TRUE(info.is_use_proxy());
    // The text given to set_server() serves as the host, also when it is an address.
    EXPECT_STREQ(info.get_host(), "172.16.1.1");
    EXPECT_EQ(info.get_proxy_type(), ProxyInfo::PROXY_TYPE_AUTH);
    EXPECT_TRUE(client.is_need_auth_proxy());

    // The null user appears in the log as "(null)", while the password is masked whatever its
    // value.
    EXPECT_FALSE(client.auth_proxy(nullptr, "wrong-Pw"));
    EXPECT_EQ(log.count_message("MfpSoapClient::auth_proxy(user[(null)], pass[****])"), 1);
    EXPECT_TRUE(client.auth_proxy("alice", "s3cret-Pw"));
    EXPECT_EQ(log.count_message("MfpSoapClient::auth_proxy(user[alice], pass[****])"), 1);
    EXPECT_FALSE(client.is_need_auth_proxy());
    EXPECT_STREQ(info.get_user(), "alice");
    EXPECT_FALSE(log.contains("s3cret-Pw"));
    EXPECT_FALSE(log.contains("wrong-Pw"));

    // The option turned off hides the proxy's needs and refuses credentials.
    client.set_proxy_option(false);
    EXPECT_EQ(log.count_message("MfpSoapClient::set_proxy_option([false])"), 1);
    EXPECT_FALSE(client.is_need_auth_proxy());
    // These are the credentials accepted a moment ago, so the refusal comes from the option and
    // not from the proxy.
    EXPECT_FALSE(client.auth_proxy("alice", "s3cret-Pw"));
}

// Switching the option on does not look back at the server already set. Callers have to turn it on
// first or call set_server() again; the same address is enough to start the decision.
TEST_F(FacadeFixture, OptionOnAfterSetServerDecidesOnlyAtTheNextSetServer) {
    ASSERT_TRUE(client.set_server("172.16.1.1", false));
    client.set_proxy_option(true);
    EXPECT_EQ(fake->query_calls, 0);
    EXPECT_FALSE(client.get_proxy_info().is_use_proxy());
    EXPECT_FALSE(client.is_need_auth_proxy());
    ASSERT_TRUE(client.set_server("172.16.1.1", false));
    EXPECT_EQ(fake->query_calls, 1);
    EXPECT_TRUE(client.get_proxy_info().is_use_proxy());
    EXPECT_TRUE(client.is_need_auth_proxy());
}

// The empty server text is refused before the proxy settings are read, even with the option on.
TEST_F(FacadeFixture, FailedSetServerMakesNoDecision) {
    client.set_proxy_option(true);
    EXPECT_FALSE(client.set_server("", false));
    EXPECT_EQ(fake->query_calls, 0);
}
