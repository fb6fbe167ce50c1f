#include "services/box/box_wire.h"

namespace corvane {
namespace wire {

void BoxAnswerReader::read(qvboxinfo__BOX_USCORECOMMON_USCOREENTRY& entry) {
    element(detail::OWNER_TYPE_TEXTS, entry.owner_USCOREtype, false, "owner_type");
    element(detail::PERMISSION_SETTING_TEXTS, entry.permission_USCOREsetting, false,
            "permission_setting");
    element(detail::BOX_TYPE_TEXTS, entry.type, false, "type");
}

void BoxAnswerReader::read(qvboxinfo__BOX_USCOREINFORMATION_USCOREENTRY& entry) {
    read(entry.common);
    element(detail::ON_OFF_TEXTS, entry.auto_USCOREdocument_USCOREdelete, false,
            "auto_document_delete");
    element(detail::ON_OFF_TEXTS, entry.over_USCOREwrite, false, "over_write");
}

void BoxAnswerReader::read(qvboxinfo__BOX_USCOREREFERENCE_USCOREENTRY& entry) {
    read(entry.common);
    element(detail::ACCESS_PERMISSION_TEXTS, entry.access_USCOREpermission, true,
            "access_permission");
}

void BoxAnswerReader::read(qvboxinfo__POLLINGBOX_USCOREINFORMATION_USCOREENTRY& entry) {
    element(detail::ON_OFF_TEXTS, entry.delete_USCOREsetting, true, "delete_setting");
    element(detail::ON_OFF_TEXTS, entry.over_USCOREwrite, false, "over_write");
}

void BoxAnswerReader::read(qvboxinfo__BOX_USCOREID_USCOREERROR_USCOREINFORMATION_USCOREENTRY& entry) {
    if (entry.box_USCOREid)
        element(detail::BOX_TYPE_TEXTS, entry.box_USCOREid->type, true, "box_id/type");
    element(detail::RESULT_TEXTS, entry.result, true, "result");
}

void BoxAnswerReader::read(qvboxinfo__DOCUMENT_USCOREERROR_USCOREINFORMATION_USCOREENTRY& entry) {
    element(detail::RESULT_TEXTS, entry.result, true, "error_information/result");
}

}  // namespace wire
}  // namespace corvane
