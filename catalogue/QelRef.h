#pragma once
// QelRef: holds one counted reference of a QelUnknown-style object (AddRef/Release) and gives it
// back when it goes away, so that no path out of a block forgets the Release.
//
//     const QelRef<Entry> entry = QelRef<Entry>::Adopt(catalogue.AddEntry(folder));
//     entry->SetIsInMRU(true);   // released at the end of the block

#include <utility>

template <class T>
class QelRef {
public:
    QelRef() = default;
    // Takes a reference of its own.
    explicit QelRef(T* object) : m_object(object) {
        if (m_object != nullptr) {
            m_object->AddRef();
        }
    }
    // Takes over a reference already counted for the caller, as the catalogue's AddEntry returns.
    static QelRef Adopt(T* object) {
        QelRef ref;
        ref.m_object = object;
        return ref;
    }

    QelRef(const QelRef& other) : QelRef(other.m_object) {}
    QelRef(QelRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    QelRef& operator=(QelRef other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~QelRef() {
        if (m_object != nullptr) {
            m_object->Release();
        }
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};
