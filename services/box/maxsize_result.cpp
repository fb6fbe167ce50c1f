// ResultInfo_Maxsize: the largest quota a user box may be given.
#include <corvane/box_results.h>
#include <corvane/log.h>
#include <corvane/xml_parse_util.h>

#include "engine/call_frame.h"
#include "legacy/legacy_root.h"
#include "services/box/box_operations.h"
#include "services/box/box_wire.h"

namespace corvane {

ResultInfo_Maxsize::~ResultInfo_Maxsize() = default;

void ResultInfo_Maxsize::load_xml(XmlNode element) {
    XmlNode root = legacy::check_root(*this, "ResultInfo_Maxsize", element,
                                      "get_user_box_maximum_quota_sizeResponse");
    if (!root) return;
    StringMap values;
    XmlParseUtil::parse_xml(root, values);
    unsigned size = maxsize_;
    if (XmlParseUtil::find_tag(values, "size", size)) maxsize_ = size;
}

void ResultInfo_Maxsize::load_xml2(XmlNode element, RequestInfo& request) {
    if (!element) detail::perform_exchange(*this, request);
}

int box::ReqRes_Maxsize(ResultInfo& base, RequestInfo& request, detail::Call& call) {
    auto& result = static_cast<ResultInfo_Maxsize&>(base);
    wire::BoxExchange x(request, call);
    _qvboxinfo__get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsizeRequest in;
    _qvboxinfo__get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsizeResponse out;
    const int number = wire::unsigned_param(request, "number");
    if (number > 0) in.number = x.value(number);  // 0: the request element stays empty
    const int sent = x.call("get_user_box_maximum_quota_size", out,
                            [&](BoxInformationProxy& p, const char* url, const char* action) {
                                return p.send_get_USCOREuser_USCOREbox_USCOREmaximum_USCOREquota_USCOREsize(
                                    url, action, &in);
                            });
    wire::BoxAnswerReader answer(x, sent, "get_user_box_maximum_quota_size");
    const int device_result = answer.result(out.result);
    if (x.accept(result, answer.status(), device_result) && out.size)
        result.set_maxsize(static_cast<unsigned>(*out.size));
    return answer.status();
}

}  // namespace corvane
