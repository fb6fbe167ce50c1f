// The stored data operation service on the device state: a job converts one stored document
// into files of a type and colour treatment (one per page, or one), which start_downloading_data
// hands out one per call.
#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "sim/binary_data.h"
#include "sim/pictures.h"
#include "sim/service.h"
#include "wire/generated.h"

// The generated base declares its operations without defining them; the simulator's class
// overrides them all, so these are never reached.
int StoredDataOperationService::prepare_USCOREdownloading_USCOREdata(_qvsavedata__prepare_USCOREdownloading_USCOREdataRequest*, _qvsavedata__prepare_USCOREdownloading_USCOREdataResponse&) { return SOAP_NO_METHOD; }
int StoredDataOperationService::start_USCOREdownloading_USCOREdata(_qvsavedata__start_USCOREdownloading_USCOREdataRequest*, _qvsavedata__start_USCOREdownloading_USCOREdataResponse&) { return SOAP_NO_METHOD; }
int StoredDataOperationService::cancel_USCOREdownloading_USCOREdata(_qvsavedata__cancel_USCOREdownloading_USCOREdataRequest*, _qvsavedata__cancel_USCOREdownloading_USCOREdataResponse&) { return SOAP_NO_METHOD; }

namespace corvane {
namespace sim {
namespace {

using detail::COLOR_SELECTION_TEXTS;
using detail::FILE_SEPARATION_TEXTS;
using detail::STORED_BOX_TYPE_TEXTS;
using detail::STORED_FILE_TYPE_TEXTS;

// This service's own box types and file types.
enum StoredBoxType { STORED_USER, STORED_FAX_CONFIDENTIAL_RX, STORED_FAX_POLLING, STORED_EASY };
enum StoredFileType { STORED_JPEG, STORED_TIFF, STORED_PDF };

class StoredDataSim : public StoredDataOperationService, public SoapService {
public:
    StoredDataSim(struct soap* context, Exchange& exchange)
        : StoredDataOperationService(context), exchange_(exchange) {}

    int dispatch(struct soap* context) override {
        return StoredDataOperationService::dispatch(context);
    }

    void StoredDataOperationService_init(soap_mode imode, soap_mode omode) override {
        soap_imode(soap, imode);
        soap_omode(soap, omode);
        soap_set_namespaces(soap, exchange_.namespaces);
    }

    int prepare_USCOREdownloading_USCOREdata(
        _qvsavedata__prepare_USCOREdownloading_USCOREdataRequest* request,
        _qvsavedata__prepare_USCOREdownloading_USCOREdataResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        if (!request) return answer(response.result, "INVALID_VALUE_ERROR");
        const auto& id = request->identification_USCOREinformation;
        RequestCodes codes;
        const int box_type = codes(STORED_BOX_TYPE_TEXTS, id.type);
        const int file_type = codes(STORED_FILE_TYPE_TEXTS, request->type);
        const int color = codes(COLOR_SELECTION_TEXTS, request->color_USCOREselection);
        const int separation = codes(FILE_SEPARATION_TEXTS, request->file_USCOREseparation);
        if (!codes.valid() || box_type < STORED_USER || box_type > STORED_FAX_POLLING ||
            file_type < STORED_JPEG || file_type > STORED_PDF || color < 0 ||
            color >= static_cast<int>(sizeof COLOR_SELECTION_TEXTS / sizeof *COLOR_SELECTION_TEXTS) ||
            separation < 0 || separation > 1)
            return answer(response.result, "INVALID_VALUE_ERROR");
        DeviceState& state = exchange_.state;
        std::lock_guard<std::mutex> lock(state.mutex);
        const DocumentList* documents = nullptr;
        if (box_type == STORED_FAX_POLLING) {
            documents = &state.polling_documents;
        } else {
            // The library names a box by its number; a path names none the device knows.
            if (!id.indicator || !id.indicator->box_USCOREnumber)
                return answer(response.result, "INVALID_VALUE_ERROR");
            const int type = box_type == STORED_USER ? detail::WIRE_BOX_USER
                                                     : detail::WIRE_BOX_FAX_CONFIDENTIAL_RX;
            const int number = *id.indicator->box_USCOREnumber;
            const Box* box = state.find_box(type, number);
            if (!box) return answer(response.result, "BOX_NOT_FOUND_ERROR");
            if (!box->password.empty() && (!id.password || *id.password != box->password))
                return answer(response.result, "INVALID_PASSWORD_ERROR");
            documents = state.documents_of(type, number);
        }
        const Document* found = documents->find(request->file_USCOREname);
        if (!found) return answer(response.result, "FILE_NOT_FOUND_ERROR");
        DownloadJob job;
        job.document = *found;
        job.file_name = request->file_USCOREname;
        job.file_type = file_type;
        job.color = color;
        job.each_page = separation == 1;
        job.files = job.each_page ? std::max(1, found->page_count) : 1;
        job.preparing = state.download_preparing_answers;
        const int operation = state.next_operation_id++;
        state.download_jobs[operation] = std::move(job);
        void* memory = soap_malloc(soap, sizeof(int));
        response.operation_USCOREid = memory ? new (memory) int(operation) : nullptr;
        return answer(response.result, "SUCCESS");
    }

