#pragma once
// libcurl's process-wide set-up is not thread-safe, so every user goes through this once.
namespace corvane {
namespace net {

/// Initialises libcurl the first time it is called; safe from any thread.
void ensure_curl_global();

}  // namespace net
}  // namespace corvane
