#pragma once
// The device simulator: the device's SOAP services on 127.0.0.1, over HTTP and HTTPS, with
// real state, a record of every request and faults that tests script per operation.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sim/certificates.h"

namespace corvane {
namespace sim {

/// One request as it arrived.
struct RecordedRequest {
    std::string http_method;                     // "POST"
    std::string path;                            // "/ws/qv-wsdl/setting/box_information"
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;                            // the raw body
    std::string operation;                       // local name of the body's first element
    bool tls = false;
};

/// What the simulator does instead of answering normally, for one operation.
struct Fault {
    std::string device_result;  // answer with this result text ("INVALID_VALUE_ERROR", ...)
    bool omit_expected_part = false;  // answer "SUCCESS" without the operation's data
    int http_status = 0;        // answer with this HTTP status (401, 307, 500, 503)
    std::string location;       // Location of a 307
    bool drop = false;          // close the connection without an answer
    bool truncate = false;      // send only the start of the answer, then close
    bool soap_fault = false;    // answer a SOAP fault whose detail carries device_result
    std::chrono::milliseconds delay{0};  // wait this long before answering (ends early on stop
                                         // and on release_delays)
    int times = -1;             // how many requests it applies to; -1: all
    int after = 0;              // how many requests of the operation pass untouched first
    bool no_response = false;   // answer an envelope whose body holds no response element
    bool close_after = false;   // answer as usual (offering to keep the connection), then close
                                // it, as a device whose idle time for it ran out
    std::chrono::milliseconds pace{0};  // send the answer in pieces of pace_bytes, one every
    size_t pace_bytes = 4096;           // pace, as a slow link would (ends early on stop)
};

/// A box as the device keeps it; the fields of the box information entry.
struct Box {
    int type = 0;  // wire code: 0 USER, 1 FAX_CONFIDENTIAL_RX
    int number = 0;
    std::string name;  // UTF-8
    std::string owner;
    int owner_type = 0;          // 0 LOCAL_USER, 1 NETWORK_USER
    int permission_setting = 0;  // 0 PRIVATE, 1 SHARED
    int quota_size = 0;
    bool auto_document_delete = false;
    int storage_period = 0;
    bool over_write = false;
    int document_count = 0;
    int used_size = 0;
    std::string password;
};

struct PollingBox {
    bool delete_setting = false;
    bool over_write = false;
};

/// A box enumeration handed out by create_box_enumeration: the box numbers of one type at the
/// time of creation, read in chunks of `range`.
struct BoxEnumeration {
    int type = 0;
    int range = 0;
    std::vector<int> numbers;
    size_t next = 0;
    int preparing = 0;  // "PREPARING_NOW" answers still due before the first chunk
};

/// A user enumeration handed out by create_user_information_enumeration: the login names of
/// the users at the time of creation, read in chunks of `range`.
struct UserEnumeration {
    int range = 0;
    std::vector<std::string> login_names;
    size_t next = 0;
    int preparing = 0;  // "PREPARING_NOW" answers still due before the first chunk
};

/// A user of the device, as its user list and its login know it.
struct User {
    std::string id;          // the device's number of the user, as text
    std::string login_name;  // what a login gives as userid
    std::string password;    // in the clear: the device checks a login against it
    std::string user_name;   // UTF-8
    std::string furigana;    // the name's reading, UTF-8
};

/// An entry of the address book: a person (with an e-mail address, a fax number or both) or a
/// group of other entries. Ids are shared by both kinds.
struct Address {
    int id = 0;
    std::string name;
    std::string furigana;
    std::string mail_address;
    std::string fax_number;
    std::vector<int> members;  // a group's; empty for a person
    bool group = false;
};

/// A point in time as the device keeps it: broken-down time, the year counted from 1900 and the
/// month from 0.
struct DateTime {
    int second = 0;
    int minute = 0;
    int hour = 0;
    int day = 1;
    int month = 0;
    int year = 100;
    int wday = 0;
    int yday = 0;
    int is_dst = 0;
    int time_zone = 0;

