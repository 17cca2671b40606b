// A stand-in program for the runner's tests. It prints its arguments one a line, reads its standard input
// to the end and says how much it got, and writes one line to standard error. With VERIV_FAKE_MARKER set it
// only creates that file; with VERIV_FAKE_HANG set it never ends.
#include <cstdio>
#include <string>

#include <windows.h>

int main(int argc, char** argv) {
    wchar_t marker[MAX_PATH];
    if (GetEnvironmentVariableW(L"VERIV_FAKE_MARKER", marker, MAX_PATH) > 0) {
        CloseHandle(CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        return 0;
    }
    if (GetEnvironmentVariableW(L"VERIV_FAKE_HANG", nullptr, 0) > 0) {
        Sleep(INFINITE);
    }
    for (int i = 1; i < argc; ++i) {
        std::printf("%s\n", argv[i]);
    }
    std::size_t input = 0;
    while (std::getchar() != EOF) {
        ++input;
    }
    std::printf("input ended after %zu bytes\n", input);
    std::fflush(stdout);
    std::fprintf(stderr, "a line on standard error\n");
    return 0;
}
