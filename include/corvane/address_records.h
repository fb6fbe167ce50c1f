#pragma once
// Address book entries for bulk registration: a person (PersonalAddress) and a group of
// entries already in the address book (GroupAddress). Texts are UTF-8, as they go on the wire.
#include <corvane/export.h>

#include <string>
#include <utility>
#include <vector>

namespace corvane {

/// One person: a name, its reading, and an e-mail address, a fax number or both.
class CORVANE_API PersonalAddress {
public:
    const char* get_name() const { return name_.c_str(); }
    void set_name(const char* name) { name_ = name ? name : ""; }
    const char* get_furigana() const { return furigana_.c_str(); }
    void set_furigana(const char* reading) { furigana_ = reading ? reading : ""; }
    const char* get_mail_address() const { return mail_address_.c_str(); }
    void set_mail_address(const char* mail) { mail_address_ = mail ? mail : ""; }
    const char* get_fax_number() const { return fax_number_.c_str(); }
    void set_fax_number(const char* fax) { fax_number_ = fax ? fax : ""; }

    std::string toString() const {
        return "<PersonalAddress> Name[" + name_ + "] Furigana[" + furigana_ + "] Mail[" +
               mail_address_ + "] Fax[" + fax_number_ + "]";
    }

private:
    std::string name_, furigana_, mail_address_, fax_number_;
};

/// A group: a name and the address book ids of its members.
class CORVANE_API GroupAddress {
public:
    const char* get_name() const { return name_.c_str(); }
    void set_name(const char* name) { name_ = name ? name : ""; }
    const std::vector<unsigned>& get_member_ids() const { return member_ids_; }
    void set_member_ids(std::vector<unsigned> ids) { member_ids_ = std::move(ids); }

    std::string toString() const {
        std::string members;
        for (unsigned id : member_ids_) members += (members.empty() ? "" : ",") + std::to_string(id);
        return "<GroupAddress> Name[" + name_ + "] Members[" + members + "]";
    }

private:
    std::string name_;
    std::vector<unsigned> member_ids_;
};

}  // namespace corvane
