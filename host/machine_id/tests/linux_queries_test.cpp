#include "machine_id/linux_queries.h"

#include <cctype>
#include <filesystem>

#include <gtest/gtest.h>

#include "machine_id/machine_id.h"
#include "testing/temp_folder.h"

namespace veriv::machine_id {
namespace {

class LinuxQueriesTest : public ::testing::Test {
  protected:
    std::string uuid() { return uuid_from_output(linux_query(kUuidQuery, root_.path().string())); }
    std::string mac() { return mac_from_output(linux_query(kMacQuery, root_.path().string())); }

    // Ends both files with a line feed, so the tests depend on the trimming in the reader.
    void add_interface(const std::string& name, const std::string& flags, const std::string& address) {
        root_.write("sys/class/net/" + name + "/flags", flags + "\n");
        root_.write("sys/class/net/" + name + "/address", address + "\n");
    }

    testing::TempFolder root_;
};

TEST_F(LinuxQueriesTest, UuidPrefersDmiAndFallsBackToMachineId) {
    EXPECT_EQ(uuid(), "") << "nothing readable";
    root_.write("etc/machine-id", "0123456789abcdef0123456789abcdef\n");
    EXPECT_EQ(uuid(), "01234567-89AB-CDEF-0123-456789ABCDEF");
    // Both sources exist from here on, so the result shows that the DMI value wins and is put in
    // upper case.
    root_.write("sys/class/dmi/id/product_uuid", "4c4c4544-0042-3510-8052-b4c04f303032\n");
    EXPECT_EQ(uuid(), "4C4C4544-0042-3510-8052-B4C04F303032");
}

TEST_F(LinuxQueriesTest, MalformedMachineIdGivesNoUuid) {
    // This text has 16 characters instead of 32, so it is refused by its length.
    root_.write("etc/machine-id", "not-a-machine-id\n");
    EXPECT_EQ(uuid(), "");
}

TEST_F(LinuxQueriesTest, MacIsTheFirstUpNonLoopbackInterfaceByName) {
    add_interface("lo", "0x9", "00:00:00:00:00:00");
    add_interface("eth1", "0x1003", "aa:bb:cc:dd:ee:02");
    add_interface("eth0", "0x1002", "aa:bb:cc:dd:ee:01");    // down
    add_interface("dummy0", "0x1003", "00:00:00:00:00:00");  // zero address
    // In name order, dummy0 fails for its zero address and eth0 because 0x1002 lacks the up bit,
    // so eth1 is taken before lo is reached.
    EXPECT_EQ(mac(), "AA:BB:CC:DD:EE:02");
    // By name enp3s0 sorts ahead of eth0 and eth1, so it becomes the first usable interface.
    add_interface("enp3s0", "0x1003", "aa:bb:cc:dd:ee:03");
    EXPECT_EQ(mac(), "AA:BB:CC:DD:EE:03") << "a new first adapter changes the address";
}

// Interfaces laid out as sysfs has them: /sys/class/net/<name> links to the device tree, and only a
// network card's folder holds a `device` link.
struct FakeInterface {
    std::string name;
    std::string flags;
    std::string address;
    bool physical;
};

struct PhysicalCase {
    const char* title;
    std::vector<FakeInterface> interfaces;
    std::string mac;
};

class LinuxAdapterRuleTest : public LinuxQueriesTest, public ::testing::WithParamInterface<PhysicalCase> {
  protected:
    void add(const FakeInterface& interface) {
        namespace fs = std::filesystem;
        const std::string card = "sys/devices/pci0000:00/0000:00:1f." + std::to_string(cards_++);
        const std::string folder =
            (interface.physical ? card : "sys/devices/virtual") + "/net/" + interface.name;
        root_.write(folder + "/flags", interface.flags + "\n");
        root_.write(folder + "/address", interface.address + "\n");
        if (interface.physical) {
            fs::create_directory_symlink("../../../" + fs::path(card).filename().string(),
                                         root_.path() / folder / "device");
        }
        fs::create_directories(root_.path() / "sys/class/net");
        fs::create_directory_symlink("../../" + folder.substr(4),
                                     root_.path() / "sys/class/net" / interface.name);
    }

    int cards_ = 0;
};

TEST_P(LinuxAdapterRuleTest, PrefersNetworkCardsOverVirtualInterfaces) {
    for (const auto& interface : GetParam().interfaces) {
        add(interface);
    }
    EXPECT_EQ(mac(), GetParam().mac);
}

INSTANTIATE_TEST_SUITE_P(
    FakeSysTrees, LinuxAdapterRuleTest,
    ::testing::Values(PhysicalCase{"a bridge and a container link sorted before the card",
                                   {{"br-4f1c", "0x1003", "02:42:ac:11:00:01", false},
                                    {"docker0", "0x1003", "02:42:ac:11:00:02", false},
                                    {"enp3s0", "0x1003", "d8:bb:c1:00:00:03", true},
                                    {"veth9a1", "0x1003", "02:42:ac:11:00:04", false}},
                                   "D8:BB:C1:00:00:03"},
                      PhysicalCase{"two cards: the first by name",
                                   {{"wlp2s0", "0x1003", "d8:bb:c1:00:00:02", true},
                                    {"enp3s0", "0x1003", "d8:bb:c1:00:00:03", true},
                                    {"virbr0", "0x1003", "52:54:00:00:00:01", false}},
                                   "D8:BB:C1:00:00:03"},
                      PhysicalCase{"a card that is down is passed over for the next card",
                                   {{"enp3s0", "0x1002", "d8:bb:c1:00:00:03", true},
                                    {"docker0", "0x1003", "02:42:ac:11:00:02", false},
                                    {"wlp2s0", "0x1003", "d8:bb:c1:00:00:02", true}},
                                   "D8:BB:C1:00:00:02"},
                      PhysicalCase{"a card with a zero address does not count",
                                   {{"enp3s0", "0x1003", "00:00:00:00:00:00", true},
                                    {"docker0", "0x1003", "02:42:ac:11:00:02", false}},
                                   "02:42:AC:11:00:02"},
                      PhysicalCase{"no card up: the first usable interface by name, as before",
                                   {{"enp3s0", "0x1002", "d8:bb:c1:00:00:03", true},
                                    {"virbr0", "0x1003", "52:54:00:00:00:01", false},
                                    {"docker0", "0x1003", "02:42:ac:11:00:02", false},
                                    {"lo", "0x9", "00:00:00:00:00:00", false}},
                                   "02:42:AC:11:00:02"},
                      PhysicalCase{"nothing usable: no address",
                                   {{"lo", "0x9", "00:00:00:00:00:00", false},
                                    {"enp3s0", "0x1002", "d8:bb:c1:00:00:03", true}},
                                   ""}),
    [](const auto& param_info) {
        std::string name;
        for (const char c : std::string(param_info.param.title)) {
            name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    });

TEST_F(LinuxQueriesTest, OtherQueriesYieldNothing) {
    // Calls linux_query directly, because the parsers would also return an empty text for output
    // that holds just a header.
    EXPECT_EQ(linux_query({"os", "get", "caption"}, root_.path().string()), "");
}

}  // namespace
}  // namespace veriv::machine_id
