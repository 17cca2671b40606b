// The executable's resources as Windows reads them: this test program carries win32_resources.rc.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "config/app_identity.h"

namespace veriv::config {
namespace {

std::vector<BYTE> own_version_record() {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    DWORD ignored = 0;
    std::vector<BYTE> record(GetFileVersionInfoSizeW(exe, &ignored));
    if (record.empty() || !GetFileVersionInfoW(exe, 0, static_cast<DWORD>(record.size()), record.data())) {
        return {};
    }
    return record;
}

std::wstring widen(std::string_view text) {
    return std::wstring(text.begin(), text.end());  // ASCII texts
}

TEST(WindowsResources, TheVersionRecordNamesTheProductInTheNeutralLanguage) {
    auto record = own_version_record();
    ASSERT_FALSE(record.empty());

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(static_cast<const WORD*>(value)[0], 0x0000);
    EXPECT_EQ(static_cast<const WORD*>(value)[1], 0x04b0);

    const std::vector<std::pair<const wchar_t*, std::wstring>> strings{
        {L"CompanyName", widen(kCompanyName)}, {L"FileDescription", widen(kProductName)},
        {L"ProductName", widen(kProductName)}, {L"FileVersion", widen(kVersion)},
        {L"ProductVersion", widen(kVersion)},
    };
    for (const auto& [name, expected] : strings) {
        SCOPED_TRACE(std::string(name, name + wcslen(name)));
        const std::wstring path = std::wstring(L"\\StringFileInfo\\000004b0\\") + name;
        ASSERT_TRUE(VerQueryValueW(record.data(), path.c_str(), &value, &length));
        EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), expected);
    }

    ASSERT_TRUE(VerQueryValueW(record.data(), L"\\", &value, &length));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    const std::wstring numbers = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                                 std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                                 std::to_wstring(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, widen(kVersion));
}

TEST(WindowsResources, IconGroup32512HoldsSixSizesThatLoad) {
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC group =
        FindResourceW(module, MAKEINTRESOURCEW(32512), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
    ASSERT_NE(directory, nullptr);
    // GRPICONDIR: reserved, type 1, count; then 14-byte entries starting with width (0 means 256).
    const WORD count = *reinterpret_cast<const WORD*>(directory + 4);
    ASSERT_EQ(count, 6);
    std::vector<int> widths;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* entry = directory + 6 + i * 14;
        widths.push_back(entry[0] == 0 ? 256 : entry[0]);
        EXPECT_EQ(*reinterpret_cast<const WORD*>(entry + 6), 32) << "bits per pixel of entry " << i;
    }
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ(widths, (std::vector<int>{16, 24, 32, 48, 64, 256}));
    for (const int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        const HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(32512), IMAGE_ICON, size, size, 0);
        EXPECT_NE(icon, nullptr);
        DestroyIcon(static_cast<HICON>(icon));
    }
}

TEST(WindowsResources, TheManifestAsksForCommonControlsSix) {
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_NE(manifest, nullptr);
    const std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                           SizeofResource(module, manifest));
    EXPECT_NE(text.find("name=\"Microsoft.Windows.Common-Controls\""), std::string::npos) << text;
    EXPECT_NE(text.find("version=\"6.0.0.0\""), std::string::npos) << text;
}

}  // namespace
}  // namespace veriv::config
