#include "sim/device_state.h"

#include "services/user/login_cipher.h"

namespace corvane {
namespace sim {

DeviceState::DeviceState()
    : login_key_text7(login::DEFAULT_KEY_TEXT7), login_key_text8(login::DEFAULT_KEY_TEXT8) {}

User* DeviceState::find_user(const std::string& login_name) {
    for (User& user : users)
        if (user.login_name == login_name) return &user;
    return nullptr;
}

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
    // id, login name, password, name, reading. The names of user 3 are outside Latin-1.
    const User users[] = {
        {"1", "admin", "Admin-pass-1", "Administrator", "\xe3\x82\xa2\xe3\x83\x89\xe3\x83\x9f\xe3\x83\xb3"},
        {"2", "alice", "Alice-pass-2", "Alice", "\xe3\x82\xa2\xe3\x83\xaa\xe3\x82\xb9"},
        {"3", "carol", "", "\xe5\xb1\xb1\xe7\x94\xb0", "\xe3\x82\x84\xe3\x81\xbe\xe3\x81\xa0"},
    };
    state.users.assign(std::begin(users), std::end(users));
}

}  // namespace sim
}  // namespace corvane
