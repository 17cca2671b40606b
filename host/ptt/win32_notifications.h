// The hook thread's message-only window, through which Windows tells it that the session locked or that a
// keyboard or mouse came or went. Its class name is how tests find it.
#pragma once

namespace veriv::ptt {

inline constexpr wchar_t kNotificationWindowClass[] = L"VerivPushToTalkNotifications";

}  // namespace veriv::ptt
