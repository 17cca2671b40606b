/*
 * Checks the choice of socket folder as pure text and the folder checks against real entries on
 * disk. The folder "fresh" is made first and reused, so the later refusals of it can only come
 * from the changed user id or from the link.
 */
#include "app/instance_socket.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/temp_folder.h"

namespace veriv::app {
namespace {

TEST(InstanceSocketPath, UsesTheRuntimeFolderElseAPerUserTemporaryFolder) {
    const auto runtime = instance_socket_path("/run/user/1000", "/tmp", 1000);
    EXPECT_EQ(runtime.folder, "/run/user/1000/com.velmora.veriv.desktop-local");
    EXPECT_EQ(runtime.socket, "/run/user/1000/com.velmora.veriv.desktop-local/instance");
    EXPECT_EQ(instance_socket_path(nullptr, nullptr, 1000).folder,
              "/tmp/com.velmora.veriv.desktop-local-1000");
    // The relative first value is skipped even though it is set, so the temporary folder is used
    // with the user id 7 at its end.
    EXPECT_EQ(instance_socket_path("relative", "/var/tmp", 7).folder,
              "/var/tmp/com.velmora.veriv.desktop-local-7");
}

TEST(PreparePrivateFolder, CreatesAPrivateFolderAndRefusesUnsafeOnes) {
    testing::TempFolder temp;
    const auto uid = ::getuid();
    const auto fresh = (temp.path() / "fresh").string();
    EXPECT_EQ(prepare_private_folder(fresh, uid), "");
    struct stat info {};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The second call meets the folder made by the first and takes the path where mkdir reports
    // EEXIST.
    EXPECT_EQ(prepare_private_folder(fresh, uid), "") << "an existing private folder is fine";

    // mkdir's mode is reduced by the umask; under 077 the folder would come out as 0700 and be
    // accepted. The chmod sets the open mode regardless.
    const auto open = (temp.path() / "open").string();
    ::mkdir(open.c_str(), 0777);
    ::chmod(open.c_str(), 0777);
    EXPECT_NE(prepare_private_folder(open, uid).find("open to other users"), std::string::npos);

    // Asking on behalf of another user id stands in for a foreign folder, so no second account is
    // needed.
    EXPECT_NE(prepare_private_folder(fresh, uid + 1).find("belongs to another user"), std::string::npos);

    // The target passed the checks above, so the refusal is due to the link itself.
    const auto link = (temp.path() / "link").string();
    std::filesystem::create_directory_symlink(fresh, link);
    EXPECT_NE(prepare_private_folder(link, uid).find("is not a folder"), std::string::npos);
}

}  // namespace
}  // namespace veriv::app
