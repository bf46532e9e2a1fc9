#pragma once

#include <functional>
#include <utility>

namespace quendrel {

// How the interface lets the person add files (a file dialog, or a sheet of the ways to add
// them); empty while no interface has said. The "No files selected" message offers it.
class AddFilesAction {
public:
    const std::function<void()>& get() const { return m_action; }
    void set(std::function<void()> action) { m_action = std::move(action); }

private:
    std::function<void()> m_action;
};

}  // namespace quendrel