    /// The fields a test names: year from 1900, month from 0.
    static DateTime of(int year, int month, int day, int hour, int minute, int second) {
        DateTime t;
        t.year = year;
        t.month = month;
        t.day = day;
        t.hour = hour;
        t.minute = minute;
        t.second = second;
        return t;
    }
};

/// A document stored in a box; the fields of the document entry.
struct Document {
    std::string name;  // UTF-8, unique in its box
    int page_count = 1;
    int resolution = 2;  // wire code: 0 MIXED, 1 200X100, 2 200X200, ... 6 600X600
    std::string resolution_text;  // when set, sent instead of the code's text (any text at all)
    std::string paper_size = "A4";
    DateTime register_date;
    int data_size = 0;
    int form = 2;  // wire code: 0 MIXED, 1 COLOR, 2 MONOCHROME, 3 GRAY
    DateTime final_modify_date;
    /// The picture type of its previews, a box service FILE_TYPE code: 0 JPEG, 1 TIFF, 2 PDF,
    /// 5 PNG (sim/pictures.h).
    int picture_type = 0;
};

/// The boxes of the device in the order they were added, with an index by type and number so
/// that a lookup does not read every box. It reads as the vector it is; the members that add or
/// remove boxes are its own and keep the index (the vector's other ones are not available).
/// A box's type and number are its key: they stay as they are while the box is in the table.
/// When two boxes share a key, lookups find the first, as a search in order would.
class BoxTable : public std::vector<Box> {
public:
    using Base = std::vector<Box>;
    BoxTable() = default;
    BoxTable(std::initializer_list<Box> boxes) { assign(boxes.begin(), boxes.end()); }
    BoxTable& operator=(std::initializer_list<Box> boxes) {
        assign(boxes.begin(), boxes.end());
        return *this;
    }
    template <class It>
    void assign(It first, It last) {
        Base::assign(first, last);
        reindex(0);
    }
    void push_back(const Box& box) { push_back(Box(box)); }
    void push_back(Box&& box);
    void clear();
    /// The box of a type and number, or null.
    Box* find(int type, int number);
    const Box* find(int type, int number) const;
    /// Removes every box `remove` selects, keeping the order of the others; how many went.
    template <class Pred>
    size_t remove_if(Pred remove) {
        const size_t before = size();
        Base::erase(std::remove_if(Base::begin(), Base::end(), remove), Base::end());
        if (size() != before) reindex(0);
        return before - size();
    }
    /// Removes the box of a type and number; false when there is none.
    bool erase_box(int type, int number);
    /// Whether the index names exactly the boxes of the vector (for tests).
    bool consistent() const;

    template <class... A> void emplace_back(A&&...) = delete;
    template <class... A> void emplace(A&&...) = delete;
    template <class... A> void insert(A&&...) = delete;
    template <class... A> void erase(A&&...) = delete;
    template <class... A> void resize(A&&...) = delete;
    void pop_back() = delete;
    void swap(Base&) = delete;

private:
    static uint64_t key(int type, int number) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) |
               static_cast<uint32_t>(number);
    }
    /// Indexes the boxes from position `from` on, dropping stale entries when from is 0.
    void reindex(size_t from);
    std::unordered_map<uint64_t, size_t> index_;
};

