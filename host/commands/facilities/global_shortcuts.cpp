#include "commands/facilities/global_shortcuts.h"

#include <algorithm>
#include <vector>

namespace veriv::commands::facilities {

// The grabber is held by reference and used here, so it must outlive this object.
GlobalShortcuts::~GlobalShortcuts() {
    for (const auto& [accelerator, registration] : registrations_) {
        grabber_.ungrab(accelerator);
    }
}

void GlobalShortcuts::register_facility(CommandRegistry& registry) {
    registry.add_facility("global-shortcut");
    registry.add_facility_command(
        "global-shortcut", "register",
        sync_command({{"shortcuts", ArgumentType::text_array}, {"handler", ArgumentType::callback}},
                     [this](const Arguments& args, const CallContext& context) {
                         return register_shortcuts(args.texts("shortcuts"), context.window_label,
                                                   args.callback("handler"));
                     }));
    registry.add_facility_command("global-shortcut", "unregister",
                                  sync_command({{"shortcuts", ArgumentType::text_array}},
                                               [this](const Arguments& args, const CallContext&) {
                                                   return unregister_shortcuts(args.texts("shortcuts"));
                                               }));
    registry.add_facility_command(
        "global-shortcut", "is_registered",
        sync_command({{"shortcut", ArgumentType::text}}, [this](const Arguments& args, const CallContext&) {
            const auto parsed = parse_accelerator(args.text("shortcut"));
            if (const auto* error = std::get_if<std::string>(&parsed)) {
                return CommandResult::failure(*error);
            }
            return CommandResult::success(registrations_.contains(std::get<Accelerator>(parsed)));
        }));
}

CommandResult GlobalShortcuts::register_shortcuts(const std::vector<std::string>& texts,
                                                  const std::string& label, std::uint64_t callback_id) {
    // All or nothing: parse and check every shortcut before grabbing any.
    std::vector<std::pair<Accelerator, std::string>> wanted;
    for (const auto& text : texts) {
        auto parsed = parse_accelerator(text);
        if (const auto* error = std::get_if<std::string>(&parsed)) {
            return CommandResult::failure(*error);
        }
        const auto& accelerator = std::get<Accelerator>(parsed);
        if (registrations_.contains(accelerator)) {
            return CommandResult::failure("shortcut \"" + text + "\" is already registered");
        }
        wanted.emplace_back(accelerator, text);
    }
    const auto held = std::count_if(registrations_.begin(), registrations_.end(),
                                    [&](const auto& entry) { return entry.second.window_label == label; });
    if (static_cast<std::size_t>(held) + wanted.size() > kMaxPerWindow) {
        return CommandResult::failure("too many shortcuts: a window may register at most " +
                                      std::to_string(kMaxPerWindow));
    }
    std::vector<Accelerator> grabbed;
    for (const auto& [accelerator, text] : wanted) {
        if (const auto error = grabber_.grab(accelerator)) {
            for (const auto& done : grabbed) {
                grabber_.ungrab(done);
            }
            return CommandResult::failure("failed to register shortcut \"" + text + "\": " + *error);
        }
        grabbed.push_back(accelerator);
    }
    for (const auto& [accelerator, text] : wanted) {
        registrations_[accelerator] = {text, next_id_++, label, callback_id};
    }
    return CommandResult::success();
}

// Takes the texts one after another. A shortcut that is not registered is passed over and does not
// count as a failure.
CommandResult GlobalShortcuts::unregister_shortcuts(const std::vector<std::string>& texts) {
    for (const auto& text : texts) {
        const auto parsed = parse_accelerator(text);
        if (const auto* error = std::get_if<std::string>(&parsed)) {
            return CommandResult::failure(*error);
        }
        const auto& accelerator = std::get<Accelerator>(parsed);
        if (registrations_.erase(accelerator) > 0) {
            grabber_.ungrab(accelerator);
        }
    }
    return CommandResult::success();
}

// The stored `pressed` state filters the events: press, press, release sends Pressed once and
// Released once. A release for a shortcut that was not pressed matches the stored false and is
// dropped too, which matters because the X11 grabber reports a key's release for every shortcut on
// that key.
void GlobalShortcuts::on_key(const Accelerator& accelerator, bool pressed) {
    const auto it = registrations_.find(accelerator);
    if (it == registrations_.end() || it->second.pressed == pressed) {
        return;
    }
    auto& registration = it->second;
    registration.pressed = pressed;
    send_(registration.window_label, registration.callback_id,
          {{"shortcut", registration.text},
           {"id", registration.id},
           {"state", pressed ? "Pressed" : "Released"}});
}

void GlobalShortcuts::forget_window(const std::string& window_label) {
    for (auto it = registrations_.begin(); it != registrations_.end();) {
        if (it->second.window_label == window_label) {
            // Ungrabbed before the erase, since the key belongs to the entry. erase answers the
            // next position, which keeps the loop valid.
            grabber_.ungrab(it->first);
            it = registrations_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace veriv::commands::facilities
