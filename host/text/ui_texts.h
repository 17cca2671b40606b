#pragma once

#include <string_view>

// Every text the host's own windows show the player, in one table, as the client keeps its texts in texts.ts.
// "{N}" marks a number filled in at run time.
namespace veriv::text {

// The tray menu's one item.
inline constexpr std::string_view kTrayQuit = "Выход";

// The message once the main document stopped reloading after ending too often, and its one button.
inline constexpr std::string_view kPageStopped =
    "Окно программы несколько раз подряд завершилось с ошибкой, поэтому оно больше не перезагружается.";
inline constexpr std::string_view kPageRestart = "Перезапустить";

// The picker of what screen sharing shows.
inline constexpr std::string_view kPickerTitle = "Что показать";
inline constexpr std::string_view kPickerPrompt = "Выберите экран или окно для трансляции:";
inline constexpr std::string_view kPickerShare = "Показать";
inline constexpr std::string_view kPickerCancel = "Отмена";
inline constexpr std::string_view kPickerScreen = "Экран {N}";
inline constexpr std::string_view kPickerWindowScreen = "Экран {N} (с окном программы)";
inline constexpr std::string_view kPickerUntitledWindow = "Окно без названия";

}  // namespace veriv::text