/// The documents of one box in their listing order, with an index by name. As with BoxTable,
/// the members that add, remove or rename documents are its own and keep the index; a
/// document's name changes only through rename() or replace(). Names are unique in a box the
/// simulator keeps; when a test stores two of one name, lookups find the first.
class DocumentList : public std::vector<Document> {
public:
    using Base = std::vector<Document>;
    static constexpr size_t npos = static_cast<size_t>(-1);
    DocumentList() = default;
    DocumentList(std::initializer_list<Document> documents) { assign(documents.begin(), documents.end()); }
    DocumentList(const Base& documents) : Base(documents) { reindex(); }  // NOLINT: a copy in
    DocumentList& operator=(std::initializer_list<Document> documents) {
        assign(documents.begin(), documents.end());
        return *this;
    }
    DocumentList& operator=(const Base& documents) {
        Base::operator=(documents);
        reindex();
        return *this;
    }
    template <class It>
    void assign(It first, It last) {
        Base::assign(first, last);
        reindex();
    }
    void push_back(const Document& document) { push_back(Document(document)); }
    void push_back(Document&& document);
    void clear();
    /// The position of the first document of a name, or npos.
    size_t position(const std::string& name) const;
    Document* find(const std::string& name);
    const Document* find(const std::string& name) const;
    /// Gives the document at `at` another name.
    void rename(size_t at, const std::string& name);
    /// Puts `document` (with any name) in the place of the one at `at`.
    void replace(size_t at, Document document);
    /// Removes the document at `at`; the ones after it move up.
    void erase_at(size_t at);
    /// Whether the index names exactly the documents of the vector (for tests).
    bool consistent() const;

    template <class... A> void emplace_back(A&&...) = delete;
    template <class... A> void emplace(A&&...) = delete;
    template <class... A> void insert(A&&...) = delete;
    template <class... A> void erase(A&&...) = delete;
    template <class... A> void resize(A&&...) = delete;
    void pop_back() = delete;
    void swap(Base&) = delete;

private:
    void reindex();
    std::unordered_map<std::string, size_t> index_;
};

/// A document enumeration: the documents of one box (or of the polling box) at the time of
/// creation, read in pages of `range`.
struct DocumentEnumeration {
    bool polling = false;
    int range = 0;
    std::vector<Document> documents;
    size_t next = 0;
    int preparing = 0;  // "PREPARING_NOW" answers still due before the first page
};

/// How pictures and job files travel in an answer.
enum class BinaryMode {
    INLINE,  // base64 text inside the element
    MTOM,    // an xop:Include in the element, the bytes in a part of a multipart/related answer
    MIME,    // SOAP with attachments: the envelope first, the element's href="cid:..." names a part
};

/// A stored-data job made by prepare_downloading_data: the files of one document, converted at
/// the time of preparation, handed out one per start_downloading_data.
struct DownloadJob {
    Document document;      // as it was when the job was prepared
    std::string file_name;  // as the request named it
    int file_type = 0;      // stored-data FILE_TYPE code
    int color = 0;          // COLOR_SELECTION_TYPE code
    bool each_page = false;
    int files = 1;          // one per page, or one
    int next = 0;           // the next file to hand out
    int preparing = 0;      // "PREPARING_NOW" answers still due before the first file
    bool cancelled = false;
};

/// The device's state; lock `mutex` to read or change it while the simulator runs.
struct DeviceState {
    std::mutex mutex;
    BoxTable boxes;
    PollingBox polling;
    int max_boxes = 1000;
    int max_quota = 2048;
    std::map<int, BoxEnumeration> box_enumerations;
    int next_enumeration = 1;
    /// How many times a new box or user enumeration answers "PREPARING_NOW" before its first
    /// chunk.
    int preparing_answers = 0;

    std::vector<User> users;
    std::map<int, UserEnumeration> user_enumerations;
    std::vector<Address> addresses;
    /// The most boxes, users or addresses one registration request may carry; more are refused whole
    /// (INVALID_VALUE_ERROR).
    size_t max_entries_per_request = 100;
    /// The two fixed texts of the login password's key, which the device shares with its hosts.
    std::string login_key_text7;
    std::string login_key_text8;
    /// "Authentication on": every call but login, logout and the status needs a valid token in
    /// its security header; a call without one is answered "ACCESS_ERROR", a call with a token
    /// the device did not issue or has ended "OUT_OF_LOGIN_SESSION_ERROR".
    bool require_login = false;
    /// What get_authentication_status answers, as it goes on the wire.
    std::string authentication_status = "LOCAL_AUTHENTICATION";
    /// The tokens of the sessions open now.
    std::set<std::string> tokens;

