#pragma once

#include <functional>
#include <initializer_list>

#include "core/state/holder.h"

namespace quendrel {

// A value computed from other holders, computed again whenever one of them
// changes; watchers are told only when the result differs.
template <class T>
class ViewHolder : public Holder<T> {
public:
    ViewHolder(std::function<T()> compute, std::initializer_list<HolderBase*> watched,
               QObject* parent = nullptr)
        : Holder<T>(compute(), parent), m_compute(std::move(compute)) {
        for (HolderBase* source : watched) {
            QObject::connect(source, &HolderBase::changed, this, [this] { recompute(); });
        }
    }

    void recompute() { this->replace(m_compute()); }

private:
    std::function<T()> m_compute;
};

}  // namespace quendrel
