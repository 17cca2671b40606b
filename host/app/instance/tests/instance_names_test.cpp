// The names that find the one copy per user, in both platforms' forms.
#include "app/instance/instance_names.h"

#include <gtest/gtest.h>

namespace veriv::app {
namespace {

// Follows the choice of folder through its cases: an absolute runtime folder wins over TMPDIR and
// needs no user id in its name.
TEST(LinuxInstanceNames, UseTheRuntimeFolderElseAPerUserTemporaryFolder) {
    const auto runtime = linux_instance_names("/run/user/1000", "/tmp", 1000);
    EXPECT_EQ(runtime.folder, "/run/user/1000/com.velmora.veriv.desktop-local");
    EXPECT_EQ(runtime.server, "/run/user/1000/com.velmora.veriv.desktop-local/instance");
    EXPECT_EQ(runtime.lock, "/run/user/1000/com.velmora.veriv.desktop-local/instance.lock");
    // With neither variable set the base is /tmp, and the id 1000 ends the folder name, since
    // users share that place.
    EXPECT_EQ(linux_instance_names(nullptr, nullptr, 1000).folder,
              "/tmp/com.velmora.veriv.desktop-local-1000");
    // "relative" does not start with a slash, so the runtime folder is passed over and TMPDIR is
    // used.
    EXPECT_EQ(linux_instance_names("relative", "/var/tmp", 7).folder,
              "/var/tmp/com.velmora.veriv.desktop-local-7");
}

TEST(WindowsInstanceNames, CarryTheUserAndKeepTheLockInTheSessionsNamespace) {
    const auto names = windows_instance_names("S-1-5-21-1004336348-1177238915-682003330-1001", 2);
    EXPECT_EQ(names.lock,
              "Local\\com.velmora.veriv.desktop-local-S-1-5-21-1004336348-1177238915-682003330-1001");
    EXPECT_EQ(names.server,
              "com.velmora.veriv.desktop-local-S-1-5-21-1004336348-1177238915-682003330-1001-session-2");
    EXPECT_EQ(names.folder, "");
    // Pipe names may hold anything but a backslash: the local server takes the name after "\\.\pipe\".
    EXPECT_EQ(names.server.find('\\'), std::string::npos);

    // The two identifiers differ only in their last part, 1001 against 1002, so this fails if the
    // identifier were cut short in either name.
    const auto other_user = windows_instance_names("S-1-5-21-1004336348-1177238915-682003330-1002", 2);
    EXPECT_NE(other_user.lock, names.lock);
    EXPECT_NE(other_user.server, names.server);
    // Same user, session 3 instead of 2: only the server name may change.
    const auto other_session = windows_instance_names("S-1-5-21-1004336348-1177238915-682003330-1001", 3);
    EXPECT_EQ(other_session.lock, names.lock) << "the session's namespace already parts the mutexes";
    EXPECT_NE(other_session.server, names.server) << "pipes are machine-wide";
}

}  // namespace
}  // namespace veriv::app
