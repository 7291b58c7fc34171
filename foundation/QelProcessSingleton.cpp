#include "foundation/QelProcessSingleton.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr int kRegistryVersion = 1012;

// The registry of this process. Deliberately never destroyed: modules may release their slots
// from their own static destructors, in any order, at process exit.
struct Registry {
    std::recursive_mutex mutex;
    QelProcessSingleton::Section section{0, 0, nullptr};
};

Registry& TheRegistry() {
    static Registry* const registry = new Registry;
    return *registry;
}

char* CopyName(const char* name) {
    const std::size_t n = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(std::malloc(n));
    if (copy != nullptr) {
        std::memcpy(copy, name, n);
    }
    return copy;
}

}  // namespace

QelProcessSingleton::QelProcessSingleton(QelProcessSingleton&& other) noexcept : m_slot(other.m_slot) {
    other.m_slot = -1;
}

QelProcessSingleton& QelProcessSingleton::operator=(QelProcessSingleton&& other) noexcept {
    if (this != &other) {
        Release();
        m_slot = other.m_slot;
        other.m_slot = -1;
    }
    return *this;
}

bool QelProcessSingleton::Acquire(const char* name) {
    Release();
    if (name == nullptr || IsIntResource(name) || *name == '\0') {
        return false;
    }
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    QelProcessSingleton::Section& s = r.section;
    int freeSlot = -1;
    for (std::uintptr_t i = 0; i < s.slotCount; ++i) {
        Record* rec = s.slots[i];
        if (rec == nullptr) {
            if (freeSlot < 0) {
                freeSlot = static_cast<int>(i);
            }
        } else if (std::strcmp(rec->name, name) == 0) {
            ++rec->refCount;
            ++s.users;
            m_slot = static_cast<int>(i);
            return true;
        }
    }
    auto* rec = static_cast<Record*>(std::malloc(sizeof(Record)));
    char* copy = CopyName(name);
    if (rec == nullptr || copy == nullptr) {
        std::free(rec);
        std::free(copy);
        return false;
    }
    if (freeSlot < 0) {
        auto** grown = static_cast<Record**>(std::realloc(s.slots, (s.slotCount + 1) * sizeof(Record*)));
        if (grown == nullptr) {
            std::free(rec);
            std::free(copy);
            return false;
        }
        s.slots = grown;
        freeSlot = static_cast<int>(s.slotCount);
        ++s.slotCount;
    }
    *rec = Record{copy, 1, nullptr};
    s.slots[freeSlot] = rec;
    ++s.users;
    m_slot = freeSlot;
    return true;
}

void QelProcessSingleton::Release() {
    if (m_slot < 0) {
        return;
    }
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    QelProcessSingleton::Section& s = r.section;
    Record* rec = s.slots[m_slot];
    --s.users;
    if (--rec->refCount == 0) {
        std::free(rec->name);
        std::free(rec);
        s.slots[m_slot] = nullptr;
        if (s.users == 0) {
            std::free(s.slots);
            s.slots = nullptr;
            s.slotCount = 0;
        }
    }
    m_slot = -1;
}

void QelProcessSingleton::Lock() const {
    TheRegistry().mutex.lock();
}
void QelProcessSingleton::Unlock() const {
    TheRegistry().mutex.unlock();
}

void* QelProcessSingleton::GetObject() const {
    if (m_slot < 0) {
        return nullptr;
    }
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    return r.section.slots[m_slot]->object;
}

void QelProcessSingleton::SetObject(void* object) {
    if (m_slot < 0) {
        return;
    }
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    r.section.slots[m_slot]->object = object;
}

std::uintptr_t QelProcessSingleton::GetRefCount() const {
    if (m_slot < 0) {
        return 0;
    }
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    return r.section.slots[m_slot]->refCount;
}

QelProcessSingleton::Section QelProcessSingleton::Snapshot() {
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    return r.section;
}

Chaine QelProcessSingleton::MutexName() {
    return Chaine::Format("Qel_QelProcessSingleton_Mutex_%d_%x", kRegistryVersion,
                          static_cast<unsigned>(::getpid()));
}

Chaine QelProcessSingleton::SectionName() {
    return Chaine::Format("Qel_QelProcessSingleton_Mapping_%d_%x", kRegistryVersion,
                          static_cast<unsigned>(::getpid()));
}
