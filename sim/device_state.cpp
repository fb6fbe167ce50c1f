/*
 * Holds the simulated device's boxes, users and documents in memory and fills them with sample or
 * generated data. Boxes and documents sit in lists with an index from key to position, so a lookup
 * needs no scan; where a key occurs twice, the index holds the lowest position. Every change of a
 * key or a position must go through the list's own methods, or the index goes stale. Only
 * seed_sample_boxes and seed_generated lock the state's mutex here; the other functions leave
 * locking to their callers.
 */
#include "sim/device_state.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>
#include "services/user/login_cipher.h"

namespace corvane {
namespace sim {

DeviceState::DeviceState()
    : login_key_text7(login::DEFAULT_KEY_TEXT7), login_key_text8(login::DEFAULT_KEY_TEXT8) {}

// Scans in order and returns the first match, or null. The pointer leads into the users list, so
// it does not outlive a refill of that list.
User* DeviceState::find_user(const std::string& login_name) {
    for (User& user : users)
        if (user.login_name == login_name) return &user;
    return nullptr;
}

// The key is read from back() because the argument has already been moved from.
void BoxTable::push_back(Box&& box) {
    Base::push_back(std::move(box));
    index_.emplace(key(back().type, back().number), size() - 1);  // keeps the first of a key
}

void BoxTable::clear() {
    Base::clear();
    index_.clear();
}

// Returns null for an unknown pair. The pointer leads into the table, so adding or erasing boxes
// can invalidate it.
Box* BoxTable::find(int type, int number) {
    auto found = index_.find(key(type, number));
    return found == index_.end() ? nullptr : &(*this)[found->second];
}

const Box* BoxTable::find(int type, int number) const {
    auto found = index_.find(key(type, number));
    return found == index_.end() ? nullptr : &(*this)[found->second];
}

// The test compares the fields instead of asking the index, so it also matches duplicates of the
// pair, which find() does not reach.
bool BoxTable::erase_box(int type, int number) {
    return remove_if([&](const Box& b) { return b.type == type && b.number == number; }) > 0;
}

// From 0 the index is rebuilt. From a later position the old entries are kept, which is right only
// if the boxes before it have not moved or changed their keys.
void BoxTable::reindex(size_t from) {
    if (from == 0) index_.clear();
    for (size_t i = from; i < size(); ++i) index_.emplace(key((*this)[i].type, (*this)[i].number), i);
}

// Checks that each box's key is indexed at its own position or an earlier one, and that no entry
// is left over. For keys A, B, A the index holds A at 0 and B at 1, so two first positions match
// two entries; a stale entry C would make it three and fail.
bool BoxTable::consistent() const {
    size_t first_of_key = 0;
    for (size_t i = 0; i < size(); ++i) {
        auto found = index_.find(key((*this)[i].type, (*this)[i].number));
        if (found == index_.end() || found->second > i) return false;
        if (found->second == i) ++first_of_key;
    }
    return first_of_key == index_.size();
}

void DocumentList::push_back(Document&& document) {
    Base::push_back(std::move(document));
    index_.emplace(back().name, size() - 1);
}

void DocumentList::clear() {
    Base::clear();
    index_.clear();
}

size_t DocumentList::position(const std::string& name) const {
    auto found = index_.find(name);
    return found == index_.end() ? npos : found->second;
}

// Do not change the name through this pointer: rename() is what keeps the index in step.
Document* DocumentList::find(const std::string& name) {
    const size_t at = position(name);
    return at == npos ? nullptr : &(*this)[at];
}

const Document* DocumentList::find(const std::string& name) const {
    const size_t at = position(name);
    return at == npos ? nullptr : &(*this)[at];
}

// The position must be within the list. Only the index entries of the old and the new name are
// touched, as no document moves.
void DocumentList::rename(size_t at, const std::string& name) {
    Document& d = (*this)[at];
    if (d.name == name) return;
    const std::string old = d.name;
    d.name = name;
    auto entry = index_.find(old);
    // If the entry points elsewhere, an earlier document of the old name owns it and it stays.
    if (entry != index_.end() && entry->second == at) {
        index_.erase(entry);
        // Another document of the old name, if a test stored one, is found now.
        for (size_t i = 0; i < size(); ++i)
            if ((*this)[i].name == old) {
                index_.emplace(old, i);
                break;
            }
    }
    // The lowest position wins for the new name too. With A, B, B, renaming position 0 to B moves
    // B's entry from 1 to 0, while renaming position 2 to A leaves A's entry at 0.
    auto taken = index_.find(name);
    if (taken == index_.end()) index_.emplace(name, at);
    else if (taken->second > at) taken->second = at;
}

// Puts the old name back on the new contents for a moment, so that rename() sees a real change of
// name and can correct the index.
void DocumentList::replace(size_t at, Document document) {
    const std::string name = document.name;
    const std::string kept = (*this)[at].name;
    (*this)[at] = std::move(document);
    (*this)[at].name = kept;
    rename(at, name);
}

// Documents behind the erased one move up by one, so their indexed positions are all rebuilt.
void DocumentList::erase_at(size_t at) {
    Base::erase(Base::begin() + static_cast<std::ptrdiff_t>(at));
    reindex();
}

void DocumentList::reindex() {
    index_.clear();
    index_.reserve(size());
    for (size_t i = 0; i < size(); ++i) index_.emplace((*this)[i].name, i);
}

bool DocumentList::consistent() const {
    size_t first_of_name = 0;
    for (size_t i = 0; i < size(); ++i) {
        auto found = index_.find((*this)[i].name);
        if (found == index_.end() || found->second > i || (*this)[found->second].name != (*this)[i].name)
            return false;
        if (found->second == i) ++first_of_name;
    }
    return first_of_name == index_.size();
}

Box* DeviceState::find_box(int type, int number) { return boxes.find(type, number); }

// Returns false, and drops the document, when the box does not exist. Otherwise the box's stored
// count follows the list's size.
bool DeviceState::add_document(int type, int number, Document document) {
    Box* box = find_box(type, number);
    if (!box) return false;
    DocumentList& list = documents[{type, number}];
    list.push_back(std::move(document));
    box->document_count = static_cast<int>(list.size());
    return true;
}

// Null means there is no such box; a box without documents gets an empty list on first use.
// Checking the box first keeps lists from being created for unknown boxes.
DocumentList* DeviceState::documents_of(int type, int number) {
    if (!find_box(type, number)) return nullptr;
    return &documents[{type, number}];
}

void seed_sample_boxes(DeviceState& state) {
    // type, number, name, owner, owner type, permission, quota, auto delete, storage period,
    // over write, documents, used size, password. Box 10's name is outside Latin-1, to show
    // that texts go through as UTF-8.
    const Box samples[] = {
        {0, 1, "Sales", "alice", 0, 0, 100, true, 30, false, 3, 12, "1111"},
        {0, 2, "Design", "bob", 1, 1, 500, false, 0, true, 0, 0, ""},
        {0, 10, "\xe7\xb5\x8c\xe7\x90\x86\xe9\x83\xa8", "carol", 0, 1, 0, false, 0, false, 0, 0, ""},
        {1, 1, "Fax inbox", "admin", 0, 0, 0, false, 0, false, 1, 1, "2222"},
    };
    // Held to the end, through seed_sample_documents, which must not lock again: a std::mutex
    // cannot be taken twice by one thread.
    std::lock_guard<std::mutex> lock(state.mutex);
    // The boxes must be in place before the documents, as add_document refuses an unknown box.
    state.boxes.assign(std::begin(samples), std::end(samples));
    state.polling = PollingBox();
    // id, login name, password, name, reading. The names of user 3 are outside Latin-1.
    const User users[] = {
        {"1", "admin", "Admin-pass-1", "Administrator", "\xe3\x82\xa2\xe3\x83\x89\xe3\x83\x9f\xe3\x83\xb3"},
        {"2", "alice", "Alice-pass-2", "Alice", "\xe3\x82\xa2\xe3\x83\xaa\xe3\x82\xb9"},
        {"3", "carol", "", "\xe5\xb1\xb1\xe7\x94\xb0", "\xe3\x82\x84\xe3\x81\xbe\xe3\x81\xa0"},
    };
    state.users.assign(std::begin(users), std::end(users));
    seed_sample_documents(state);
}

namespace {
Document sample_document(const char* name, int pages, int resolution, const char* paper,
                         DateTime registered, int size, int form) {
    Document d;
    d.name = name;
    d.page_count = pages;
    d.resolution = resolution;
    d.paper_size = paper;
    d.register_date = registered;
    d.data_size = size;
    d.form = form;
    d.final_modify_date = registered;
    return d;
}
}  // namespace

void seed_sample_documents(DeviceState& state) {
    state.documents.clear();
    state.polling_documents.clear();
    state.document_enumerations.clear();
    // The year counts from 1900 and the month from zero, so 109 and 2 mean March 2009.
    const DateTime march = DateTime::of(109, 2, 7, 14, 5, 9);  // 2009/03/07 14:05:09
    const DateTime june = DateTime::of(124, 5, 21, 9, 30, 0);  // 2024/06/21 09:30:00
    // The box counts of the sample boxes are their documents: Sales 3, the fax inbox 1. Names
    // outside Latin-1 convert to Shift_JIS, so that both code pages of the host can be shown.
    state.add_document(0, 1, sample_document("Quarterly report", 12, 4, "A4", march, 2048, 1));
    state.add_document(0, 1, sample_document("\xe8\xa6\x8b\xe7\xa9\x8d\xe6\x9b\xb8", 2, 2,
                                             "A4", june, 300, 2));
    state.add_document(0, 1, sample_document("Site plan", 1, 6, "A3", june, 5120, 3));
    state.add_document(1, 1, sample_document("Fax 0001", 3, 3, "A4", march, 96, 2));
    // The polling box is not in the box table, so its documents are stored directly and no count
    // is kept.
    state.polling_documents.push_back(
        sample_document("\xe4\xbc\x9a\xe8\xad\xb0\xe8\xb3\x87\xe6\x96\x99", 4, 2, "B4",
                        june, 640, 2));
    state.polling_documents.push_back(sample_document("Price list", 1, 1, "A4", march, 80, 0));
}


// Leaves the users as they are. Neither count may be negative, since both are cast to size_t for
// reserve().
void seed_generated(DeviceState& state, int boxes, int documents_per_box) {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.boxes.clear();
    state.documents.clear();
    state.polling_documents.clear();
    state.document_enumerations.clear();
    state.polling = PollingBox();
    // The limit is only ever raised: a smaller set leaves it alone.
    state.max_boxes = std::max(state.max_boxes, boxes);
    DocumentList documents;
    documents.reserve(static_cast<size_t>(documents_per_box));
    // Document 1, for example, has 2 pages, resolution 1, paper A4, size 2048 and the date
    // 2001/02/02 01:01:07. Days stay within 1 to 28, so they exist in every month.
    for (int d = 1; d <= documents_per_box; ++d) {
        // Fields that vary, so that a reader that mixes them up shows it.
        documents.push_back(sample_document(("Document " + std::to_string(d)).c_str(), 1 + d % 50,
                                            d % 7, d % 2 ? "A4" : "A3",
                                            DateTime::of(100 + d % 25, d % 12, 1 + d % 28, d % 24,
                                                         d % 60, (d * 7) % 60),
                                            1024 * (1 + d % 100), d % 4));
    }
    state.boxes.reserve(static_cast<size_t>(boxes));
    for (int n = 1; n <= boxes; ++n) {
        Box box;
        box.type = 0;
        box.number = n;
        box.name = "Box " + std::to_string(n);
        box.owner = "owner" + std::to_string(n % 10);
        // Set by hand, because the lists below bypass add_document, which would otherwise keep the
        // count.
        box.document_count = documents_per_box;
        state.boxes.push_back(box);
        // Straight into the map: a store per box, not a search of every box per document.
        state.documents[{0, n}] = documents;
    }
    state.polling_documents = documents;
}

}  // namespace sim
}  // namespace corvane
