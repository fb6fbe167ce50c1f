#include "sim/device_state.h"

namespace corvane {
namespace sim {

Box* DeviceState::find_box(int type, int number) {
    for (Box& box : boxes)
        if (box.type == type && box.number == number) return &box;
    return nullptr;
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
    std::lock_guard<std::mutex> lock(state.mutex);
    state.boxes.assign(std::begin(samples), std::end(samples));
    state.polling = PollingBox();
}

}  // namespace sim
}  // namespace corvane
