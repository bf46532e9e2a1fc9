#pragma once

#include <utility>

#include <QObject>

namespace quendrel {

// What every holder of the state container shares: watchers connect to
// `changed` (C++ directly, QML through the interface's adapters).
class HolderBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

// A holder of an immutable value. A change replaces the value, and watchers
// are told only when the new value differs from the old one.
template <class T>
class Holder : public HolderBase {
public:
    explicit Holder(T initial = T{}, QObject* parent = nullptr)
        : HolderBase(parent), m_value(std::move(initial)) {}

    const T& value() const { return m_value; }

protected:
    void replace(T next) {
        if (next == m_value) return;
        m_value = std::move(next);
        emit changed();
    }

    // Changes the value in place, for a long list that a new value would cost
    // a copy of; `change` tells whether it changed anything. When it throws,
    // it leaves the value as it found it and watchers hear nothing.
    template <class F>
    void edit(F&& change) {
        if (std::forward<F>(change)(m_value)) emit changed();
    }

private:
    T m_value;
};

// A holder whose value anyone may replace (no operations of its own).
template <class T>
class ValueHolder : public Holder<T> {
public:
    using Holder<T>::Holder;
    void set(T next) { this->replace(std::move(next)); }
};

}  // namespace quendrel
