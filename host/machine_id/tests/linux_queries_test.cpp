/*
 * Checks linux_query together with the parsers that read its output, against a temporary folder
 * laid out like /sys and /etc. Most tests therefore compare final values and not the imitated wmic
 * text.
 */
#include "machine_id/linux_queries.h"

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

TEST_F(LinuxQueriesTest, OtherQueriesYieldNothing) {
    // Calls linux_query directly, because the parsers would also return an empty text for output
    // that holds just a header.
    EXPECT_EQ(linux_query({"os", "get", "caption"}, root_.path().string()), "");
}

}  // namespace
}  // namespace veriv::machine_id
