// The lock and the private folder on Linux.
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/instance/instance_lock.h"
#include "app/instance/linux_private_folder.h"
#include "testing/temp_folder.h"

namespace veriv::app {
namespace {

// Each refusal is matched by its own text, so a folder turned down for a different reason fails
// the test.
TEST(PreparePrivateFolder, CreatesAPrivateFolderAndRefusesUnsafeOnes) {
    testing::TempFolder temp;
    const auto uid = ::getuid();
    const auto fresh = (temp.path() / "fresh").string();
    EXPECT_EQ(prepare_private_folder(fresh, uid), "");
    struct stat info {};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(prepare_private_folder(fresh, uid), "") << "an existing private folder is fine";

    // The mode given to mkdir is reduced by the umask, for example 0777 to 0755 under 022; the
    // chmod sets the full mode whatever the umask is.
    const auto open = (temp.path() / "open").string();
    ::mkdir(open.c_str(), 0777);
    ::chmod(open.c_str(), 0777);
    EXPECT_NE(prepare_private_folder(open, uid).find("open to other users"), std::string::npos);

    // Asking on behalf of uid + 1 makes the folder a stranger's without needing a second account.
    EXPECT_NE(prepare_private_folder(fresh, uid + 1).find("belongs to another user"), std::string::npos);

    // The link leads to a folder that passes every check, so the refusal can only come from
    // looking at the link itself.
    const auto link = (temp.path() / "link").string();
    std::filesystem::create_directory_symlink(fresh, link);
    EXPECT_NE(prepare_private_folder(link, uid).find("is not a folder"), std::string::npos);
}

TEST(InstanceLock, OneHolderAtATimeAndFreeAgainWhenItGoes) {
    testing::TempFolder temp;
    const auto path = (temp.path() / "instance.lock").string();
    {
        InstanceLock first(path);
        EXPECT_EQ(first.state(), InstanceLock::State::held);
        // flock belongs to each separate open of the file, so a second lock conflicts even within
        // one process.
        InstanceLock second(path);
        EXPECT_EQ(second.state(), InstanceLock::State::busy);
        EXPECT_EQ(second.error(), "");
    }
    // The file is still there from before; what counts is the lock on it, not its existence.
    InstanceLock after(path);
    EXPECT_EQ(after.state(), InstanceLock::State::held);
}

TEST(InstanceLock, AChildProcessDoesNotInheritTheLock) {
    testing::TempFolder temp;
    const auto path = (temp.path() / "instance.lock").string();
    auto first = std::make_unique<InstanceLock>(path);
    ASSERT_EQ(first->state(), InstanceLock::State::held);
    // A child that stays alive after exec must not keep the lock once its parent lets go. The pipe closes
    // (close-on-exec too) when the child has exec'ed.
    int exec_done[2];
    // Both pipe ends close on exec, so the child's write end disappears at the moment its copy of
    // the lock's descriptor does.
    ASSERT_EQ(::pipe2(exec_done, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sleep", "sleep", "5", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(exec_done[1]);
    char byte = 0;
    // Blocks until the last write end is closed, which is why the parent closes its own first.
    // Without this wait the next lock could be tried while the forked child still shares the
    // descriptor, and would be busy.
    EXPECT_EQ(::read(exec_done[0], &byte, 1), 0);
    ::close(exec_done[0]);
    first.reset();
    InstanceLock next(path);
    EXPECT_EQ(next.state(), InstanceLock::State::held);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// The link's target exists and can be opened, so the failure comes from O_NOFOLLOW refusing a link
// as the last part of the path.
TEST(InstanceLock, AnUnusablePathFailsWithTheReason) {
    testing::TempFolder temp;
    const auto target = temp.write("target", "");
    const auto link = temp.path() / "instance.lock";
    std::filesystem::create_symlink(target, link);
    InstanceLock lock(link.string());
    EXPECT_EQ(lock.state(), InstanceLock::State::failed);
    EXPECT_NE(lock.error().find("cannot open " + link.string()), std::string::npos);
}

}  // namespace
}  // namespace veriv::app