    // One file per call: SUCCESS while more follow, ALL_GET_COMPLETE with the last one and,
    // without a file, to every later call.
    int start_USCOREdownloading_USCOREdata(
        _qvsavedata__start_USCOREdownloading_USCOREdataRequest* request,
        _qvsavedata__start_USCOREdownloading_USCOREdataResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        DeviceState& state = exchange_.state;
        std::lock_guard<std::mutex> lock(state.mutex);
        DownloadJob* named = job_of(request);
        if (!named) return answer(response.result, "INVALID_OPERATION_ID_ERROR");
        DownloadJob& job = *named;
        if (job.cancelled) return answer(response.result, "JOB_CANCELED_ERROR");
        if (job.preparing > 0) {
            --job.preparing;
            return answer(response.result, "PREPARING_NOW");
        }
        if (job.next >= job.files) return answer(response.result, "ALL_GET_COMPLETE");
        const int index = job.next++;
        const int page = job.each_page ? index + 1 : 0;
        response.data = soap_new_qvsavedata__BINARY_USCOREFILE_USCOREENTRY(soap);
        response.data->soap_default(soap);
        response.data->file_USCOREname = job.file_name;
        response.data->file_USCOREtype = code_text(soap, STORED_FILE_TYPE_TEXTS, job.file_type);
        response.data->binary_USCOREdata = soap_new_xsd__base64Binary(soap);
        xsd__base64Binary& data = *response.data->binary_USCOREdata;
        data.soap_default(soap);
        const std::string content_id = "file-" + std::to_string(index + 1) + "@corvane-sim";
        bool made = false;
        if (state.job_file_size > 0) {
            large_ = std::make_unique<LargeFile>(soap, page, state.job_file_size);
            made = large_->put(state.binary_mode, job_mime_type(job.file_type), content_id, data);
        } else {
            made = put_binary(soap, state.binary_mode,
                              job_file(job.document, job.file_type, job.color, page),
                              job_mime_type(job.file_type), content_id, data);
        }
        if (!made) return answer(response.result, "INTERNAL_ERROR");
        response.data->data_USCOREsize = data.__size;
        return answer(response.result, job.next < job.files ? "SUCCESS" : "ALL_GET_COMPLETE");
    }

    int cancel_USCOREdownloading_USCOREdata(
        _qvsavedata__cancel_USCOREdownloading_USCOREdataRequest* request,
        _qvsavedata__cancel_USCOREdownloading_USCOREdataResponse& response) override {
        int rc = SOAP_OK;
        if (scripted_answer(soap, exchange_, response.result, rc)) return rc;
        std::lock_guard<std::mutex> lock(exchange_.state.mutex);
        DownloadJob* job = job_of(request);
        if (!job) return answer(response.result, "INVALID_OPERATION_ID_ERROR");
        job->cancelled = true;
        return answer(response.result, "SUCCESS");
    }

private:
    // The job a request names, or null; the caller holds the state's lock.
    template <class Request>
    DownloadJob* job_of(const Request* request) {
        auto& jobs = exchange_.state.download_jobs;
        const auto found = request ? jobs.find(request->operation_USCOREid) : jobs.end();
        return found == jobs.end() ? nullptr : &found->second;
    }

    int answer(std::string*& result, const char* text) {
        result = soap_text(soap, text);
        return SOAP_OK;
    }

    Exchange& exchange_;
    // A large generated file of the answer in progress; kept until the answer is written.
    std::unique_ptr<LargeFile> large_;
};

}  // namespace

std::unique_ptr<SoapService> make_stored_data_service(struct soap* soap, Exchange& exchange) {
    return std::make_unique<StoredDataSim>(soap, exchange);
}

}  // namespace sim
}  // namespace corvane
