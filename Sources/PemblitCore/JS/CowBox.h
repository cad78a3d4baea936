#pragma once

// CowBox: the intrusive copy-on-write box behind JSArray and JSObject. Copies share one
// node; the first write through a shared box gives the writer a copy of its own. Reference
// counts are atomic, so copies may travel between threads.

#include "PemblitCore/JS/HolderCount.h"

namespace pemblit::detail {

template <class T> class CowBox {
public:
    CowBox() = default;
    explicit CowBox(T&& value) : m_node(new Node{std::move(value)}) {}
    CowBox(const CowBox& o) noexcept : m_node(o.m_node) { retain(); }
    CowBox(CowBox&& o) noexcept : m_node(o.m_node) { o.m_node = nullptr; }
    CowBox& operator=(const CowBox& o) noexcept
    {
        if (m_node != o.m_node) {
            o.retain();
            release();
            m_node = o.m_node;
        }
        return *this;
    }
    CowBox& operator=(CowBox&& o) noexcept
    {
        if (this != &o) {
            release();
            m_node = o.m_node;
            o.m_node = nullptr;
        }
        return *this;
    }
    ~CowBox() { release(); }

    // Null box reads as an empty T.
    const T& get() const
    {
        static const T empty{};
        return m_node ? m_node->value : empty;
    }
    T& mut()
    {
        if (!m_node) {
            m_node = new Node{T{}};
        } else if (!m_node->holders.sole()) {
            Node* copy = new Node{T(m_node->value)};
            release();
            m_node = copy;
        }
        return m_node->value;
    }
    bool sameStorage(const CowBox& o) const { return m_node == o.m_node; }

private:
    struct Node {
        T value;
        HolderCount holders{};
    };
    void retain() const noexcept
    {
        if (m_node)
            m_node->holders.retain();
    }
    void release() noexcept
    {
        if (m_node && m_node->holders.releaseLast())
            delete m_node;
        m_node = nullptr;
    }
    Node* m_node = nullptr;
};

} // namespace pemblit::detail
