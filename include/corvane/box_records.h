#pragma once
// Box records: which box (BoxPath, BoxHandle), its settings (BoxInfo, FaxSendBoxInfo), a row of
// a box listing (BoxListInfo) and a box a removal could not delete (BoxRemoveResult).
// Text accessors return views that stay valid until the record changes or is destroyed.
#include <corvane/export.h>
#include <corvane/types.h>
#include <corvane/xml.h>
#include <corvane/xml_parse_util.h>

#include <string>

namespace corvane {

class RequestInfo;

/// Which box: its type and its number as the device writes it (decimal text, never converted).
class CORVANE_API BoxPath {
public:
    BoxPath() = default;
    /// A null number gives the empty text.
    BoxPath(BOX_TYPE type, const char* number);
    BoxPath(const BoxPath&) = default;
    BoxPath& operator=(const BoxPath&) = default;
    virtual ~BoxPath();

    /// Same type and the same number byte for byte ("1" and "01" differ).
    bool operator==(const BoxPath& other) const;
    /// Type first, then number byte for byte: a strict ordering for ordered containers.
    bool operator<(const BoxPath& other) const;

    BOX_TYPE get_type() const { return type_; }
    const char* get_type_str() const;
    const char* get_no() const { return number_.c_str(); }
    void set_type(BOX_TYPE type) { type_ = type; }
    void set_no(const std::string& number) { number_ = number; }

    std::string toString() const;

    /// From a legacy "BoxBaseInfo" element's attributes "type" and "number"; other elements
    /// are ignored.
    void set_box_base_info(XmlNode node);
    /// From the parameters of a document-removal request: `index` selects the box parameter;
    /// `has_box_identification` is 0 for the two polling-box methods, which give the polling
    /// box without a number.
    void set_box_base_info2(const RequestInfo& request, int index, int has_box_identification);
    /// From the "type" and "number" children of an "information" or "common" element.
    void set_box_base_info3(XmlNode node);
    /// The polling box: the legacy result carries no box identification.
    void set_box_base_info4(XmlNode node);

private:
    void set(BOX_TYPE type, const std::string& number) {
        type_ = type;
        number_ = number;
    }

    BOX_TYPE type_ = BOX_TYPE_USER;
    std::string number_;
};

/// Which box, with the password that opens it; the argument of every call that opens a box.
class CORVANE_API BoxHandle {
public:
    BoxHandle() = default;
    /// Null texts give empty texts.
    BoxHandle(BOX_TYPE type, const char* number, const char* password);
    BoxHandle(const BoxHandle&) = default;
    BoxHandle& operator=(const BoxHandle&) = default;

    BOX_TYPE get_type() const { return type_; }
    const char* get_type_str() const;
    const char* get_no() const { return number_.c_str(); }
    const char* get_pass() const { return password_.c_str(); }
    void set_type(BOX_TYPE type) { type_ = type; }
    void set_no(const char* number) { number_ = number ? number : ""; }
    void set_pass(const char* password) { password_ = password ? password : ""; }

private:
    BOX_TYPE type_ = BOX_TYPE_USER;
    std::string number_;
    std::string password_;
};

/// The detailed settings of a box; compared by path only.
class CORVANE_API BaseBoxInfo {
public:
    BaseBoxInfo() = default;
    explicit BaseBoxInfo(const BoxPath& path) : box_path_(path) {}
    BaseBoxInfo(const BaseBoxInfo&) = default;
    BaseBoxInfo& operator=(const BaseBoxInfo&) = default;
    virtual ~BaseBoxInfo();

    /// Fills the record from the simple children of a legacy element (reflect_attributes).
    virtual void set_attributes(XmlNode node);
    virtual void reflect_attributes(const StringMap& map) = 0;
    virtual std::string toString() const = 0;

    bool operator==(const BaseBoxInfo& other) const { return box_path_ == other.box_path_; }
    bool operator<(const BaseBoxInfo& other) const { return box_path_ < other.box_path_; }

    /// The path's type (FaxSendBoxInfo adds its own get_type).
    BOX_TYPE get_type() const { return box_path_.get_type(); }
    const char* get_type_str() const { return box_path_.get_type_str(); }
    const char* get_no() const { return box_path_.get_no(); }
    void set_type(BOX_TYPE type) { box_path_.set_type(type); }
    void set_no(const std::string& number) { box_path_.set_no(number); }
    const BoxPath& get_box_path() const { return box_path_; }

    void set_box_base_info(XmlNode node) { box_path_.set_box_base_info(node); }

protected:
    BoxPath& get_box_path() { return box_path_; }

private:
    BoxPath box_path_;
};

/// A user box or a fax confidential-reception box.
class CORVANE_API BoxInfo : public BaseBoxInfo {
public:
    BoxInfo() = default;
    explicit BoxInfo(const BoxPath& path) : BaseBoxInfo(path) {}
    BoxInfo(const BoxInfo&) = default;
    BoxInfo& operator=(const BoxInfo&) = default;
    ~BoxInfo() override;

    /// Applies "name", "BoxNameKana", "owner", "password", "permission_setting", "owner_type",
    /// "quota_size", "AutoDelete" and "BoxUsage"; a missing number keeps its value.
    void reflect_attributes(const StringMap& map) override;
    /// The box password shows as "****".
    std::string toString() const override;

