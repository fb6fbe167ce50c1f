#pragma once
// Requests: the service id table, the parameter tree, request ids and the request queue.
#include <corvane/export.h>
#include <corvane/platform.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvane {

/// The service operations; the number selects method name, endpoint path, result class
/// and worker route.
enum SERVICE_ID : int {
    SID_GET_BOX_LIST = 1,
    SID_GET_DETAIL_BOX_INFORMATION = 2,
    SID_ADD_BOX = 3,
    SID_GET_BOX_MIN_NO = 4,
    SID_UPDATE_BOX_INFORMATION = 5,
    SID_UPDATE_POLLINGBOX_INFORMATION = 6,
    SID_DELETE_BOX = 7,
    SID_GET_DOC_LIST = 8,
    SID_RESERVED_9 = 9,
    SID_UPDATE_DOCUMENT_INFORMATION = 10,
    SID_UPDATE_POLLINGBOX_DOCUMENT_INFORMATION = 11,
    SID_COPY_DOC = 12,
    SID_MOVE_DOCUMENT = 13,
    SID_DELETE_DOCUMENT = 14,
    SID_DELETE_ALL_DOCUMENT = 15,
    SID_GET_USER_LIST = 16,
    SID_START_DOWNLOADING_DATA = 17,
    SID_GET_DOCUMENT_PREVIEW = 18,
    SID_GET_DOCUMENT_THUMBNAIL = 19,
    SID_RESERVED_20 = 20,
    SID_GET_DOWNLOAD_STATUS = 21,
    SID_FINISH_DOWNLOAD = 22,
    SID_CREATE_BOX_ENUMERATION = 23,
    SID_GET_BOX_INFORMATION = 24,
    SID_DESTROY_BOX_ENUMERATION = 25,
    SID_GET_USER_BOX_MAXIMUM_QUOTA_SIZE = 26,
    SID_CREATE_DOCUMENT_ENUMERATION = 27,
    SID_GET_DOCUMENT_INFORMATION = 28,
    SID_DESTROY_DOCUMENT_ENUMERATION = 29,
    SID_CREATE_POLLINGBOX_DOCUMENT_ENUMERATION = 30,
    SID_GET_POLLINGBOX_DOCUMENT_INFORMATION = 31,
    SID_DESTROY_POLLINGBOX_DOCUMENT_ENUMERATION = 32,
    SID_PREPARE_DOWNLOADING_DATA = 33,
    SID_CANCEL_DOWNLOADING_DATA = 34,
    SID_CREATE_USER_INFORMATION_ENUMERATION = 35,
    SID_GET_USER_INFORMATION_LIST = 36,
    SID_DESTROY_USER_INFORMATION_ENUMERATION = 37,
    SID_GET_POLLINGBOX_INFORMATION = 38,
    SID_DELETE_POLLINGBOX_DOCUMENT = 39,
    SID_DELETE_ALL_POLLINGBOX_DOCUMENT = 40,
    SID_GET_POLLINGBOX_DOCUMENT_THUMBNAIL = 41,
    SID_GET_POLLINGBOX_DOCUMENT_PREVIEW = 42,
    SID_LOGIN_SYSTEM = 43,
    SID_LOGOUT_SYSTEM = 44,
    SID_GET_AUTHENTICATION_STATUS = 45,
    SID_ADD_BOX_MAXTEST = 46,
    SID_DELETE_ALL_BOX = 47,
    SID_ADD_USER_INFORMATION = 48,
    SID_ADD_PERSONAL_ADDRESS = 49,
    SID_ADD_GROUP_ADDRESS = 50,
};

/// The SOAP method name of a service id; empty for 9, 20 and numbers outside 1 to 50.
CORVANE_API const char* get_soap_method_name(int service_id);
/// The endpoint path of a service id ("/ws/qv-wsdl/..."); empty for the legacy ids.
CORVANE_API const char* get_endpoint_path(int service_id);

/// A node of a request's parameter tree. Every value is text; a node with children is a
/// container and has no value of its own. Copies are deep.
class CORVANE_API SoapParam {
public:
    SoapParam(const char* name = nullptr, const char* value = nullptr, VARENUM type = VT_EMPTY);
    SoapParam(const char* name, int value, VARENUM type);
    SoapParam(const char* name, unsigned value, VARENUM type);

