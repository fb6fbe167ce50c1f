// The stored-data download: prepare a job on the device, fetch its files one call at a time
// into the client's item store, or cancel it. The device numbers its results in this
// service's own table.
#include <corvane/box_results.h>
#include <corvane/log.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/document/document_wire.h"
#include "services/image/image_access.h"
#include "services/image/image_operations.h"
#include "services/image/image_wire.h"

namespace corvane {

namespace {

using detail::ImageResultAccess;
using detail::Item;
using detail::ItemStore;

constexpr int STORED_SUCCESS = 0;
constexpr int STORED_PREPARING_NOW = 8;
constexpr int STORED_ALL_GET_COMPLETE = 9;

// While the device prepares a job it answers "PREPARING_NOW"; it is asked again after the
// client's download check interval, at most so many times in a row, and never once the
// service begins to stop.
constexpr int PREPARING_ANSWERS_MAX = 200;

template <size_t N>
std::string* stored_code_text(wire::StoredExchange& x, const char* const (&table)[N],
                              const std::string& text, int fallback) {
    const int code = detail::code_of_text(table, text.c_str());
    return x.text(detail::wire_text_of_code(table, code < 0 ? fallback : code));
}

// The files of a job's answers go from the connection into files of their own in the download
// directory as they arrive, whether the answer carries them inline, as MTOM or as MIME: memory
// holds a few blocks of them, whatever their size.
class StoredFileStream : public detail::BodyStream {
public:
    explicit StoredFileStream(std::string dir) : BodyStream("binary_data"), dir_(std::move(dir)) {}
    /// A new answer follows.
    void forget() {
        files_.clear();
        more_ = 0;
    }
    /// How many elements of the answer brought their text (into a file, or, past the first,
    /// into memory).
    size_t inline_files() const { return files_.size() + more_; }
    /// The file of the answer's one inline element; empty when there is none.
    ImageData take_inline() {
        if (files_.size() != 1 || more_ > 0) return ImageData();
        ImageData data = files_[0]->finish();
        files_.clear();
        return data;
    }

protected:
    detail::StreamSink* open_inline() override {
        // An answer brings one file: a further element fails it, and gets no file of its own.
        if (!files_.empty()) {
            ++more_;
            return nullptr;
        }
        std::unique_ptr<detail::FileSpool> file = detail::FileSpool::create(dir_);
        if (!file) return nullptr;  // the stack reads the text into memory, as before
        files_.push_back(std::move(file));
        return files_.back().get();
    }

private:
    std::string dir_;
    std::vector<std::unique_ptr<detail::FileSpool>> files_;  // at most one
    size_t more_ = 0;
};

// Answers whether the outcome was accepted; a failure is recorded as for every exchange.
template <class Out>
int accept_stored(wire::StoredExchange& x, ResultInfo& result, int sent, const char* operation,
                  Out& out, int& device_result) {
    wire::AnswerReader answer(x, sent, operation);
    device_result = wire::stored_result(answer, out.result);
    x.accept(result, answer.status(), device_result);
    return answer.status();
}

// Fetches every file of the job into the store. A failure after files had come leaves them
// to be delivered, the failure after them.
int fetch_files(ImageResult& result, RequestInfo& request, detail::Call& call, ItemStore& store) {
    wire::StoredExchange x(request, call);
    StoredFileStream stream(call.settings.download_dir);
    x.frame().set_body_stream(&stream);
    wire::AttachmentSinks sinks(x.soap(), &stream, call.settings.download_dir);
    _qvsavedata__start_USCOREdownloading_USCOREdataRequest in;
    in.soap_default(x.soap());
    in.operation_USCOREid = wire::unsigned_param(request, "operation_id");
    int preparing = 0;
    for (;;) {
        _qvsavedata__start_USCOREdownloading_USCOREdataResponse out;
        stream.forget();
        const int sent = x.call("start_downloading_data", out,
                                [&](StoredDataOperationProxy& p, const char* url, const char* action) {
                                    return p.send_start_USCOREdownloading_USCOREdata(url, action, &in);
                                });
        wire::AnswerReader answer(x, sent, "start_downloading_data");
        const int device_result = wire::stored_result(answer, out.result);
        int type = 0;
        if (out.data)
            type = answer.element(detail::STORED_FILE_TYPE_TEXTS, out.data->file_USCOREtype, true,
                                  "file_type");
        const int status = answer.status();
        const bool known = device_result == STORED_SUCCESS ||
                           device_result == STORED_PREPARING_NOW ||
                           device_result == STORED_ALL_GET_COMPLETE;
        bool failed = status != SOAP_OK || !known;
        if (!failed && device_result == STORED_PREPARING_NOW) {
            if (++preparing > PREPARING_ANSWERS_MAX ||
                call.aborts().wait_for_abort(call.settings.download_check_interval_msec)) {
                failed = true;
            } else {
                x.release();
                continue;
            }
        }
        preparing = 0;
        // An answer's file came into a file of its own, or into memory.
        const bool several = stream.inline_files() > 1;  // one file per answer
        ImageData streamed = stream.take_inline();
        if (several) failed = true;
        const bool has_file = !failed && out.data && out.data->binary_USCOREdata &&
                              (!streamed.empty() || out.data->binary_USCOREdata->__ptr);
        if (!failed && !has_file) {
            // The job may end without a further file; any other answer must bring one.
            if (device_result == STORED_ALL_GET_COMPLETE) return status;
            failed = true;
        }
        // More files than the store holds: as for thumbnails, the failure names no result of
        // the device (it read "no data"), not the answer that brought one file too many.
        const bool overflow = !failed && store.item_count >= ItemStore::CAPACITY;
        if (overflow) failed = true;
        if (failed) {
            x.fail(result, status, status == SOAP_OK && !overflow ? device_result : 0);
            if (store.item_count > 0) {
                // The files that came are the host's: they go out first.
                result.set_result_code(RESULT_SUCCESS, 0, nullptr);
                store.pending_failure = true;
            }
            return status;
        }
        Item item;
        item.type = wire::image_type_of_stored_file(type);
        item.image = !streamed.empty() ? std::move(streamed)
                                       : wire::take_bytes(x.soap(), out.data->binary_USCOREdata);
        item.data_size = wire::count_value(out.data->data_USCOREsize);
        item.name = out.data->file_USCOREname + "_" + std::to_string(store.item_count + 1);
        if (stream.streamed() > 0)
            LogManager::log().puts(Log::FINE,
                                   "start_downloading_data: file %d, %llu bytes written as they "
                                   "arrived",
                                   store.item_count + 1, stream.streamed());
        store.slots.push_back(std::move(item));
        ++store.item_count;
        x.release();
        if (device_result == STORED_ALL_GET_COMPLETE) return status;
    }
}

}  // namespace

int image::ReqRes_prepare_downloading_data(ResultInfo& base, RequestInfo& request,
                                           detail::Call& call) {
    auto& result = static_cast<ResultInfo_DownloadPrepare&>(base);
    wire::StoredExchange x(request, call);
    _qvsavedata__prepare_USCOREdownloading_USCOREdataRequest in;
    _qvsavedata__prepare_USCOREdownloading_USCOREdataResponse out;
    in.soap_default(x.soap());
    // The parameters by position: box, file name, image type, separation, colour.
    auto param = [&](int i) -> const SoapParam* {
        return i < request.get_param_count() ? &request.get_param(i) : nullptr;
    };
    auto value = [&](int i) { return param(i) ? param(i)->value : std::string(); };
    const SoapParam* id = param(0);
    in.identification_USCOREinformation.type =
        stored_code_text(x, detail::STORED_BOX_TYPE_TEXTS, wire::child_value(id, 0), 0);
    const SoapParam* indicator = wire::child(id, 1);
    in.identification_USCOREinformation.indicator =
        soap_new_qvsavedata__FILE_USCOREINDICATOR_USCOREENTRY(x.soap());
    if (in.identification_USCOREinformation.indicator) {
        in.identification_USCOREinformation.indicator->soap_default(x.soap());
        in.identification_USCOREinformation.indicator->box_USCOREnumber =
            x.value(wire::child_int(indicator, 0));
    }
    in.identification_USCOREinformation.password = x.text(wire::child_value(id, 2));
    // The host names the files in its code page; the wire carries UTF-8.
    in.file_USCOREname = wire::utf8_name(value(1));
    in.type = stored_code_text(x, detail::STORED_FILE_TYPE_TEXTS, value(2), 0);
    in.file_USCOREseparation = stored_code_text(x, detail::FILE_SEPARATION_TEXTS, value(3), 0);
    in.color_USCOREselection = stored_code_text(x, detail::COLOR_SELECTION_TEXTS, value(4), 0);
    const int sent = x.call("prepare_downloading_data", out,
                            [&](StoredDataOperationProxy& p, const char* url, const char* action) {
                                return p.send_prepare_USCOREdownloading_USCOREdata(url, action, &in);
                            });
    int device_result = 0;
    const int status = accept_stored(x, result, sent, "prepare_downloading_data", out,
                                     device_result);
    if (result.get_result_code() == RESULT_SUCCESS && out.operation_USCOREid)
        result.set_operation_id(static_cast<unsigned>(*out.operation_USCOREid));
    return status;
}

int image::ReqRes_start_downloading_data(ResultInfo& base, RequestInfo& request,
                                         detail::Call& call) {
    auto& result = static_cast<ImageResult&>(base);
    LogManager::log().puts(Log::FINE, "ResultInfo_DocInfo::loadXml2()");
    result.set_doc_info(std::make_unique<UserDocInfo>());
    ItemStore& store = call.items;
    int status = SOAP_OK;
    if (store.item_index == 0) status = fetch_files(result, request, call, store);
    Item* item = store.slot(store.item_index);
    if (!item) return status;
    result.set_docname(item->name.c_str());
    result.set_data_size(item->data_size);
    ImageResultAccess::set_file_stem(result, item->name);
    if (result.get_result_code() == RESULT_SUCCESS) ImageResultAccess::take(result, *item);
    return status;
}

int image::ReqRes_cancel_downloading_data(ResultInfo& result, RequestInfo& request,
                                          detail::Call& call) {
    wire::StoredExchange x(request, call);
    _qvsavedata__cancel_USCOREdownloading_USCOREdataRequest in;
    _qvsavedata__cancel_USCOREdownloading_USCOREdataResponse out;
    in.soap_default(x.soap());
    in.operation_USCOREid = wire::unsigned_param(request, "operation_id");
    const int sent = x.call("cancel_downloading_data", out,
                            [&](StoredDataOperationProxy& p, const char* url, const char* action) {
                                return p.send_cancel_USCOREdownloading_USCOREdata(url, action, &in);
                            });
    int device_result = 0;
    return accept_stored(x, result, sent, "cancel_downloading_data", out, device_result);
}

}  // namespace corvane
