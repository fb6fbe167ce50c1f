#pragma once
// Document and user records: a stored document (BaseDocInfo, UserDocInfo, FaxDocInfo), a
// document a removal could not delete (DocRemoveResult) and a row of the user list (UserInfo).
// Text accessors return views that stay valid until the record changes or is destroyed.
#include <corvane/export.h>
#include <corvane/types.h>
#include <corvane/xml.h>
#include <corvane/xml_parse_util.h>

#include <string>

namespace corvane {

/// A document stored in a box; compared by name only, byte for byte.
class CORVANE_API BaseDocInfo {
public:
    BaseDocInfo() = default;
    BaseDocInfo(const BaseDocInfo&) = default;
    BaseDocInfo& operator=(const BaseDocInfo&) = default;
    virtual ~BaseDocInfo();

    bool operator==(const BaseDocInfo& other) const { return name_ == other.name_; }
    bool operator<(const BaseDocInfo& other) const { return name_ < other.name_; }

    /// The text form; empty for the base.
    virtual std::string toString() const;

    /// Fills the record from the simple children of a legacy element (reflect_attributes).
    void set_attributes(XmlNode node);
    /// Fills the base fields from the children of a document element, descending into
    /// "common", "preview_data", "data" and "document_information".
    void set_attributes2(XmlNode node);

    const char* get_name() const { return name_.c_str(); }
    void set_name(const char* name) { name_ = name ? name : ""; }
    unsigned get_total_page() const { return total_page_; }
    void set_total_page(unsigned pages) { total_page_ = pages; }
    const char* get_resolution() const { return resolution_.c_str(); }
    void set_resolution(const char* resolution) { resolution_ = resolution ? resolution : ""; }
    unsigned get_data_size() const { return data_size_; }
    void set_data_size(unsigned size) { data_size_ = size; }
    const char* get_timestamp() const { return timestamp_.c_str(); }
    void set_timestamp(const char* timestamp) { timestamp_ = timestamp ? timestamp : ""; }
    COLOR_MODE get_color_mode() const { return color_mode_; }
    void set_color_mode(COLOR_MODE mode) { color_mode_ = mode; }
    const char* get_page_size() const { return page_size_.c_str(); }
    void set_page_size(const char* size) { page_size_ = size ? size : ""; }

protected:
    /// Applies the keys of a legacy string map; the base applies none.
    virtual void reflect_attributes(const StringMap& map);

private:
    std::string name_;
    unsigned total_page_ = 0;
    std::string resolution_;
    unsigned data_size_ = 0;
    std::string timestamp_;
    COLOR_MODE color_mode_ = COLOR_MODE_UNKNOWN;
    std::string page_size_;
};

/// A document in a user box.
class CORVANE_API UserDocInfo : public BaseDocInfo {
public:
    UserDocInfo() = default;
    UserDocInfo(const UserDocInfo&) = default;
    UserDocInfo& operator=(const UserDocInfo&) = default;
    ~UserDocInfo() override;

    std::string toString() const override;

protected:
    void reflect_attributes(const StringMap& map) override;
};

/// A document in a fax box, with the sender's fax data.
class CORVANE_API FaxDocInfo : public BaseDocInfo {
public:
    FaxDocInfo() = default;
    FaxDocInfo(const FaxDocInfo&) = default;
    FaxDocInfo& operator=(const FaxDocInfo&) = default;
    ~FaxDocInfo() override;

    std::string toString() const override;

    const char* get_fax_number() const { return fax_number_.c_str(); }
    void set_fax_number(const char* number) { fax_number_ = number ? number : ""; }
    const char* get_fax_name() const { return fax_name_.c_str(); }
    void set_fax_name(const char* name) { fax_name_ = name ? name : ""; }
    const char* get_ifax_info() const { return ifax_info_.c_str(); }
    void set_ifax_info(const char* info) { ifax_info_ = info ? info : ""; }

protected:
    /// The base's keys, then "FaxNumber", "FaxName" and "IFaxInfo".
    void reflect_attributes(const StringMap& map) override;

private:
    std::string fax_number_;
    std::string fax_name_;
    std::string ifax_info_;
};

/// A document that a removal could not delete, with the device's error code as decimal text.
class CORVANE_API DocRemoveResult {
public:
    std::string toString() const;

    std::string doc_name;
    std::string error_code;
};

/// One user of the device's user list.
class CORVANE_API UserInfo {
public:
    UserInfo() = default;
    UserInfo(const UserInfo&) = default;
    UserInfo& operator=(const UserInfo&) = default;
    virtual ~UserInfo();

    std::string toString() const;

    /// From the simple children "UserID", "UserLoginName", "UserName", "UserNameKana".
    void set_attributes(XmlNode node);
    /// From the children "id", "login_user_name", "user_name", "furigana"; fields without a
    /// child keep their value.
    void set_attributes2(XmlNode node);

    const char* get_user_id() const { return user_id_.c_str(); }
    void set_user_id(const char* id) { user_id_ = id ? id : ""; }
    const char* get_user_login_name() const { return user_login_name_.c_str(); }
    void set_user_login_name(const char* name) { user_login_name_ = name ? name : ""; }
    const char* get_user_name() const { return user_name_.c_str(); }
    void set_user_name(const char* name) { user_name_ = name ? name : ""; }
    const char* get_user_name_kana() const { return user_name_kana_.c_str(); }
    void set_user_name_kana(const char* name) { user_name_kana_ = name ? name : ""; }

private:
    std::string user_id_;
    std::string user_login_name_;
    std::string user_name_;
    std::string user_name_kana_;
};

}  // namespace corvane
