// The thumbnails of a box and the preview of a page, for user and fax confidential-reception
// boxes and for the polling box. A thumbnail answer brings the pictures of every document of
// the box at once: the first result's exchange puts them into the client's item store, and
// each result of the series takes one.
#include <corvane/log.h>

#include <map>
#include <string>
#include <utility>

#include "services/document/document_wire.h"
#include "services/image/image_access.h"
#include "services/image/image_operations.h"
#include "services/image/image_wire.h"

namespace corvane {

namespace {

using detail::ImageResultAccess;
using detail::Item;
using detail::ItemStore;
using Entry = qvboxinfo__BINARY_USCOREDOCUMENT_USCOREENTRY;

// The record and box of a picture result: for a user or fax box from the request's box
// identification, for the polling box a FaxDocInfo without box number.
void prepare_record(ImageResult& result, const RequestInfo& request, bool polling) {
    LogManager::log().puts(Log::FINE, "ResultInfo_DocInfo::loadXml2()");
    if (polling) {
        result.set_doc_info(std::make_unique<FaxDocInfo>());
        result.set_box_path(BoxPath(BOX_TYPE_FAX_POLLING, nullptr));
        return;
    }
    const SoapParam* id = request.get_param("identification_information");
    const bool fax = wire::child_value(id, 0) ==
                     detail::BOX_TYPE_TEXTS[detail::WIRE_BOX_FAX_CONFIDENTIAL_RX];
    if (fax) result.set_doc_info(std::make_unique<FaxDocInfo>());
    else result.set_doc_info(std::make_unique<UserDocInfo>());
    result.set_box_path(BoxPath(fax ? BOX_TYPE_FAX_CONFIDENTIAL_RX : BOX_TYPE_USER,
                                wire::child_value(id, 1).c_str()));
}

// The box identification of a user or fax box; the password is always sent.
void identify(wire::PictureExchange& x, const RequestInfo& request,
              qvboxinfo__BOX_USCOREIDENTIFICATION_USCOREINFORMATION_USCOREENTRY& id) {
    const SoapParam* p = request.get_param("identification_information");
    id.type = wire::box_type(x, wire::child_value(p, 0));
    id.number = wire::child_int(p, 1);
    id.password = x.text(wire::child_value(p, 2));
}

// Reads the entries' file types by the wire rule; the codes go to `types`.
void read_types(wire::BoxAnswerReader& answer, std::vector<Entry>& entries,
                std::vector<int>& types) {
    for (Entry& e : entries)
        types.push_back(answer.element(detail::FILE_TYPE_TEXTS, e.file_USCOREtype, true,
                                       "file_type"));
}

// The thumbnails of one answer into the store: every entry must carry its picture, and there
// must be one to 1024 of them. Gives the exchange's status.
template <class Out>
int store_thumbnails(wire::PictureExchange& x, ImageResult& result, int sent,
                     const char* operation, Out& out, ItemStore& store) {
    wire::BoxAnswerReader answer(x, sent, operation);
    const int device_result = answer.result(out.result);
    std::vector<int> types;
    read_types(answer, out.thumbnail_USCOREdata, types);
    if (!x.accept(result, answer.status(), device_result)) return answer.status();
    const size_t count = out.thumbnail_USCOREdata.size();
    if (count == 0 || count > static_cast<size_t>(ItemStore::CAPACITY)) {
        x.fail(result, answer.status(), 0);
        return answer.status();
    }
    for (const Entry& e : out.thumbnail_USCOREdata) {
        if (!e.binary_USCOREdata || !e.binary_USCOREdata->__ptr) {
            x.fail(result, answer.status(), 0);
            return answer.status();
        }
    }
    store.slots.resize(count);
    for (size_t i = 0; i < count; ++i) {
        Entry& e = out.thumbnail_USCOREdata[i];
        Item& item = store.slots[i];
        item.type = wire::image_type_of_picture(types[i]);
        item.image = wire::take_bytes(x.soap(), e.binary_USCOREdata);
        item.name = e.document_USCOREname;
        item.data_size = wire::count_value(e.data_USCOREsize);
    }
    // Equal names (the stack ends a name at an embedded NUL, so names equal up to one are
    // equal here) and types would share a file: each later one is numbered in the answer's
    // order.
    std::map<std::pair<std::string, int>, unsigned> seen;
    for (Item& item : store.slots) item.copy = ++seen[{item.name, static_cast<int>(item.type)}];
    store.item_count = static_cast<int>(count);
    return answer.status();
}

// The result's share of the store: the name and size of its item, then, when the exchange
// succeeded, the picture. The file is named after the box and the document as received.
void take_thumbnail(ImageResult& result, ItemStore& store) {
    Item* item = store.slot(store.item_index);
    if (!item) return;
    result.set_docname(item->name.c_str());
    result.set_data_size(item->data_size);
    ImageResultAccess::set_file_stem(result, std::string(result.get_box_path().get_type_str()) +
                                                 "_" + result.get_box_no() + "_" + item->name);
    ImageResultAccess::set_file_copy(result, item->copy);
    item->name.clear();
    if (result.get_result_code() == RESULT_SUCCESS) ImageResultAccess::take(result, *item);
}

template <class Out>
int take_preview(wire::PictureExchange& x, ImageResult& result, int sent, const char* operation,
                 Out& out, bool polling) {
    wire::BoxAnswerReader answer(x, sent, operation);
    const int device_result = answer.result(out.result);
    int type = 0;
    if (out.preview_USCOREdata)
        type = answer.element(detail::FILE_TYPE_TEXTS, out.preview_USCOREdata->file_USCOREtype,
                              true, "file_type");
    const bool whole = out.preview_USCOREdata && out.preview_USCOREdata->binary_USCOREdata &&
                       out.preview_USCOREdata->binary_USCOREdata->__ptr;
    if (!x.accept(result, answer.status(), device_result, whole)) return answer.status();
    Entry& e = *out.preview_USCOREdata;
    Item picture;
    picture.type = wire::image_type_of_picture(type);
    picture.image = wire::take_bytes(x.soap(), e.binary_USCOREdata);
    result.set_data_size(wire::count_value(e.data_USCOREsize));
    // Whatever page was asked for, the name carries "_1". The polling box's names are the
    // host's; the file is named after the name as received, converted once.
    const std::string& received = e.document_USCOREname;
    result.set_docname(((polling ? wire::host_name(received) : received) + "_1").c_str());
    ImageResultAccess::set_file_stem(result, std::string(result.get_box_path().get_type_str()) +
                                                 "_" + result.get_box_no() + "_" + received +
                                                 "_1");
    ImageResultAccess::take(result, picture);
    return answer.status();
}

// A document name of a user or fax box as the host gives it: UTF-8 as the listing names it;
// a name that is no UTF-8 is taken as the host's code page.
std::string wire_document_name(const std::string& name) {
    return wire::is_utf8(name) ? name : wire::utf8_name(name);
}

// The thumbnails of a box: only the first result of a series asks the device, through
// `send` with the request `fill` completes; every result then takes its item.
template <class Out, class In, class Fill>
int thumbnails(ImageResult& result, RequestInfo& request, detail::Call& call, bool polling,
               const char* operation, int (BoxInformationProxy::*send)(const char*, const char*, In*),
               Fill fill) {
    prepare_record(result, request, polling);
    ItemStore& store = call.items;
    int status = SOAP_OK;
    if (store.item_index == 0) {
        wire::PictureExchange x(request, call);
        wire::AttachmentSinks sinks(x.soap());
        In in;
        Out out;
        fill(x, in);
        const int sent = x.call(operation, out, [&](BoxInformationProxy& p, const char* url,
                                                    const char* action) {
            return (p.*send)(url, action, &in);
        });
        status = store_thumbnails(x, result, sent, operation, out, store);
    }
    take_thumbnail(result, store);
    return status;
}

// The preview of one page. A user or fax box's name goes as the listing gives it (UTF-8), the
// polling box's in the host's code page, converted.
template <class Out, class In, class Fill>
int preview(ImageResult& result, RequestInfo& request, detail::Call& call, bool polling,
            const char* operation, int (BoxInformationProxy::*send)(const char*, const char*, In*),
            Fill fill) {
    prepare_record(result, request, polling);
    wire::PictureExchange x(request, call);
    wire::AttachmentSinks sinks(x.soap());
    In in;
    Out out;
    fill(x, in);
    const SoapParam* name = request.get_param("document_name");
    const std::string text = name ? name->value : std::string();
    in.document_USCOREname = polling ? wire::utf8_name(text) : wire_document_name(text);
    in.page_USCOREnumber = wire::unsigned_param(request, "page_number");
    const int sent = x.call(operation, out, [&](BoxInformationProxy& p, const char* url,
                                                const char* action) {
        return (p.*send)(url, action, &in);
    });
    return take_preview(x, result, sent, operation, out, polling);
}

// The request of a user or fax box names it; the polling box's names none.
auto box_of(const RequestInfo& request) {
    return [&request](wire::PictureExchange& x, auto& in) {
        identify(x, request, in.identification_USCOREinformation);
    };
}
const auto no_box = [](wire::PictureExchange&, auto&) {};

}  // namespace

int image::ReqRes_get_document_thumbnail(ResultInfo& result, RequestInfo& request,
                                         detail::Call& call) {
    return thumbnails<_qvboxinfo__get_USCOREdocument_USCOREthumbnailResponse>(
        static_cast<ImageResult&>(result), request, call, false, "get_document_thumbnail",
        &BoxInformationProxy::send_get_USCOREdocument_USCOREthumbnail, box_of(request));
}

int image::ReqRes_get_pollingbox_document_thumbnail(ResultInfo& result, RequestInfo& request,
                                                    detail::Call& call) {
    return thumbnails<_qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREthumbnailResponse>(
        static_cast<ImageResult&>(result), request, call, true,
        "get_pollingbox_document_thumbnail",
        &BoxInformationProxy::send_get_USCOREpollingbox_USCOREdocument_USCOREthumbnail, no_box);
}

int image::ReqRes_get_document_preview(ResultInfo& result, RequestInfo& request,
                                       detail::Call& call) {
    return preview<_qvboxinfo__get_USCOREdocument_USCOREpreviewResponse>(
        static_cast<ImageResult&>(result), request, call, false, "get_document_preview",
        &BoxInformationProxy::send_get_USCOREdocument_USCOREpreview, box_of(request));
}

int image::ReqRes_get_pollingbox_document_preview(ResultInfo& result, RequestInfo& request,
                                                  detail::Call& call) {
    return preview<_qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREpreviewResponse>(
        static_cast<ImageResult&>(result), request, call, true, "get_pollingbox_document_preview",
        &BoxInformationProxy::send_get_USCOREpollingbox_USCOREdocument_USCOREpreview, no_box);
}

}  // namespace corvane