    bool add_child(const SoapParam& child);
    bool add_child(const char* name, const char* value, VARENUM type);
    bool add_child(const char* name, int value, VARENUM type);
    bool add_child(const char* name, unsigned value, VARENUM type);

    bool has_children() const { return !children_.empty(); }
    /// The child at `index`; the caller keeps to the range.
    SoapParam& get_child(int index) { return children_[static_cast<size_t>(index)]; }
    const SoapParam& get_child(int index) const { return children_[static_cast<size_t>(index)]; }
    const std::vector<SoapParam>& get_array() const { return children_; }

    std::string name;
    std::string value;
    VARENUM type;

private:
    std::vector<SoapParam> children_;
};

namespace detail {
struct CancelMark;     // core/request_marks.h
struct AnswerCounter;  // core/request_marks.h
}

/// How far the answer of a request being executed has come: its bytes so far and the length
/// its head announced (0 when it announced none). `running` is false when the request is not
/// the one the worker executes (queued, ended, or unknown).
struct TransferProgress {
    int request_id = 0;
    bool running = false;
    unsigned long long received = 0;
    unsigned long long announced = 0;
};

/// One queued service call: which service, its id, the method and endpoint, the cancel
/// flag and the parameter tree.
class CORVANE_API RequestInfo {
public:
    RequestInfo(SERVICE_ID id, int req_id, const char* server, bool ssl);
    RequestInfo(const RequestInfo& other);
    RequestInfo& operator=(const RequestInfo& other);
    virtual ~RequestInfo();

    bool add_param(SoapParam param);
    bool add_param(const char* name, const char* value, VARENUM type);
    bool add_param(const char* name, int value, VARENUM type);
    bool add_param(const char* name, unsigned value, VARENUM type);

    int get_param_count() const { return static_cast<int>(params_.size()); }
    /// The parameter at `index`; the caller keeps to the range.
    const SoapParam& get_param(int index) const { return params_[static_cast<size_t>(index)]; }
    /// The first top-level parameter of that name (exact match), or null.
    const SoapParam* get_param(const char* name) const;

    const std::string& get_soap_method() const { return method_; }
    const char* get_soap_uri() const { return uri_.c_str(); }
    int get_req_id() const { return req_id_; }
    SERVICE_ID get_service_id() const { return service_id_; }

    bool is_cancel() const;
    void set_cancel(bool cancel);

private:
    std::string method_;
    std::string uri_;
    SERVICE_ID service_id_;
    int req_id_;
    // Written by a host thread that cancels, read by the worker while it executes.
    std::atomic<bool> cancel_{false};
    std::vector<SoapParam> params_;

    // The answer now being read for this request (each exchange starts them again); written
    // by the worker, read by any thread.
    mutable std::atomic<unsigned long long> received_{0};
    mutable std::atomic<unsigned long long> announced_{0};

    friend struct detail::CancelMark;
    friend struct detail::AnswerCounter;
};

/// Hands out request ids 1, 2, 3 ...; after the largest int the next id is 1 again.
class CORVANE_API RequestID {
public:
    explicit RequestID(int last = 0) : last_(last) {}
    int get_id();

private:
    std::mutex lock_;
    int last_;
};

/// First-in first-out queue of requests; it owns what it holds. The queue event stays
/// signalled while requests remain.
class CORVANE_API RequestQueue {
public:
    RequestQueue();
    ~RequestQueue();
    RequestQueue(const RequestQueue&) = delete;
    RequestQueue& operator=(const RequestQueue&) = delete;

    void push(RequestInfo* request);
    /// The first request not cancelled (now the caller's), or null; cancelled ones are deleted.
    RequestInfo* pop();
    /// The same; the ids of the cancelled requests it deleted are appended to `dropped`.
    RequestInfo* pop(std::vector<int>* dropped);
    bool cancel(int id);
    bool has_request() const;
    /// The queue event (a platform::Event).
    void* get_queue_event() const { return &event_; }

private:
    mutable std::mutex lock_;
    std::deque<std::unique_ptr<RequestInfo>> list_;
    mutable platform::Event event_;
};

}  // namespace corvane
