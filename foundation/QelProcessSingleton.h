#pragma once
// The process singleton registry: named objects shared by every module of one process.
//
// A module acquires a slot by name; every module that acquires the same name (exactly, byte for
// byte) gets the same slot and shares its object. The first user that finds the slot's object
// missing creates it, under the registry's lock, and stores its address there; every access to
// the object address takes the lock. The holder of the last reference deletes the object
// before it releases (the registry only holds the address).
//
// The registry: a count of users, a count of slots and an array of slot addresses; each slot
// points to a record {name, reference count, object address}, and an address of 0 marks a free
// slot. Acquiring a new name takes the first free slot or grows the array by one; releasing the
// last reference frees the record, and the whole array once no user remains. The fields are
// pointer-sized, since they hold addresses of this process.
//
// The registry lives once in the process and is guarded by a recursive mutex: the registry
// names (MutexName, SectionName) carry the process id, so no other process ever shares it.
//
//     QelProcessSingleton slot("ProcessDico");
//     slot.Lock();
//     if (slot.GetObject() == nullptr) slot.SetObject(new Dico);
//     auto* dico = static_cast<Dico*>(slot.GetObject());
//     slot.Unlock();

#include <cstdint>

#include "foundation/Chaine.h"

class QelProcessSingleton {
public:
    // One slot record.
    struct Record {
        char* name;               // zero-terminated copy of the name
        std::uintptr_t refCount;  // handles holding the slot
        void* object;             // null until the object exists
    };
    // The registry block.
    struct Section {
        std::uintptr_t users;      // handles holding any slot
        std::uintptr_t slotCount;  // length of the slot array
        Record** slots;            // a null entry is a free slot
    };

    QelProcessSingleton() noexcept = default;
    explicit QelProcessSingleton(const char* name) { Acquire(name); }
    ~QelProcessSingleton() { Release(); }
    QelProcessSingleton(const QelProcessSingleton&) = delete;
    QelProcessSingleton& operator=(const QelProcessSingleton&) = delete;
    QelProcessSingleton(QelProcessSingleton&& other) noexcept;
    QelProcessSingleton& operator=(QelProcessSingleton&& other) noexcept;

    // Takes the slot of name (created with count 1, or its count raised by 1). A handle that
    // holds a slot releases it first. False for an empty or null name.
    bool Acquire(const char* name);
    // Gives the slot back; at count 0 its record is freed (the object must be gone by then).
    void Release();
    bool IsAcquired() const noexcept { return m_slot >= 0; }

    // The registry's lock (recursive), to be held around GetObject / SetObject and the
    // creation of the object.
    void Lock() const;
    void Unlock() const;

    // The slot's object address (null until set); the lock is taken for the access.
    void* GetObject() const;
    void SetObject(void* object);

    // The object of the slot, created with make() when missing, all under the lock.
    template <class T, class Make>
    T* GetOrCreate(Make make) {
        Lock();
        void* o = GetObject();
        if (o == nullptr) {
            o = make();
            SetObject(o);
        }
        Unlock();
        return static_cast<T*>(o);
    }

    int GetSlot() const noexcept { return m_slot; }  // -1 when not acquired
    std::uintptr_t GetRefCount() const;              // of this handle's slot; 0 when not acquired

    // A snapshot of the registry block, under the lock (for diagnostics and tests).
    static Section Snapshot();
    // "Qel_QelProcessSingleton_Mutex_1012_<pid in hex>" and "..._Mapping_1012_<pid>".
    static Chaine MutexName();
    static Chaine SectionName();

private:
    int m_slot = -1;
};
