#pragma once
// The facade: one MfpSoapClient per device.
#include <corvane/address_records.h>
#include <corvane/box_records.h>
#include <corvane/doc_records.h>
#include <corvane/export.h>
#include <corvane/log.h>
#include <corvane/platform.h>
#include <corvane/proxy.h>
#include <corvane/request.h>
#include <corvane/result.h>
#include <corvane/server.h>
#include <corvane/worker.h>

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvane {

class MfpSoapClient;
class ResultInfo_BoxList;
class ResultInfo_DocList;
class ResultInfo_UserList;
template <class R>
struct Outcome;
template <class R>
class Pending;
namespace detail {
class Waiter;
template <auto ServiceCall>
struct ResultOf;
class ClientContext;
/// The context a client shares with its worker; internal.
std::shared_ptr<ClientContext> context_of(const MfpSoapClient& client);
}  // namespace detail

/// Configures the connection to one device, runs the background service and queues service
/// calls. Every service call returns a request id at once (or -1 when it refuses); the result
/// arrives later through the current callback, on the worker thread.
class CORVANE_API MfpSoapClient {
public:
    /// Makes the engine of a worker; the default is create_soap_wrapper().
    using EngineFactory = std::function<SoapWrapper*()>;

    MfpSoapClient();
    virtual ~MfpSoapClient();
    MfpSoapClient(const MfpSoapClient&) = delete;
    MfpSoapClient& operator=(const MfpSoapClient&) = delete;

    // --- configuration --------------------------------------------------------------------
    bool set_server(const char* host, bool ssl);
    const ServerInfo& get_server() const { return server_; }
    bool set_account(bool cert, const char* user, const char* pass);
    const AccountInfo& get_account() const { return account_; }
    // Every setting may be changed from any thread at any time: a request in flight runs with
    // the settings it started with. The texts the getters return stay valid until the setting
    // changes again.
    void set_soap_namespace(const char* ns);
    const char* get_soap_namespace() const;
    void set_download_dir(const char* dir);
    const char* get_download_dir() const;
    void set_download_check_interval_msec(unsigned msec);
    unsigned get_download_check_interval_msec() const;
    void user_soap_ver11(bool on);
    bool is_soap_ver11() const;

    /// Makes `cb` the current callback; it must outlive the client or its replacement.
    void set_callback(Callback& cb);
    Callback& get_callback();
    const Callback& get_callback() const;
    void set_callback_window_handle(HWND hwnd);

    bool append_log_output(std::ostream* os) { return LogManager::log().append_output(os); }
    bool remove_log_output(std::ostream* os) { return LogManager::log().remove_output(os); }
    void remove_log_all_output() { LogManager::log().remove_all_output(); }

    /// Scheme and host of the device's namespace URIs (default "http://www.corvane.example").
    void set_vendor_namespace_base(const char* base);
    const char* get_vendor_namespace_base() const;
    /// Trust for https endpoints; null or empty for the system's CA store.
    void set_ssl_ca(const char* ca_file, const char* ca_dir);
    const char* get_ssl_ca_file() const;
    const char* get_ssl_ca_dir() const;
    /// Seconds a connection to the device may take to open, and an answer to arrive or a
    /// request to be written; 0 sets no limit. Defaults 30 and 120, which a device on a LAN
    /// never reaches: they keep a device that stops answering from holding the worker. An
    /// answer that carries pictures or a stored-data file (thumbnails, previews, the files of
    /// a download) is bounded by the io time-out between two of its bytes only, so that a
    /// large file on a slow link arrives as long as it keeps moving; every other answer is
    /// bounded as a whole as well.
    void set_timeouts(unsigned connect_sec, unsigned io_sec);
    /// The most bytes one SOAP answer may bring (default 64 MiB, far above any real answer);
    /// a device that sends more fails the exchange. 0 restores the default.
    void set_answer_limit(unsigned long long bytes);
    /// The two fixed texts of the login password's key, which must equal the device's: false,
    /// with nothing changed, unless they are of 7 and 8 bytes. They are secrets: never logged,
    /// and there is no getter.
    bool set_login_key_texts(const char* text7, const char* text8);
    /// Whether the worker keeps its connection to the device open between requests and
    /// between the pages of one listing (default on). A kept connection closes after 2 seconds
    /// without a request, when the device changes and at stop; off opens one per request.
    void set_keep_alive(bool keep);
    bool get_keep_alive() const;

    // --- proxy ----------------------------------------------------------------------------
    /// Turn it on before set_server: the proxy decision is made when the device is set.
    void set_proxy_option(bool enable);
    bool is_enable_proxy() const { return proxy_enabled_; }
    /// False while the option is off; else whether the proxy still needs credentials.
    bool is_need_auth_proxy() const;
    /// The proxy decision; meaningful only while the option is on.
    const ProxyInfo& get_proxy_info() const { return proxy_; }
    /// Tests proxy credentials (false while the option is off). The password is kept in
    /// memory only and never logged.
    bool auth_proxy(const char* user, const char* pass);
    /// Replaces the operating-system operations behind the proxy decision (tests, hosts with
    /// their own settings); null restores the system's.
    void set_proxy_platform(std::shared_ptr<ProxyPlatform> platform);

    /// Replaces the engine factory for workers started afterwards (tests, custom transports).
    void set_engine_factory(EngineFactory factory);
    /// Which engine workers started afterwards get: "3" (the default), "2", or "none" (no
    /// engine: every request then yields code 8). Null or empty reads the environment
    /// variable CORVANE_SOAP_TOOLKIT.
    void set_soap_toolkit(const char* which);

    // --- lifecycle ------------------------------------------------------------------------
    bool start_service(unsigned thread_count = 1);
    void stop_service();
    bool cancel_request(int id);
    /// How far the answer of request `id` has come while the worker executes it: the bytes
    /// received so far and the length the answer's head announced (0 when none). A host may
    /// ask from any thread, as often as it likes, to show a transfer's progress; no lock is
    /// held across host code and nothing is logged.
    TransferProgress get_transfer_progress(int id);

    // --- service calls --------------------------------------------------------------------
    int service_box_create(const BoxInfo& info);
    int service_box_modify(const BoxHandle& handle, const BoxInfo& info);
    int service_box_get_info(const BoxHandle& handle);
    int service_fax_send_box_modify(bool auto_delete, bool overwrite);
    int service_get_pollingbox_information();
    /// BOX_TYPE_RESERVED lists both kinds: two results with the same request id, the first for
    /// the user boxes, the second for the fax confidential-reception boxes.
    int service_create_box_enum(BOX_TYPE type, unsigned range);
    int service_get_box_info_enum(unsigned enumeration);
    int service_destroy_box_enum(unsigned enumeration);
    int service_box_maximum_quota_size(unsigned number);
    int service_box_remove(const std::vector<BoxHandle>& handles);
    /// Logs `user` in; the password goes out in its protected form (empty stays empty). The
    /// token of a successful login rides on every later call of this client. Either text
    /// longer than 64 bytes is refused.
    int service_login_system(const char* user, const char* password, AUTHENTICATION_TYPE type);
    /// Ends the session of `token`; once the device confirms it, the client stops sending that
    /// token (a logout of an older session's token leaves the current one in place).
    int service_logout_system(ENCODE_TYPE encode, const char* token);
    int service_get_authentication_status();
    /// The device's users: an enumeration that hands out `range` users per answer (0: all in
    /// one), the users of an enumeration (one ResultInfo_UserList with every chunk), and its
    /// release.
    int service_create_user_info_enum(unsigned range);
    int service_get_user_info_list(unsigned enumeration);
    int service_release_user_info_enum(unsigned enumeration);

    // --- bulk registration (one ResultInfo_Maxtest each) -----------------------------------
    /// Creates `count` boxes of `type` (user or fax confidential-reception) numbered from
    /// `first` on, each named by its number and without a password.
    int service_add_box_maxtest(BOX_TYPE type, unsigned first, unsigned count);
    /// Removes every box of `type` (user or fax confidential-reception) in one request. The
    /// device names only the boxes it kept (those holding documents): the counts stay 0, and
    /// the first kept box is the first refusal, its index being its box number.
    int service_delete_all_box(BOX_TYPE type);
    /// Registers `users` (login name and name required; the id left to the device when empty).
    int service_add_user_information(const std::vector<UserInfo>& users);
    /// Registers people in the address book (a name required, and an e-mail address or a fax
    /// number).
    int service_add_personal_address(const std::vector<PersonalAddress>& addresses);
    /// Registers groups of address book entries (a name and at least one member required).
    int service_add_group_address(const std::vector<GroupAddress>& groups);

    // Document listing: open an enumeration of a box's documents, fetch every page of it into
    // one ResultInfo_DocList, close it. The enumeration results are ResultInfo_Enum.
    /// A user or fax confidential-reception box, opened with its password.
    int service_create_doc_enum(const BoxHandle& handle, unsigned range);
    int service_get_doc_info_enum(unsigned enumeration);
    int service_destroy_doc_enum(unsigned enumeration);
    int service_create_pollingbox_doc_enum(unsigned range);
    int service_get_pollingbox_doc_info(unsigned enumeration);
    int service_destroy_pollingbox_doc_enum(unsigned enumeration);

    /// Renames a document of a user, fax confidential-reception or polling box (the polling
    /// box's names in the host's code page). The result is a ResultInfo_DocInfo whose record
    /// holds the new name.
    int service_doc_modify(const BoxHandle& handle, const char* now_name, const char* new_name);

    /// Moves a document from one user or fax confidential-reception box to another, under
    /// `target_name` (names in the host's code page). A document of that name in the target
    /// box is replaced only with `over_write`. The result is a ResultInfo_Enum.
    int service_doc_move(const BoxHandle& source, const BoxHandle& target, bool over_write,
                         const char* source_name, const char* target_name);

    // Document removal: the result is a ResultInfo_RemovedDocList with a row per document the
    // device kept. Names are in the host's code page for the polling box, and as the user-box
    // listing gives them (UTF-8) for a user or fax confidential-reception box, where a name
    // that is no UTF-8 is taken as the host's code page and its row names it so.
    /// The named documents of a user or fax confidential-reception box; no name may be empty
    /// (an empty list removes nothing).
    int service_doc_remove(const BoxHandle& handle, const std::vector<std::string>& names);
    /// Every document of a user or fax confidential-reception box.
    int service_doc_remove_all(const BoxHandle& handle);
    int service_delete_pollingbox_document(const std::vector<std::string>& names);
    int service_delete_all_pollingbox_document();

    // Pictures of stored documents. Each picture is written into the download directory and
    // delivered in its own result; names are UTF-8 as the device's listing gives them.
    /// The thumbnails of every document of a user or fax confidential-reception box: one
    /// ResultInfo_Thumbnail per document, in the device's order, or one failed result.
    int service_doc_get_thumbnail(const BoxHandle& handle);
    /// The preview of one page of a document: one ResultInfo_DownloadStatus.
    int service_doc_get_preview(const BoxHandle& handle, const char* doc_name, unsigned int page);
    int service_get_pollingbox_document_thumbnail();
    /// The polling box's names are in the host's code page.
    int service_get_pollingbox_document_preview(const char* doc_name, unsigned int page);

    // Stored-data download: prepare a job on the device (ResultInfo_DownloadPrepare with its
    // operation id), start it (one ResultInfo_DownloadStatus per file, each written into the
    // download directory), or cancel it (ResultInfo_Enum).
    /// `image_type` TIFF, PDF or JPEG; `file_name` in the host's code page names the files.
    int service_prepare_download(const BoxHandle& handle, IMAGE_TYPE image_type,
                                 const char* file_name, BOX_TYPE box_type,
                                 FILE_SEPARATION_TYPE separation, COLOR_SELECTION_TYPE color);
    int service_start_download(unsigned int operation_id);
    int service_cancel_download(unsigned int operation_id);
    /// The most bytes one answer of the picture and download calls may bring (default 1 GiB);
    /// other answers keep the answer limit. 0 restores the default.
    void set_transfer_limit(unsigned long long bytes);

    // --- waited calls (<corvane/waited.h>) ----------------------------------------------
    /// Any service call above in a form that can be waited on: `ServiceCall` names it, the
    /// arguments are its own. Nothing is queued until one way to wait is chosen:
    ///   client.call<&MfpSoapClient::service_box_get_info>(handle).wait(std::chrono::seconds(10))
    template <auto ServiceCall, class... Args>
    Pending<typename detail::ResultOf<ServiceCall>::type> call(Args&&... args);

    // Whole listings, each a blocking waited call: open an enumeration, read every page of it,
    // close it even when a read failed. The one result holds every row read; when a step
    // failed, it carries that step's code and fault (and the rows read before it). `range` is
    // the number of rows per answer (0: the device's choice). A time-out bounds the whole
    // listing.
    /// BOX_TYPE_RESERVED lists the user boxes, then the fax confidential-reception boxes.
    Outcome<ResultInfo_BoxList> list_boxes(BOX_TYPE type, std::chrono::milliseconds timeout,
                                           unsigned range = 0);
    /// The documents of a user or fax confidential-reception box.
    Outcome<ResultInfo_DocList> list_documents(const BoxHandle& handle,
                                               std::chrono::milliseconds timeout,
                                               unsigned range = 0);
    /// The documents of the fax polling box.
    Outcome<ResultInfo_DocList> list_polling_documents(std::chrono::milliseconds timeout,
                                                       unsigned range = 0);
    /// The device's users.
    Outcome<ResultInfo_UserList> list_users(std::chrono::milliseconds timeout, unsigned range = 0);

private:
    friend std::shared_ptr<detail::ClientContext> detail::context_of(const MfpSoapClient& client);
    template <class R>
    friend class Pending;

    /// Queues a waited call through `submit`: the waiter is known to the worker before the
    /// request is queued, and learns why the library refused it if it did.
    int submit_waited(const std::shared_ptr<detail::Waiter>& waiter,
                      const std::function<int()>& submit);
    /// The blocking form: refuses on a worker thread, else queues and waits at most `timeout`,
    /// cancelling the request when the time runs out.
    void wait_waited(const std::shared_ptr<detail::Waiter>& waiter,
                     const std::function<int()>& submit, std::chrono::milliseconds timeout);

    /// Hands the proxy decision to the context, where requests find it; under config_mutex_.
    void publish_proxy();

    /// The frame every service call shares: entry line, state check, argument check, request,
    /// queue, id. `check` refuses with false after logging its reason; `fill` adds parameters.
    int run_service(const char* name, SERVICE_ID id, const std::function<bool()>& check,
                    const std::function<void(RequestInfo&)>& fill);

    Callback default_callback_;
    // Guards the account, server and proxy records against host threads that configure the
    // client while others issue service calls.
    mutable std::mutex config_mutex_;
    AccountInfo account_;
    ServerInfo server_;
    ProxyInfo proxy_;
    bool proxy_enabled_ = false;
    std::string login_key_text7_;
    std::string login_key_text8_;
    RequestID request_id_;
    RequestQueue queue_;
    // Shared with the worker thread, which may outlive a stop that gave up waiting for it.
    std::shared_ptr<detail::ClientContext> context_;
    ThreadController controller_;  // last: stopped first when the client goes
};

}  // namespace corvane
