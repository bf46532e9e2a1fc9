/*
 * Reads, writes and deletes string values under the current user's Run key, whose entries Windows
 * starts at sign-in. openRunKey opens the key and hands the handle to a WindowsRunKey, which
 * closes it when destroyed. A status that a call does not expect goes through fail and leaves as a
 * RegistryError.
 */
#include "core/platform/windows_run_key_registry.h"

#ifdef Q_OS_WIN

#include <windows.h>

#include <vector>

namespace quendrel {

namespace {

[[noreturn]] void fail(const char* what, LSTATUS status) {
    throw RegistryError(std::string(what) + " failed with status " + std::to_string(status));
}

std::wstring wide(const QString& text) {
    return text.toStdWString();
}

class WindowsRunKey : public RunKey {
public:
    explicit WindowsRunKey(HKEY key) : m_key(key) {}
    ~WindowsRunKey() override { RegCloseKey(m_key); }

    std::optional<QString> stringValue(const QString& name) override {
        const std::wstring valueName = wide(name);
        DWORD type = 0;
        DWORD size = 0;
        LSTATUS status = RegQueryValueExW(m_key, valueName.c_str(), nullptr, &type, nullptr, &size);
        if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
        if (status != ERROR_SUCCESS) fail("RegQueryValueExW", status);
        // A value of another type, REG_EXPAND_SZ included, reads as absent, so an empty result
        // does not prove that the name is free.
        if (type != REG_SZ) return std::nullopt;
        // The registry may hold a string without its closing null, so one zeroed element is added:
        // a size of 10 bytes gives 5 + 1 = 6 elements.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
        DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        status = RegQueryValueExW(m_key, valueName.c_str(), nullptr, &type,
                                  reinterpret_cast<LPBYTE>(buffer.data()), &bytes);
        if (status != ERROR_SUCCESS) fail("RegQueryValueExW", status);
        if (type != REG_SZ) return std::nullopt;
        return QString::fromWCharArray(buffer.data());
    }

    void setStringValue(const QString& name, const QString& text) override {
        const std::wstring valueName = wide(name);
        const std::wstring data = wide(text);
        // The size is in bytes and counts the closing null: "abc" takes (3 + 1) * 2 = 8.
        const LSTATUS status = RegSetValueExW(
            m_key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        if (status != ERROR_SUCCESS) fail("RegSetValueExW", status);
    }

    void deleteValue(const QString& name) override {
        const std::wstring valueName = wide(name);
        const LSTATUS status = RegDeleteValueW(m_key, valueName.c_str());
        // A missing value throws here too, unlike in stringValue.
        if (status != ERROR_SUCCESS) fail("RegDeleteValueW", status);
    }

private:
    HKEY m_key;
};

}  // namespace

std::unique_ptr<RunKey> WindowsRunKeyRegistry::openRunKey() {
    HKEY key = nullptr;
    const LSTATUS status =
        RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                      KEY_ALL_ACCESS, &key);
    if (status != ERROR_SUCCESS) fail("RegOpenKeyExW", status);
    return std::make_unique<WindowsRunKey>(key);
}

}  // namespace quendrel

#endif
