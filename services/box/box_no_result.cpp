// ResultInfo_BoxNo: the lowest free box number of the older "getBoxMinNo" answer.
#include <corvane/box_results.h>
#include <corvane/log.h>

#include "legacy/legacy_root.h"

namespace corvane {

ResultInfo_BoxNo::~ResultInfo_BoxNo() = default;

void ResultInfo_BoxNo::load_xml(XmlNode element) {
    XmlNode root = legacy::check_root(*this, "ResultInfo_BoxNo", element, "BOX_FREE_MIN_NO");
    if (!root) return;
    for (XmlNode c = root.first_child(); c; c = c.next_sibling()) {
        if (!c.is_element()) continue;
        if (c.local_name() == "BoxBaseInfo") path_.set_box_base_info(c);
        else LogManager::log().puts(Log::FINE, "Unknown node [%s]", c.local_name().c_str());
    }
}

}  // namespace corvane
