#pragma once
// Chaine: the byte string of the whole library.
//
// A Chaine holds Windows-1252 bytes (the ANSI code page of the family's files and texts) and is
// always zero-terminated. Copies share one counted storage block; the count changes atomically,
// so copies may live on different threads, and the first write to a shared block copies it. One
// static block stands for every empty string.
//
// Conversion happens only at the edges: FromUtf8 / ToUtf8 for the operating system and the
// user interface.

#include <atomic>
#include <compare>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// A resource number passed where a text is expected, as the Windows MAKEINTRESOURCE does.
inline const char* MakeIntResource(unsigned id) {
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(id));
}

// True for a "string" that is a resource number (below 0x10000) rather than an address.
inline bool IsIntResource(const char* p) {
    return reinterpret_cast<std::uintptr_t>(p) < 0x10000;
}

class Chaine {
public:
    Chaine() noexcept : m_data(s_empty.block.Data()) {}
    // A value below 0x10000 loads that string resource; a null pointer gives the empty string.
    Chaine(const char* text);                      // NOLINT(google-explicit-constructor): the family's idiom
    Chaine(std::nullptr_t) noexcept : Chaine() {}  // NOLINT(google-explicit-constructor)
    Chaine(const char* bytes, int length);
    Chaine(std::string_view bytes);  // NOLINT(google-explicit-constructor)
    Chaine(char c, int count);
    Chaine(const Chaine& other) noexcept : m_data(other.m_data) { GetBlock()->AddRef(); }
    Chaine(Chaine&& other) noexcept : m_data(other.m_data) { other.m_data = s_empty.block.Data(); }
    Chaine& operator=(const Chaine& other) noexcept;
    Chaine& operator=(Chaine&& other) noexcept;
    Chaine& operator=(const char* text);
    ~Chaine() { GetBlock()->Release(); }

    // --- Conversions ---
    operator const char*() const noexcept { return m_data; }  // NOLINT: the family's idiom
    const char* c_str() const noexcept { return m_data; }
    std::string_view View() const noexcept { return {m_data, static_cast<std::size_t>(GetLength())}; }
    std::string Str() const { return std::string(View()); }
    static Chaine FromUtf8(std::string_view utf8);  // unmappable characters become '?'
    // The exact form of text that becomes a name or a stored value; nullopt when Windows-1252
    // cannot hold it (CodePage.h).
    static std::optional<Chaine> FromUtf8Exact(std::string_view utf8);
    std::string ToUtf8() const;
    // The bytes of a C string, empty for a null pointer or a resource number.
    static std::string_view ViewOf(const char* text) noexcept {
        return text != nullptr && !IsIntResource(text) ? std::string_view(text) : std::string_view();
    }

    // --- Size and bytes ---
    int GetLength() const noexcept { return GetBlock()->length; }
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    char operator[](int index) const noexcept { return m_data[index]; }
    char GetAt(int index) const noexcept { return m_data[index]; }
    void SetAt(int index, char c);
    void Empty() noexcept;
    // A writable buffer of at least minLength bytes (plus the terminator), made unique.
    // ReleaseBuffer(-1) takes the length up to the first zero byte.
    char* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

    // --- Appending ---
    Chaine& operator+=(const Chaine& other);
    Chaine& operator+=(const char* text);
    Chaine& operator+=(std::string_view bytes);
    Chaine& operator+=(char c);
    friend Chaine operator+(const Chaine& a, const Chaine& b);
    friend Chaine operator+(const Chaine& a, const char* b);
    friend Chaine operator+(const char* a, const Chaine& b);
    friend Chaine operator+(const Chaine& a, char b);

    // --- Comparison (bytes as unsigned; see CompareNoCase for the family's case rules) ---
    friend bool operator==(const Chaine& a, const Chaine& b) noexcept;
    friend bool operator==(const Chaine& a, const char* b) noexcept;
    friend std::strong_ordering operator<=>(const Chaine& a, const Chaine& b) noexcept;
    friend std::strong_ordering operator<=>(const Chaine& a, const char* b) noexcept;
    bool EqualsNoCase(std::string_view other) const noexcept;
    int CompareNoCase(std::string_view other) const noexcept;  // <0, 0, >0
    bool StartsWithNoCase(std::string_view prefix) const noexcept;
    bool StartsWith(std::string_view prefix) const noexcept;
    bool EndsWith(std::string_view suffix) const noexcept;

