#pragma once
// A device made of bytes, for the answer targets: every SOAP context the library creates gets
// a transport that sends nowhere and receives the next canned answer, one per connection. The
// context is made by the library itself (the call frame's settings stay as they are); only its
// transport callbacks are replaced, through the linker's --wrap of the runtime's constructor.
//
// An input is the operation's index byte, then the answers, separated by ANSWER_SEPARATOR, each
// a whole HTTP answer (status line, headers, body). A connection past the last answer is
// refused, which ends the exchange as an unreachable device would.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane_fuzz {

constexpr const char ANSWER_SEPARATOR[] = "\n@@NEXT-ANSWER@@\n";
/// Answers read from one input at most: a listing asks again after "PREPARING_NOW" only after
/// a pause, and each pause costs the fuzzer 300 ms.
constexpr size_t MAX_ANSWERS = 4;

/// Splits `data` (after the operation byte) into answers and serves them to the contexts made
/// from now on. With `kept`, connections may be kept from request to request: each is a socket
/// pair, and each request sent on one takes the next answer; an empty answer, or none left, is
/// a device that reads the request and closes the connection. A connection is refused once
/// no answer is left.
void serve_answers(const uint8_t* data, size_t size, bool kept = false);
/// How many connections the served answers have taken so far.
size_t connections_made();
/// How many requests were sent since the answers were served.
size_t requests_sent();

/// Record mode, for the seed recorder: contexts keep their real transport, and the bytes each
/// connection receives are kept, one string per connection.
void start_recording();
std::vector<std::string> take_recordings();

}  // namespace corvane_fuzz
