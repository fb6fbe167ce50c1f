#pragma once
// The pictures of one multi-picture answer on their way from the exchange to the series of
// results that deliver them: the thumbnails of a box, or the files of a stored-data job. One
// store per client, used only by its worker.
#include <corvane/image_data.h>
#include <corvane/types.h>

#include <string>
#include <vector>

namespace corvane {
namespace detail {

struct Item {
    IMAGE_TYPE type = IMAGE_TYPE_UNKNOWN;
    ImageData image;    // owned until a result takes it
    std::string name;   // the document's or file's name, UTF-8 as received
    unsigned data_size = 0;  // the size the device reports for the stored document
    /// Which item of its answer with this name and type it is, from 1: a later one's file
    /// gets a suffix of its own, so that equal names never share a file.
    unsigned copy = 1;
};

class ItemStore {
public:
    /// The most pictures one answer may bring.
    static constexpr int CAPACITY = 1024;
    /// No slot: the next result takes nothing.
    static constexpr int NO_ITEM = 0xFFFF;

    /// Empties every slot and sets the counts for a new request.
    void reset(int index) {
        slots.clear();
        item_count = 0;
        item_index = index;
        pending_failure = false;
        delivered = false;
    }
    /// The slot of `index`, or null.
    Item* slot(int index) {
        return index >= 0 && static_cast<size_t>(index) < slots.size() ? &slots[index] : nullptr;
    }

    std::vector<Item> slots;
    int item_count = 0;
    int item_index = 0;
    /// A stored-data job failed after some of its files had come: they are delivered first,
    /// then the failure (recorded in the client's fault record).
    bool pending_failure = false;
    /// The engine delivered the request's results itself.
    bool delivered = false;
};

}  // namespace detail
}  // namespace corvane
