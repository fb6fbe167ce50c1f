// The simulator's state file: what is written reads back as it was, names of any bytes
// included, and a state written and read again gives the same file.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "sim/device_state.h"
#include "sim/simulator.h"
#include "sim/state_file.h"

namespace {

using corvane::sim::DeviceState;

TEST(SimStateFile, WhatIsWrittenReadsBackAsItWas) {
    DeviceState state;
    corvane::sim::seed_sample_boxes(state);
    std::lock_guard<std::mutex> lock(state.mutex);
    // Names a device may hold: separators of the format, escapes, line breaks, control and
    // non-UTF-8 bytes, an empty password.
    const std::string odd = std::string("tab\there%41 100%\nline\r\x01\x7f\xff end ") + '\0' + "z";
    corvane::sim::Box box;
    box.type = 1;
    box.number = 77;
    box.name = odd;
    box.owner = "\t";
    box.password = "%%";
    box.quota_size = 2147483647;
    state.boxes.push_back(box);
    corvane::sim::Document doc;
    doc.name = odd;
    doc.resolution_text = "\n";
    doc.register_date = corvane::sim::DateTime::of(124, 11, 31, 23, 59, 58);
    doc.register_date.time_zone = -540;
    state.documents[{1, 77}].push_back(doc);
    state.polling_documents.push_back(doc);
    corvane::sim::Address group;
    group.id = 9;
    group.group = true;
    group.name = odd;
    group.members = {1, 2, 3};
    state.addresses.push_back(group);
    state.polling.over_write = true;

    const std::string text = corvane::sim::state_text(state);
    EXPECT_EQ(text.rfind("corvane-simulator-state\t1\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 4), "end\n");

    DeviceState again;
    std::string error;
    ASSERT_TRUE(corvane::sim::read_state_text(text, again, error)) << error;
    EXPECT_EQ(corvane::sim::state_text(again), text);
    const corvane::sim::Box* read_box = again.boxes.find(1, 77);
    ASSERT_NE(read_box, nullptr);
    EXPECT_EQ(read_box->name, odd);
    EXPECT_EQ(read_box->owner, "\t");
    EXPECT_EQ(read_box->password, "%%");
    EXPECT_EQ(read_box->quota_size, 2147483647);
    const corvane::sim::DocumentList* docs = again.documents_of(1, 77);
    ASSERT_NE(docs, nullptr);
    ASSERT_EQ(docs->size(), 1u);
    EXPECT_EQ((*docs)[0].name, odd);
    EXPECT_EQ((*docs)[0].register_date.time_zone, -540);
    EXPECT_EQ((*docs)[0].register_date.year, 124);
    EXPECT_NE(again.polling_documents.find(odd), nullptr);
    EXPECT_TRUE(again.polling.over_write);
    ASSERT_EQ(again.addresses.back().members, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(again.boxes.consistent());
    EXPECT_EQ(again.users.size(), state.users.size());
}

// A text that fails to read leaves the state as it was, not half replaced.
TEST(SimStateFile, AFailedReadChangesNothing) {
    DeviceState state;
    corvane::sim::seed_sample_boxes(state);
    std::lock_guard<std::mutex> lock(state.mutex);
    const std::string before = corvane::sim::state_text(state);
    std::string error;
    EXPECT_FALSE(corvane::sim::read_state_text(
        "corvane-simulator-state\t1\nbox\t0\t3\tA\tB\t0\t0\t1\t0\t0\t0\t0\t0\t\nuser\t1\n", state, error));
    EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
    EXPECT_EQ(corvane::sim::state_text(state), before);
}

}  // namespace