    const char* get_name() const { return name_.c_str(); }
    void set_name(const char* name) { name_ = name ? name : ""; }
    const char* get_kana_name() const { return kana_name_.c_str(); }
    void set_kana_name(const char* name) { kana_name_ = name ? name : ""; }
    const char* get_pass() const { return pass_.c_str(); }
    void set_pass(const char* pass) { pass_ = pass ? pass : ""; }
    const char* get_owner_id() const { return owner_id_.c_str(); }
    void set_owner_id(const char* id) { owner_id_ = id ? id : ""; }
    SECURITY_MODE get_security_mode() const { return security_mode_; }
    const char* get_security_mode_str() const;
    void set_security_mode(SECURITY_MODE mode) { security_mode_ = mode; }
    OWNER_TYPE get_owner_type() const { return owner_type_; }
    const char* get_owner_type_str() const;
    void set_owner_type(OWNER_TYPE type) { owner_type_ = type; }
    unsigned get_disk_quota() const { return disk_quota_; }
    void set_disk_quota(unsigned size) { disk_quota_ = size; }
    /// 0: documents are never deleted automatically.
    unsigned get_preservation_period() const { return preservation_period_; }
    void set_preservation_period(unsigned period) { preservation_period_ = period; }
    unsigned get_amount_of_use() const { return amount_of_use_; }
    void set_amount_of_use(unsigned size) { amount_of_use_ = size; }
    /// Carried for the host; the library itself never reads it.
    bool get_change_password() const { return change_password_; }
    void set_change_password(bool change) { change_password_ = change; }
    bool get_overwrite() const { return overwrite_; }
    void set_overwrite(bool overwrite) { overwrite_ = overwrite; }

private:
    std::string name_;
    std::string kana_name_;
    std::string pass_;
    std::string owner_id_;
    SECURITY_MODE security_mode_ = SECURITY_MODE_UNKNOWN;
    OWNER_TYPE owner_type_ = OWNER_TYPE_UNKNOWN;
    unsigned disk_quota_ = 0;
    unsigned preservation_period_ = 0;
    unsigned amount_of_use_ = 0;
    bool change_password_ = false;
    bool overwrite_ = false;
};

/// The fax polling box.
class CORVANE_API FaxSendBoxInfo : public BaseBoxInfo {
public:
    FaxSendBoxInfo() = default;
    explicit FaxSendBoxInfo(const BoxPath& path) : BaseBoxInfo(path) {}
    FaxSendBoxInfo(const FaxSendBoxInfo&) = default;
    FaxSendBoxInfo& operator=(const FaxSendBoxInfo&) = default;
    ~FaxSendBoxInfo() override;

    /// auto_delete becomes true exactly when "SendAutoDelete" is "true".
    void reflect_attributes(const StringMap& map) override;
    /// Shows the path's type, whatever get_type answers.
    std::string toString() const override;
    /// Always BOX_TYPE_FAX_POLLING; BaseBoxInfo::get_type still answers the path's type.
    virtual BOX_TYPE get_type() const { return BOX_TYPE_FAX_POLLING; }

    bool is_auto_delete() const { return auto_delete_; }
    void set_auto_delete(bool on) { auto_delete_ = on; }
    bool get_overwrite_faxsend() const { return overwrite_faxsend_; }
    void set_overwrite_faxsend(bool on) { overwrite_faxsend_ = on; }

private:
    bool auto_delete_ = false;
    bool overwrite_faxsend_ = false;
};

/// One row of a box listing; compared by path only.
class CORVANE_API BoxListInfo {
public:
    BoxListInfo() = default;
    BoxListInfo(const BoxListInfo&) = default;
    BoxListInfo& operator=(const BoxListInfo&) = default;
    virtual ~BoxListInfo();

    bool operator==(const BoxListInfo& other) const { return box_path_ == other.box_path_; }
    bool operator<(const BoxListInfo& other) const { return box_path_ < other.box_path_; }

    BOX_TYPE get_type() const { return box_path_.get_type(); }
    const char* get_type_str() const { return box_path_.get_type_str(); }
    const char* get_no() const { return box_path_.get_no(); }
    void set_type(BOX_TYPE type) { box_path_.set_type(type); }
    void set_no(const std::string& number) { box_path_.set_no(number); }
    const char* get_name() const { return name_.c_str(); }
    void set_name(const char* name) { name_ = name ? name : ""; }
    const char* get_owner_id() const { return owner_id_.c_str(); }
    void set_owner_id(const char* id) { owner_id_ = id ? id : ""; }
    SECURITY_MODE get_security_mode() const { return security_mode_; }
    const char* get_security_mode_str() const;
    void set_security_mode(SECURITY_MODE mode) { security_mode_ = mode; }
    OWNER_TYPE get_owner_type() const { return owner_type_; }
    const char* get_owner_type_str() const;
    void set_owner_type(OWNER_TYPE type) { owner_type_ = type; }
    bool get_password_required() const { return password_required_; }
    void set_password_required(bool required) { password_required_ = required; }

    std::string toString() const;

    /// The first child's simple children give name, owner, owner type and security mode; the
    /// second child's text "PASSWORD" means a password is required.
    void set_attributes(XmlNode node);
    /// "access_permission" among the simple children: "PASSWORD" or "true" require a password.
    void set_attributes_AccessPermition(XmlNode node);
    void reflect_attributes_AccessPermition(const StringMap& map);
    void set_box_base_info(XmlNode node) { box_path_.set_box_base_info(node); }
    void set_box_base_info3(XmlNode node) { box_path_.set_box_base_info3(node); }

private:
    BoxPath box_path_;
    std::string name_;
    std::string owner_id_;
    SECURITY_MODE security_mode_ = SECURITY_MODE_UNKNOWN;
    OWNER_TYPE owner_type_ = OWNER_TYPE_UNKNOWN;
    bool password_required_ = true;
};

/// A box that a removal could not delete, with the device's error code as decimal text.
class CORVANE_API BoxRemoveResult {
public:
    std::string toString() const;

    BoxPath box_path;
    std::string error_code;
};

}  // namespace corvane