    // --- Parts ---
    Chaine Left(int n) const;   // n < 1: empty; n >= length: the whole string
    Chaine Right(int n) const;  // the last n bytes, same bounds
    Chaine Mid(int pos) const;  // pos < 0 or pos >= length: empty
    Chaine Mid(int pos, int n) const;

    // --- Search: a position or -1 ---
    int Find(char c, int start = 0, bool ignoreCase = false) const noexcept;
    int Find(std::string_view sub, int start = 0) const noexcept;
    int FindOneOf(std::string_view set, int start = 0) const noexcept;
    int ReverseFind(char c) const noexcept;

    // --- Edits, in place; the counting ones return how many bytes changed ---
    int Remove(char c);
    int RemoveOneOf(std::string_view set);
    int Replace(char from, char to);
    int Replace(std::string_view from, std::string_view to);
    Chaine& TrimLeft(char c = ' ');
    Chaine& TrimLeftOneOf(std::string_view set);
    Chaine& TrimRight(std::string_view set = " ");
    Chaine& Trim(std::string_view set = " \t");
    Chaine& MakeUpper();  // the family's case folding
    Chaine& MakeLower();  // the inverse of the folding, for the letters that fold

    // --- Formatting ---
    static Chaine Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static Chaine FormatV(const char* format, va_list args);
    // The string resource `id` used as a printf format. Chaine and std::string arguments are
    // passed as their bytes, so they can be given as they are: FormatResource(28042, name).
    template <class... Args>
    static Chaine FormatResource(unsigned id, const Args&... args) {
        return FormatResourceArgs(id, PassArg(args)...);
    }
    static Chaine FormatResourceArgs(unsigned id, ...);
    static Chaine Load(unsigned id);  // the resource text, empty when there is none
    static Chaine FromInt(long long value);
    // The parts one after the other, in one allocation.
    static Chaine Concat(std::initializer_list<std::string_view> parts);

    // A display order for lists the user sees: the user's locale, ignoring case.
    int CompareDisplay(const Chaine& other) const;

private:
    // What a printf-style argument list receives for a typed argument.
    template <class A>
    static auto PassArg(const A& a) {
        if constexpr (std::is_same_v<A, Chaine> || std::is_same_v<A, std::string>) {
            return a.c_str();
        } else if constexpr (std::is_array_v<A>) {
            return static_cast<const std::remove_extent_t<A>*>(a);
        } else {
            static_assert(std::is_trivially_copyable_v<A>, "not a printf argument");
            return a;
        }
    }

    // The counted storage: the text follows the block, then its terminator. Defined here so
    // that copies, destruction and the length, which every use of a string makes, are inline.
    struct Block {
        std::atomic<int> refs;
        int length;
        int capacity;  // bytes available for text, not counting the terminator
        bool isStatic;
        char* Data() noexcept { return reinterpret_cast<char*>(this + 1); }

        static Block* Allocate(int capacity);
        void AddRef() noexcept {
            if (!isStatic) {
                refs.fetch_add(1, std::memory_order_relaxed);
            }
        }
        void Release() noexcept {
            if (!isStatic && refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                Free();
            }
        }
        void Free() noexcept;
    };
    // The one empty string: a static block whose count never moves, its terminator after it.
    struct EmptyStorage {
        Block block;
        char terminator;
    };
    static constinit inline EmptyStorage s_empty{{{1}, 0, 0, true}, '\0'};

    static Block* EmptyBlock() noexcept { return &s_empty.block; }
    Block* GetBlock() const noexcept { return reinterpret_cast<Block*>(m_data) - 1; }
    void MakeUnique(int capacity);
    void Assign(const char* bytes, int length);
    void Append(const char* bytes, int length);
    void SetLength(int length) noexcept;

    char* m_data;  // points into the block, so that the implicit conversion costs nothing
};

// Hash and order functors for standard containers.
struct ChaineHash {
    std::size_t operator()(const Chaine& s) const noexcept { return std::hash<std::string_view>{}(s.View()); }
};
// The family's case-insensitive order, for std::map and std::set of Chaine.
struct ChaineLessNoCase {
    bool operator()(const Chaine& a, const Chaine& b) const noexcept { return a.CompareNoCase(b.View()) < 0; }
};
