// ResultInfo_BoxList: the rows of a box enumeration, read chunk by chunk.
#include <corvane/box_results.h>
#include <corvane/log.h>
#include <corvane/soap_const.h>

#include <utility>

#include "engine/call_frame.h"
#include "legacy/legacy_root.h"
#include "services/box/box_operations.h"
#include "services/box/box_wire.h"

namespace corvane {

ResultInfo_BoxList::~ResultInfo_BoxList() = default;

unsigned ResultInfo_BoxList::get_box_count() const {
    return user_box_count_ + fax_recv_box_count_ + fax_send_box_count_;
}

void ResultInfo_BoxList::add_box_info(BoxListInfo&& row, bool typed) {
    if (typed) {  // a row without a type counts in no box count
        if (row.get_type() == BOX_TYPE_USER) ++user_box_count_;
        else if (row.get_type() == BOX_TYPE_FAX_CONFIDENTIAL_RX) ++fax_recv_box_count_;
    }
    list_.push_back(std::move(row));
}

void ResultInfo_BoxList::load_xml(XmlNode element) {
    legacy::each_row(*this, "ResultInfo_BoxList", element, "BOX_INFO_LIST", [this](XmlNode c) {
        BoxListInfo row;
        XmlNode common = c.child("common");
        row.set_box_base_info3(common ? common : c);
        row.set_attributes(c);
        const bool typed = row.get_type() != BOX_TYPE_UNKNOWN;
        add_box_info(std::move(row), typed);
    });
}

void ResultInfo_BoxList::load_xml2(XmlNode element, RequestInfo& request) {
    if (!element) detail::perform_exchange(*this, request);
}

int box::ReqRes_get_box_information(ResultInfo& base, RequestInfo& request, detail::Call& call) {
    auto& result = static_cast<ResultInfo_BoxList&>(base);
    result.set_user_box_count(0);
    result.set_fax_recv_box_count(0);
    result.set_fax_send_box_count(0);
    std::vector<BoxListInfo>& list = result.get_list();
    wire::BoxExchange x(request, call);
    const int enumeration = wire::unsigned_param(request, "enumeration");
    int preparing = 0;
    int pages = 0;
    for (;;) {
        _qvboxinfo__get_USCOREbox_USCOREinformationRequest in;
        _qvboxinfo__get_USCOREbox_USCOREinformationResponse out;
        in.enumeration = enumeration;
        const int sent = x.call("get_box_information", out,
                                [&](BoxInformationProxy& p, const char* url, const char* action) {
                                    return p.send_get_USCOREbox_USCOREinformation(url, action, &in);
                                });
        wire::BoxAnswerReader answer(x, sent, "get_box_information");
        const int device_result = answer.result(out.result);
        for (qvboxinfo__BOX_USCOREREFERENCE_USCOREENTRY& entry : out.information) answer.read(entry);
        const int status = answer.status();
        switch (x.page(result, status, device_result, preparing)) {
        case wire::Page::END: return status;
        case wire::Page::AGAIN: continue;
        case wire::Page::ROWS: break;
        }
        if (x.past_listing_bounds(result, status, pages, list.size(), out.information.size(),
                                  "ResultInfo_BoxList"))
            return status;
        // The list grows geometrically: a reserve of exactly one more page would move every
        // earlier row once a page.
        for (const qvboxinfo__BOX_USCOREREFERENCE_USCOREENTRY& entry : out.information) {
            const qvboxinfo__BOX_USCORECOMMON_USCOREENTRY& common = entry.common;
            BoxListInfo row;
            if (common.number) row.set_no(std::to_string(*common.number));
            if (common.owner) row.set_owner_id(common.owner->c_str());
            if (common.owner_USCOREtype)
                row.set_owner_type(SoapConst::get_owner_type(common.owner_USCOREtype->c_str()));
            row.set_password_required(wire::read_code(detail::ACCESS_PERMISSION_TEXTS,
                                                      *entry.access_USCOREpermission) !=
                                      detail::WIRE_ACCESS_FREE);
            if (common.permission_USCOREsetting)
                row.set_security_mode(
                    SoapConst::get_security_mode(common.permission_USCOREsetting->c_str()));
            // Only the two kinds the library names count as typed rows.
            const BOX_TYPE type =
                common.type ? detail::box_type_of_wire_text(common.type->c_str()) : BOX_TYPE_UNKNOWN;
            if (type != BOX_TYPE_UNKNOWN) row.set_type(type);
            row.set_name(common.name.c_str());  // as the device sent it, in UTF-8
            result.add_box_info(std::move(row), type != BOX_TYPE_UNKNOWN);
        }
        // A "SUCCESS" chunk without rows has nothing after it either: asking again would
        // never end against a device that keeps answering so.
        if (device_result == ALL_GET_COMPLETE || out.information.empty()) return status;
        x.release();
    }
}

}  // namespace corvane
