// Keyboard and mouse input for tests of Windows input code: SendInput records and their sending.
#pragma once

#include <vector>

#include <windows.h>

namespace veriv::testing {

inline INPUT key_input(WORD vk, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return input;
}

inline INPUT mouse_input(DWORD flags, DWORD data = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    input.mi.mouseData = data;
    return input;
}

// Hands the records to the desktop's input, in order; answers whether all were taken.
inline bool send_input(std::vector<INPUT> inputs) {
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

}  // namespace veriv::testing
