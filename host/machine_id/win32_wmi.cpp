// WMI's answers to the identifier's two wmic queries, read through its COM interface (root\cimv2) on a
// thread of their own: that thread has its own multithreaded COM apartment whatever the caller's thread
// uses, and a WMI service that does not answer holds only that thread.
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <wbemidl.h>

#include <windows.h>

#include "machine_id/win32_queries.h"
#include "text/wide_text.h"

namespace veriv::machine_id {

namespace {

// wmic's aliases as WMI classes.
struct Alias {
    std::string_view name;
    const wchar_t* wmi_class;
};
constexpr Alias kAliases[] = {
    {"csproduct", L"Win32_ComputerSystemProduct"},
    {"nic", L"Win32_NetworkAdapter"},
};

struct WqlQuery {
    std::wstring text;      // SELECT <property> FROM <class> [WHERE <condition>]
    std::wstring property;  // also the header line
};

bool is_property_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// <alias> get <property>, or <alias> where <condition> get <property>.
std::optional<WqlQuery> wql_for(const std::vector<std::string>& arguments) {
    const bool plain = arguments.size() == 3 && arguments[1] == "get";
    const bool filtered = arguments.size() == 5 && arguments[1] == "where" && arguments[3] == "get";
    if ((!plain && !filtered) || !is_property_name(arguments.back())) {
        return std::nullopt;
    }
    for (const auto& alias : kAliases) {
        if (arguments[0] == alias.name) {
            const auto property = text::widen(arguments.back());
            std::wstring query = L"SELECT " + property + L" FROM " + alias.wmi_class;
            if (filtered) {
                query += L" WHERE " + text::widen(arguments[2]);
            }
            return WqlQuery{query, property};
        }
    }
    return std::nullopt;
}

// Releases a COM interface at the end of its scope.
template <typename Interface>
class ComPointer {
  public:
    ComPointer() = default;
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    ~ComPointer() {
        if (pointer_ != nullptr) {
            pointer_->Release();
        }
    }
    Interface* operator->() const { return pointer_; }
    Interface* get() const { return pointer_; }
    Interface** out() { return &pointer_; }
    void** out_void() { return reinterpret_cast<void**>(&pointer_); }

  private:
    Interface* pointer_ = nullptr;
};

class Bstr {
  public:
    explicit Bstr(const std::wstring& text)
        : value_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(value_); }
    BSTR get() const { return value_; }

  private:
    BSTR value_;
};

// Runs on a thread that has not used COM yet.
std::optional<std::string> run_wql(const WqlQuery& query) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        return std::nullopt;
    }
    std::optional<std::string> answer;
    {
        ComPointer<IWbemLocator> locator;
        ComPointer<IWbemServices> services;
        ComPointer<IEnumWbemClassObject> instances;
        const Bstr name_space(L"ROOT\\CIMV2");
        const Bstr language(L"WQL");
        const Bstr text(query.text);
        // WMI needs to impersonate the caller; the blanket is set on the proxy, so the process's own COM
        // security (which the web engine may have set) stays as it is.
        if (SUCCEEDED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                       locator.out_void())) &&
            SUCCEEDED(locator->ConnectServer(name_space.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                             services.out())) &&
            SUCCEEDED(CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                        RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                                        EOAC_NONE)) &&
            SUCCEEDED(services->ExecQuery(language.get(), text.get(),
                                          WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                          instances.out()))) {
            std::string output = text::narrow(query.property).value_or("") + "\r\n";
            bool complete = true;
            for (;;) {
                ComPointer<IWbemClassObject> instance;
                ULONG returned = 0;
                const HRESULT next =
                    instances->Next(static_cast<LONG>(WBEM_INFINITE), 1, instance.out(), &returned);
                if (FAILED(next)) {
                    complete = false;
                    break;
                }
                if (returned == 0) {
                    break;
                }
                VARIANT value;
                VariantInit(&value);
                if (SUCCEEDED(instance->Get(query.property.c_str(), 0, &value, nullptr, nullptr)) &&
                    value.vt == VT_BSTR && value.bstrVal != nullptr) {
                    output += text::narrow(std::wstring_view(value.bstrVal, SysStringLen(value.bstrVal)))
                                  .value_or("");
                }
                VariantClear(&value);
                output += "\r\n";
            }
            if (complete) {
                answer = std::move(output);
            }
        }
    }
    CoUninitialize();
    return answer;
}

}  // namespace

std::optional<std::string> wmi_query(const std::vector<std::string>& arguments,
                                     std::chrono::milliseconds limit) {
    const auto query = wql_for(arguments);
    if (!query) {
        return std::nullopt;
    }
    // Shared with the query's thread, which may outlive this call when WMI hangs.
    struct Outcome {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::optional<std::string> answer;
    };
    const auto outcome = std::make_shared<Outcome>();
    std::thread([outcome, query = *query] {
        auto answer = run_wql(query);
        const std::lock_guard lock(outcome->mutex);
        outcome->answer = std::move(answer);
        outcome->finished = true;
        outcome->done.notify_all();
    }).detach();
    std::unique_lock lock(outcome->mutex);
    if (!outcome->done.wait_for(lock, limit, [&] { return outcome->finished; })) {
        return std::nullopt;
    }
    return std::move(outcome->answer);
}

}  // namespace veriv::machine_id
