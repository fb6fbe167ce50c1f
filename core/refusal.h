#pragma once
// Why the library refused a call, for the waited forms: while a capture is alive on a thread,
// the text of the last ERR line logged on that thread is kept. Internal.
#include <string>

namespace corvane {
namespace detail {

class RefusalCapture {
public:
    RefusalCapture();
    ~RefusalCapture();
    RefusalCapture(const RefusalCapture&) = delete;
    RefusalCapture& operator=(const RefusalCapture&) = delete;

    const std::string& text() const { return text_; }

    /// Whether a capture is alive on the calling thread (the log then formats ERR lines even
    /// when it writes them nowhere).
    static bool active();
    /// Called by the log for every ERR line of the calling thread.
    static void note(const std::string& text);

private:
    std::string text_;
    RefusalCapture* outer_;
};

/// Marks the calling thread as a library worker for the life of the object.
class WorkerThreadMark {
public:
    WorkerThreadMark();
    ~WorkerThreadMark();
    WorkerThreadMark(const WorkerThreadMark&) = delete;
    WorkerThreadMark& operator=(const WorkerThreadMark&) = delete;
};

}  // namespace detail
}  // namespace corvane
