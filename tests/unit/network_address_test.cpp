// Bypass entries and local interfaces: classification, the dotted parser, text forms, copies.
#include <gtest/gtest.h>

#include <corvane/proxy.h>

#include <arpa/inet.h>

#include <string>

using corvane::NetworkAddressInfo;
using corvane::NetworkInterfaceInfo;

namespace {

uint32_t ipv4(const char* dotted) { return ::inet_addr(dotted); }

struct AddressCase {
    const char* name;
    std::string value;
    NetworkAddressInfo::ADDRESS_TYPE type;
    const char* net;   // dotted, for address entries
    const char* mask;  // dotted, for address entries
    std::string text;
};

// The long entry is well beyond the 260-byte buffer the desktop version copied it into.
const std::string kHugePart = "18446744073709551617";  // 2^64 + 1: its low byte is 1
const std::string kLongEntry = kHugePart + "." + std::string(270, '0') + ".5";

const AddressCase kAddressCases[] = {
    {"empty", "", NetworkAddressInfo::ADDRESS_TYPE_UNKNOWN, "0.0.0.0", "0.0.0.0",
     "NetworkAddressInfo Type[Unknown] Value[]"},
    {"domain_with_leading_dot", ".office.lan", NetworkAddressInfo::ADDRESS_TYPE_DOMAIN, "0.0.0.0",
     "0.0.0.0", "NetworkAddressInfo Type[Domain ] Value[.office.lan]"},
    {"digits_and_letters_are_a_domain", "10.1a", NetworkAddressInfo::ADDRESS_TYPE_DOMAIN,
     "0.0.0.0", "0.0.0.0", "NetworkAddressInfo Type[Domain ] Value[10.1a]"},
    {"two_parts_with_trailing_dot", "192.168.", NetworkAddressInfo::ADDRESS_TYPE_ADDRESS,
     "192.168.0.0", "255.255.0.0",
     "NetworkAddressInfo Type[Address] Value[192.168.] -> NetAddr[192.168.0.0]Mask[255.255.0.0]"},
    {"two_parts", "192.168", NetworkAddressInfo::ADDRESS_TYPE_ADDRESS, "192.168.0.0",
     "255.255.0.0",
     "NetworkAddressInfo Type[Address] Value[192.168] -> NetAddr[192.168.0.0]Mask[255.255.0.0]"},
    {"single_host", "10.1.2.3", NetworkAddressInfo::ADDRESS_TYPE_ADDRESS, "10.1.2.3",
     "255.255.255.255",
     "NetworkAddressInfo Type[Address] Value[10.1.2.3] -> NetAddr[10.1.2.3]Mask[255.255.255.255]"},
    {"fifth_part_ignored", "1.2.3.4.5", NetworkAddressInfo::ADDRESS_TYPE_ADDRESS, "1.2.3.4",
     "255.255.255.255",
     "NetworkAddressInfo Type[Address] Value[1.2.3.4.5] -> NetAddr[1.2.3.4]Mask[255.255.255.255]"},
    {"empty_parts_skipped", "..10..20.", NetworkAddressInfo::ADDRESS_TYPE_ADDRESS, "10.20.0.0",
     "255.255.0.0",
     "NetworkAddressInfo Type[Address] Value[..10..20.] -> NetAddr[10.20.0.0]Mask[255.255.0.0]"},
    {"part_keeps_low_eight_bits", "300.1", NetworkAddressInfo::ADDRESS_TYPE_ADDRESS, "44.1.0.0",
     "255.255.0.0",
     "NetworkAddressInfo Type[Address] Value[300.1] -> NetAddr[44.1.0.0]Mask[255.255.0.0]"},
    {"entry_longer_than_259_characters", kLongEntry, NetworkAddressInfo::ADDRESS_TYPE_ADDRESS,
     "1.0.5.0", "255.255.255.0",
     "NetworkAddressInfo Type[Address] Value[" + kLongEntry +
         "] -> NetAddr[1.0.5.0]Mask[255.255.255.0]"},
};

class AddressTable : public ::testing::TestWithParam<AddressCase> {};

}  // namespace

TEST_P(AddressTable, ClassifiesParsesAndPrints) {
    const AddressCase& c = GetParam();
    NetworkAddressInfo from_ctor(c.value.c_str());
    NetworkAddressInfo via_set;
    EXPECT_EQ(via_set.set_value(c.value.c_str()), c.type);
    for (const NetworkAddressInfo* e : {&from_ctor, &via_set}) {
        EXPECT_EQ(e->get_type(), c.type);
        EXPECT_EQ(std::string(e->get_value()), c.value);
        EXPECT_EQ(e->get_net_address(), ipv4(c.net));
        EXPECT_EQ(e->get_mask(), ipv4(c.mask));
        EXPECT_EQ(e->toString(), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, AddressTable, ::testing::ValuesIn(kAddressCases),
                         [](const ::testing::TestParamInfo<AddressCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(NetworkAddressInfo, NullTextAndResetToOtherTypesClearTheNetwork) {
    NetworkAddressInfo none(nullptr);
    EXPECT_EQ(none.get_type(), NetworkAddressInfo::ADDRESS_TYPE_UNKNOWN);
    EXPECT_STREQ(none.get_value(), "");

    NetworkAddressInfo e("10.1.2.3");
    EXPECT_EQ(e.set_value(".lan"), NetworkAddressInfo::ADDRESS_TYPE_DOMAIN);
    EXPECT_EQ(e.get_net_address(), 0u);
    EXPECT_EQ(e.get_mask(), 0u);
    EXPECT_EQ(e.set_value(nullptr), NetworkAddressInfo::ADDRESS_TYPE_UNKNOWN);
    EXPECT_STREQ(e.get_value(), "");
}

TEST(NetworkAddressInfo, CopyAndAssignmentCarryAllFields) {
    NetworkAddressInfo a("172.16.");
    NetworkAddressInfo copy(a);
    NetworkAddressInfo assigned(".x");
    assigned = a;
    for (const NetworkAddressInfo* e : {&copy, &assigned}) {
        EXPECT_EQ(e->toString(), a.toString());
        EXPECT_EQ(e->get_net_address(), a.get_net_address());
        EXPECT_EQ(e->get_mask(), a.get_mask());
    }
    NetworkAddressInfo& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.toString(), a.toString());
}

TEST(NetworkInterfaceInfo, NetworkIsAddressAndMaskAndTextIsDotted) {
    NetworkInterfaceInfo nif(ipv4("10.0.7.5"), ipv4("255.255.252.0"));
    EXPECT_EQ(nif.get_network(), ipv4("10.0.4.0"));
    EXPECT_EQ(nif.toString(), "NetworkInterfaceInfo IP[10.0.7.5] Mask[255.255.252.0] Net[10.0.4.0]");

    NetworkInterfaceInfo empty;
    EXPECT_EQ(empty.toString(), "NetworkInterfaceInfo IP[0.0.0.0] Mask[0.0.0.0] Net[0.0.0.0]");
    empty = nif;
    NetworkInterfaceInfo copy(empty);
    EXPECT_EQ(copy.get_address(), nif.get_address());
    EXPECT_EQ(copy.get_mask(), nif.get_mask());
    EXPECT_EQ(copy.get_network(), nif.get_network());
}
