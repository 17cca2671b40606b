/*
 * Checks how a path and an optional `baseDir` become either a resolved path or an error. The
 * fixture lays out an application data folder with two scope folders, a file beside them and one
 * outside, plus symbolic links where the system allows them. The main test runs a table through
 * `resolve_in_scope`, leaving out the link rows if no links could be made; a second one pins the
 * error texts.
 */
#include "commands/facilities/fs_scope.h"

#include <gtest/gtest.h>

#include "testing/temp_folder.h"

namespace veriv::commands::facilities {
namespace {

namespace fs = std::filesystem;

class FsScopeTest : public ::testing::Test {
  protected:
    // `app_data_` is built from `temp_`, and `scope_` from `app_data_`, so the three members must
    // stay declared in that order.
    FsScopeTest() : app_data_(temp_.path() / "appdata"), scope_{app_data_, {"Velmora", "Velmora Vede"}} {
        temp_.write("appdata/Velmora Vede/config.json", "{}");
        temp_.write("appdata/Velmora/notes.txt", "n");
        temp_.write("appdata/secret.txt", "s");
        temp_.write("outside/passwd", "p");
        // Windows creates links only with a privilege (Wine not at all); the link cases then have nothing
        // to test.
        std::error_code error;
        // The overload with an error code does not throw, so a system without links only leaves
        // `links_` false. Once this link works, the next two use the throwing overload: a failure
        // there is a real one.
        fs::create_symlink(temp_.path() / "outside", app_data_ / "Velmora" / "escape", error);
        links_ = !error;
        if (links_) {
            fs::create_symlink(app_data_ / "Velmora Vede", app_data_ / "Velmora" / "sibling");
            // The target is missing on purpose; creating a link does not require it. A check that
            // looked only at existing files would miss where this link leads.
            fs::create_symlink(temp_.path() / "outside" / "not-yet", app_data_ / "Velmora" / "dangling");
        }
    }

    testing::TempFolder temp_;
    fs::path app_data_;
    FsScope scope_;
    bool links_ = false;
};

// One request and its outcome. `through_link` marks the rows that mean nothing without the links
// and defaults to false, so other rows leave it out.
struct ScopeCase {
    const char* title;
    std::string path;
    std::optional<long long> base_dir;
    std::optional<std::string> resolved;  // relative to the temporary folder; nothing when refused
    bool through_link = false;
};

// The expected path is the final one: `Velmora/./x/../notes.txt` gives `notes.txt` although `x`
// does not exist, and `Velmora/sibling/config.json` gives the file in `Velmora Vede` that the link
// leads to. Scope folders match by whole name, so `Velmora Vedette` is not taken for `Velmora
// Vede`. An absolute path is accepted only without a `baseDir`, a relative one only with it.
TEST_F(FsScopeTest, ResolvesThenChecksTheScope) {
    const auto abs = [&](const char* relative) { return (temp_.path() / relative).string(); };
    const std::vector<ScopeCase> cases{
        {"provisioning file", "Velmora Vede/config.json", 14, "appdata/Velmora Vede/config.json"},
        {"file that does not exist yet", "Velmora/new/file.txt", 14, "appdata/Velmora/new/file.txt"},
        {"scope folder itself", "Velmora", 14, "appdata/Velmora"},
        {"dot parts", "Velmora/./x/../notes.txt", 14, "appdata/Velmora/notes.txt"},
        {"link to the other scope folder", "Velmora/sibling/config.json", 14,
         "appdata/Velmora Vede/config.json", true},
        {"application data root is outside", "secret.txt", 14, std::nullopt},
        {"traversal out of the scope", "Velmora/../secret.txt", 14, std::nullopt},
        {"traversal out of the application data", "Velmora Vede/../../outside/passwd", 14, std::nullopt},
        {"name that only starts like a scope folder", "Velmora Vedette/x", 14, std::nullopt},
        {"symlink pointing outside", "Velmora/escape/passwd", 14, std::nullopt, true},
        {"dangling symlink pointing outside", "Velmora/dangling", 14, std::nullopt, true},
        {"absolute path with a baseDir", abs("appdata/Velmora/notes.txt"), 14, std::nullopt},
        {"absolute path inside without baseDir", abs("appdata/Velmora/notes.txt"), std::nullopt,
         "appdata/Velmora/notes.txt"},
        {"absolute path outside without baseDir", abs("outside/passwd"), std::nullopt, std::nullopt},
        {"relative path without baseDir", "Velmora/notes.txt", std::nullopt, std::nullopt},
        {"other baseDir", "Velmora/notes.txt", 11, std::nullopt},
        {"empty path", "", 14, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        if (c.through_link && !links_) {
            continue;
        }
        const auto result = resolve_in_scope(scope_, c.path, c.base_dir);
        if (c.resolved) {
            // The streamed text is evaluated only when the assertion fails, and the variant then
            // does hold the error.
            ASSERT_TRUE(std::holds_alternative<fs::path>(result)) << std::get<ScopeError>(result).message;
            EXPECT_EQ(std::get<fs::path>(result), temp_.path() / *c.resolved);
        } else {
            ASSERT_TRUE(std::holds_alternative<ScopeError>(result)) << std::get<fs::path>(result);
        }
    }
    // Skipping comes after the loop, so the other rows have been checked by then.
    if (!links_) {
        GTEST_SKIP() << "this system creates no links: the cases through a link did not run";
    }
}

TEST_F(FsScopeTest, RefusalsNameTheProblem) {
    // `std::get` throws if the path was accepted, which fails the test as well. The message quotes
    // the path as the caller gave it, not the resolved one.
    EXPECT_EQ(std::get<ScopeError>(resolve_in_scope(scope_, "secret.txt", 14)).message,
              "forbidden path: secret.txt is outside the folders the application may use");
    EXPECT_EQ(std::get<ScopeError>(resolve_in_scope(scope_, "x", 3)).message, "baseDir 3 is not supported");
}

}  // namespace
}  // namespace veriv::commands::facilities
