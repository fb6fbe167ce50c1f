/*
 * Works out which device a command line addresses and fills in the connection settings its options
 * left open. choose_device tries the option, the environment and the file in that order and stops
 * at the first that names a device. Apart from options, settings come from that one source, so a
 * port from the file is never combined with a host from the environment. config_path and
 * read_config come into play only when the first two name no device.
 */
#include "device_config.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace corvane_cli {

// A const array is local to its source file unless declared extern first, so the include of the
// header must stay. The setting names and the order described here are coded in read_config and
// choose_device; change them together.
const char kDeviceHelp[] =
    "device: --device HOST, else the environment variable CORVANE_DEVICE, else the\n"
    "'device' line of the configuration file $XDG_CONFIG_HOME/corvane/config (by\n"
    "default ~/.config/corvane/config); with none of them, the embedded simulator, whose\n"
    "state is kept in $XDG_STATE_HOME/corvane/simulator-state (by default\n"
    "~/.local/state/corvane/simulator-state; 'corvane sim reset' brings the samples\n"
    "back). --port, --ca and --user, when not given, come from where the device came from:\n"
    "CORVANE_PORT, CORVANE_CA (TLS then goes with it) and CORVANE_USER, or the file's\n"
    "'port', 'ca', 'tls' and 'user'. The file holds one 'name = value' a line; lines\n"
    "starting with '#' are comments:\n"
    "    device = 192.0.2.10\n"
    "    port = 9091\n"
    "    tls = yes\n"
    "    ca = /etc/corvane/device-ca.pem\n"
    "    user = admin\n"
    "No password goes in it.\n"
    "\n"
    "passwords: each is read only when its option asks for it, from its environment\n"
    "variable, else from a prompt that does not echo (one line of standard input without a\n"
    "terminal): --password CORVANE_PASSWORD, --box-password CORVANE_BOX_PASSWORD,\n"
    "--new-password CORVANE_NEW_BOX_PASSWORD, --to-box-password CORVANE_TO_BOX_PASSWORD.\n";

namespace {

// The carriage return is in the set so that a file with CRLF line ends reads the same as one with
// LF.
std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool parse_port(const std::string& text, int& out) {
    // Digits only, so signs and blanks are refused, and at most five, so strtol cannot overflow:
    // 99999 gets past this test and fails the range below. `out` is written only on success.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < 1 || value > 65535) return false;
    out = static_cast<int>(value);
    return true;
}

// A port of 0 means not set; parse_port cannot produce it, so the two never clash.
struct FileSettings {
    std::string device, ca, user;
    int port = 0;
    bool tls = false;
};

// The configuration file's settings; a missing file has none.
bool read_config(const std::string& path, FileSettings& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        // ENOTDIR means that a part of the path is not a directory, so the file cannot exist
        // either. Other failures, such as missing permission, are reported instead of being taken
        // for no settings.
        if (errno == ENOENT || errno == ENOTDIR) return true;
        error = "cannot read the configuration file " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines count too, so that the number in an error matches the file.
        ++number;
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        const std::string where = path + " line " + std::to_string(number) + ": ";
        // The first '=' splits the line, so a value may hold more of them: "ca = /etc/a=b.pem"
        // gives "/etc/a=b.pem".
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            error = where + "a setting is 'name = value'";
            return false;
        }
        const std::string name = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        if (name == "device") {
            // A later line for the same setting replaces an earlier one, and an empty value counts
            // as not set.
            out.device = value;
        } else if (name == "port") {
            if (!parse_port(value, out.port)) {
                error = where + "port takes a number from 1 to 65535";
                return false;
            }
        } else if (name == "tls") {
            if (value == "yes" || value == "true" || value == "on" || value == "1") out.tls = true;
            else if (value == "no" || value == "false" || value == "off" || value == "0") out.tls = false;
            else {
                error = where + "tls takes yes or no";
                return false;
            }
        } else if (name == "ca") {
            out.ca = value;
        } else if (name == "user") {
            out.user = value;
        } else if (name.find("password") != std::string::npos) {
            // Any name containing "password" lands here, ahead of the general refusal, so that the
            // user learns where it belongs. The value is not repeated in the message.
            error = where + "passwords do not go in the configuration file: set CORVANE_PASSWORD "
                            "or answer the prompt";
            return false;
        } else {
            // The value is left out: a misplaced line may hold a secret.
            error = where + "unknown setting (known: device, port, tls, ca, user)";
            return false;
        }
    }
    return true;
}

}  // namespace

std::string config_path() {
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative path is ignored and HOME is tried: with HOME=/home/me the result is
    // /home/me/.config/corvane/config.
    if (config_home && config_home[0] == '/') {
        base = config_home;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return "";
        base = std::string(home) + "/.config";
    }
    return base + "/corvane/config";
}

bool choose_device(CommandLine& line, std::string& source, std::string& error) {
    // Neither the environment nor the file is consulted after this, so a port that was not given
    // stays 0.
    if (!line.device.empty()) {
        source = "--device";
        return true;
    }
    const char* env_device = std::getenv("CORVANE_DEVICE");
    // An empty variable counts as unset, here and for the three below.
    if (env_device && *env_device) {
        source = "CORVANE_DEVICE";
        line.device = env_device;
        // With --port given, CORVANE_PORT is not even parsed, so a wrong value there does no harm.
        if (line.port == 0) {
            if (const char* port = std::getenv("CORVANE_PORT")) {
                if (*port && !parse_port(port, line.port)) {
                    error = "CORVANE_PORT takes a number from 1 to 65535";
                    return false;
                }
            }
        }
        if (line.ca_file.empty()) {
            const char* ca = std::getenv("CORVANE_CA");
            if (ca && *ca) {
                line.ca_file = ca;
                line.tls = true;
            }
        }
        if (line.user.empty()) {
            const char* user = std::getenv("CORVANE_USER");
            if (user && *user) line.user = user;
        }
        return true;
    }
    const std::string path = config_path();
    FileSettings file;
    // A wrong line stops the command even if the file names no device, rather than letting it fall
    // through to the simulator.
    if (!path.empty() && !read_config(path, file, error)) return false;
    // Without a device the file's other settings are dropped too.
    if (file.device.empty()) {
        source.clear();
        return true;
    }
    source = path;
    line.device = file.device;
    if (line.port == 0) line.port = file.port;
    // false is read as "option not given". A CA file in the configuration turns TLS on by itself.
    if (!line.tls) line.tls = file.tls || !file.ca.empty();
    if (line.ca_file.empty()) line.ca_file = file.ca;
    if (line.user.empty()) line.user = file.user;
    return true;
}

}  // namespace corvane_cli
