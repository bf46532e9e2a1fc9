#pragma once

#include <memory>
#include <optional>
#include <stdexcept>

#include <QString>

namespace quendrel {

// A registry call that failed.
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The current user's "Software\Microsoft\Windows\CurrentVersion\Run" key, open with all access
// rights; closed when destroyed. Every call throws RegistryError on failure.
class RunKey {
public:
    virtual ~RunKey() = default;
    // The value's text; none when there is no such value or it is not a plain string.
    virtual std::optional<QString> stringValue(const QString& name) = 0;
    // Writes a plain string value, replacing a value of any kind.
    virtual void setStringValue(const QString& name, const QString& text) = 0;
    virtual void deleteValue(const QString& name) = 0;
};

class RunKeyRegistry {
public:
    virtual ~RunKeyRegistry() = default;
    // Throws RegistryError when the key cannot be opened.
    virtual std::unique_ptr<RunKey> openRunKey() = 0;
};

}  // namespace quendrel