    DeviceState();

    /// The box of a type and number, or null.
    Box* find_box(int type, int number);
    /// The user of a login name, or null.
    User* find_user(const std::string& login_name);

    /// The documents of each box, by its wire type and number, in the order the box lists them.
    std::map<std::pair<int, int>, DocumentList> documents;
    DocumentList polling_documents;
    std::map<int, DocumentEnumeration> document_enumerations;
    /// How many times a new document enumeration answers "PREPARING_NOW" before its first page.
    int document_preparing_answers = 0;

    /// How pictures and job files go out.
    BinaryMode binary_mode = BinaryMode::INLINE;
    /// Names of documents whose thumbnail and preview entries go out without binary_data.
    std::set<std::string> pictures_missing;
    /// Stored-data jobs by operation id.
    std::map<int, DownloadJob> download_jobs;
    int next_operation_id = 1;
    /// How many times start_downloading_data of a new job answers "PREPARING_NOW" before its
    /// first file.
    int download_preparing_answers = 0;
    /// When not 0, every file of a job is generated content of exactly this many bytes
    /// (fill_large_job_file in sim/pictures.h) in place of the converted pictures.
    unsigned long long job_file_size = 0;

    /// Stores a document in a box and counts it in the box's document count; false when there
    /// is no such box.
    bool add_document(int type, int number, Document document);
    /// The documents of a box, or null when there is no such box.
    DocumentList* documents_of(int type, int number);
};

class Simulator {
public:
    struct Options {
        int http_port = 0;   // 0: any free port on 127.0.0.1; -1: no HTTP listener
        int https_port = 0;  // 0: any free port on 127.0.0.1; -1: no HTTPS listener
        std::string vendor_namespace_base = "http://www.corvane.example";
        bool seed = true;    // start with a few sample boxes
        /// The host name the HTTPS certificate is made out to.
        std::string certificate_host = "localhost";
        /// A flaw of the HTTPS certificate that a client must refuse.
        CertificateFlaw certificate_flaw = CertificateFlaw::NONE;
        /// Keep every request for requests(); a long-running simulator turns this off so that
        /// its memory does not grow with each request.
        bool record_requests = true;
        /// Serve several requests per connection when the client asks for it; off answers
        /// "Connection: close" to every request.
        bool keep_alive = true;
        /// Runs on the connection's thread after each request was answered, with no lock of
        /// the simulator held (a state file is written from here).
        std::function<void()> after_request;
    };

    Simulator();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    /// Binds 127.0.0.1 and serves until stop(); false (with `error`) when it cannot listen.
    bool start(const Options& options, std::string* error = nullptr);
    bool start() { return start(Options()); }
    void stop();

    int http_port() const;
    int https_port() const;
    /// Connections accepted since start, on both listeners. A connection serves requests until
    /// the client asks to close it, a scripted drop or truncation ends it, or it idles.
    unsigned long connections_accepted() const;
    /// Connections open now.
    int connections_open() const;
    /// "127.0.0.1:<port>" style address of a listener, for building endpoints in tests.
    std::string http_address() const;
    /// PEM file of the throw-away CA that signed the HTTPS certificate (CN and SAN localhost,
    /// SAN IP 127.0.0.1).
    std::string ca_file() const;

    std::vector<RecordedRequest> requests() const;
    void clear_requests();

    /// Scripts a fault for an operation ("get_detail_box_information", "finishDownload", ...).
    void script_fault(const std::string& operation, const Fault& fault);
    void clear_faults();
    /// Ends the scripted delays now in progress: those requests are answered at once. Lets a
    /// test hold one request at the device while it runs others, then let it go.
    void release_delays();

    DeviceState& state();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim
}  // namespace corvane
