#include "foundation/Chaine.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/CaseFolding.h"
#include "foundation/CodePage.h"
#include "foundation/DisplayOrder.h"
#include "foundation/QelResources.h"

Chaine::Block* Chaine::Block::Allocate(int capacity) {
    static_assert(offsetof(EmptyStorage, terminator) == sizeof(Block),
                  "the empty block's terminator follows it as any text does");
    void* raw = std::malloc(sizeof(Block) + static_cast<std::size_t>(capacity) + 1);
    if (raw == nullptr) {
        throw std::bad_alloc();
    }
    auto* b = new (raw) Block{{1}, 0, capacity, false};
    b->Data()[0] = '\0';
    return b;
}

void Chaine::Block::Free() noexcept {
    this->~Block();
    std::free(this);
}

Chaine::Chaine(const char* text) : Chaine() {
    if (text == nullptr) {
        return;
    }
    if (IsIntResource(text)) {
        *this = Load(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(text)));
        return;
    }
    Assign(text, static_cast<int>(std::strlen(text)));
}

Chaine::Chaine(const char* bytes, int length) : Chaine() {
    if (bytes != nullptr && length > 0) {
        Assign(bytes, length);
    }
}

Chaine::Chaine(std::string_view bytes) : Chaine(bytes.data(), static_cast<int>(bytes.size())) {}

Chaine::Chaine(char c, int count) : Chaine() {
    if (count > 0) {
        MakeUnique(count);
        std::memset(m_data, c, static_cast<std::size_t>(count));
        SetLength(count);
    }
}

Chaine& Chaine::operator=(const Chaine& other) noexcept {
    if (m_data != other.m_data) {
        other.GetBlock()->AddRef();
        GetBlock()->Release();
        m_data = other.m_data;
    }
    return *this;
}

Chaine& Chaine::operator=(Chaine&& other) noexcept {
    if (this != &other) {
        GetBlock()->Release();
        m_data = other.m_data;
        other.m_data = EmptyBlock()->Data();
    }
    return *this;
}

Chaine& Chaine::operator=(const char* text) {
    Chaine tmp(text);  // the text may point into this string's own block
    *this = std::move(tmp);
    return *this;
}

void Chaine::SetLength(int length) noexcept {
    Block* b = GetBlock();
    if (!b->isStatic) {
        b->length = length;
        m_data[length] = '\0';
    }
}

void Chaine::MakeUnique(int capacity) {
    Block* b = GetBlock();
    const bool shared = b->isStatic || b->refs.load(std::memory_order_acquire) != 1;
    if (!shared && b->capacity >= capacity) {
        return;
    }
    if (capacity == 0 && b->length == 0) {
        return;  // nothing to own: stay on the shared empty block
    }
    const int grown = shared ? capacity : std::max(capacity, b->capacity + b->capacity / 2);
    Block* nb = Block::Allocate(std::max(grown, b->length));
    std::memcpy(nb->Data(), m_data, static_cast<std::size_t>(b->length) + 1);
    nb->length = b->length;
    b->Release();
    m_data = nb->Data();
}

void Chaine::Assign(const char* bytes, int length) {
    if (length <= 0) {
        Empty();
        return;
    }
    Block* nb = Block::Allocate(length);
    std::memcpy(nb->Data(), bytes, static_cast<std::size_t>(length));
    nb->length = length;
    nb->Data()[length] = '\0';
    GetBlock()->Release();
    m_data = nb->Data();
}

void Chaine::Append(const char* bytes, int length) {
    if (length <= 0) {
        return;
    }
    const int old = GetLength();
    const Block* b = GetBlock();
    // `bytes` may lie inside this string's block, which MakeUnique may free.
    if (bytes >= m_data && bytes <= m_data + old &&
        (b->isStatic || b->refs.load() != 1 || b->capacity < old + length)) {
        Chaine copy(bytes, length);
        Append(copy.m_data, length);
        return;
    }
    MakeUnique(old + length);
    std::memmove(m_data + old, bytes, static_cast<std::size_t>(length));
    SetLength(old + length);
}

Chaine Chaine::FromUtf8(std::string_view utf8) {
    return Chaine(CodePage::Utf8To1252(utf8));
}

std::optional<Chaine> Chaine::FromUtf8Exact(std::string_view utf8) {
    auto bytes = CodePage::Utf8To1252Exact(utf8);
    if (!bytes) {
        return std::nullopt;
    }
    return Chaine(*bytes);
}

std::string Chaine::ToUtf8() const {
    return CodePage::Utf8From1252(View());
}

void Chaine::SetAt(int index, char c) {
    MakeUnique(GetLength());
    m_data[index] = c;
}

void Chaine::Empty() noexcept {
    GetBlock()->Release();
    m_data = EmptyBlock()->Data();
}

char* Chaine::GetBuffer(int minLength) {
    MakeUnique(std::max(minLength, GetLength()));
    if (GetBlock()->isStatic) {
        // minLength 0 on an empty string: hand out a private block anyway, it will be written.
        Block* nb = Block::Allocate(0);
        m_data = nb->Data();
    }
    return m_data;
}

void Chaine::ReleaseBuffer(int newLength) {
    Block* b = GetBlock();
    if (b->isStatic) {
        return;
    }
    if (newLength < 0) {
        newLength = static_cast<int>(strnlen(m_data, static_cast<std::size_t>(b->capacity)));
    }
    SetLength(std::min(newLength, b->capacity));
    if (b->length == 0) {
        Empty();
    }
}

Chaine& Chaine::operator+=(const Chaine& other) {
    if (IsEmpty()) {
        return *this = other;
    }
    Append(other.m_data, other.GetLength());
    return *this;
}

Chaine& Chaine::operator+=(const char* text) {
    if (text != nullptr) {
        if (IsIntResource(text)) {
            return *this += Chaine(text);
        }
        Append(text, static_cast<int>(std::strlen(text)));
    }
    return *this;
}

Chaine& Chaine::operator+=(std::string_view bytes) {
    Append(bytes.data(), static_cast<int>(bytes.size()));
    return *this;
}

Chaine& Chaine::operator+=(char c) {
    Append(&c, 1);
    return *this;
}

Chaine Chaine::Concat(std::initializer_list<std::string_view> parts) {
    std::size_t total = 0;
    for (const std::string_view part : parts) {
        total += part.size();
    }
    Chaine r;
    if (total == 0) {
        return r;
    }
    Block* b = Block::Allocate(static_cast<int>(total));
    char* at = b->Data();
    for (const std::string_view part : parts) {
        std::memcpy(at, part.data(), part.size());
        at += part.size();
    }
    *at = '\0';
    b->length = static_cast<int>(total);
    r.m_data = b->Data();
    return r;
}

Chaine operator+(const Chaine& a, const Chaine& b) {
    Chaine r(a);
    r += b;
    return r;
}
Chaine operator+(const Chaine& a, const char* b) {
    if (b == nullptr || IsIntResource(b)) {
        Chaine r(a);
        r += b;
        return r;
    }
    return Chaine::Concat({a.View(), std::string_view(b)});
}
Chaine operator+(const char* a, const Chaine& b) {
    Chaine r(a);
    r += b;
    return r;
}
Chaine operator+(const Chaine& a, char b) {
    Chaine r(a);
    r += b;
    return r;
}

bool operator==(const Chaine& a, const Chaine& b) noexcept {
    return a.m_data == b.m_data || a.View() == b.View();
}
bool operator==(const Chaine& a, const char* b) noexcept {
    return a.View() == std::string_view(b != nullptr && !IsIntResource(b) ? b : "");
}
std::strong_ordering operator<=>(const Chaine& a, const Chaine& b) noexcept {
    return a.View() <=> b.View();
}
std::strong_ordering operator<=>(const Chaine& a, const char* b) noexcept {
    return a.View() <=> std::string_view(b != nullptr && !IsIntResource(b) ? b : "");
}

bool Chaine::EqualsNoCase(std::string_view other) const noexcept {
    return CaseFolding::Equals(View(), other);
}
int Chaine::CompareNoCase(std::string_view other) const noexcept {
    return CaseFolding::Compare(View(), other);
}
bool Chaine::StartsWithNoCase(std::string_view prefix) const noexcept {
    return CaseFolding::StartsWith(View(), prefix);
}
bool Chaine::StartsWith(std::string_view prefix) const noexcept {
    return View().starts_with(prefix);
}
bool Chaine::EndsWith(std::string_view suffix) const noexcept {
    return View().ends_with(suffix);
}

Chaine Chaine::Left(int n) const {
    if (n < 1) {
        return {};
    }
    if (n >= GetLength()) {
        return *this;
    }
    return {m_data, n};
}

Chaine Chaine::Right(int n) const {
    const int len = GetLength();
    if (n < 1) {
        return {};
    }
    if (n >= len) {
        return *this;
    }
    return {m_data + len - n, n};
}

Chaine Chaine::Mid(int pos) const {
    const int len = GetLength();
    if (pos < 0 || pos >= len) {
        return {};
    }
    if (pos == 0) {
        return *this;
    }
    return {m_data + pos, len - pos};
}

Chaine Chaine::Mid(int pos, int n) const {
    const int len = GetLength();
    if (pos < 0 || pos >= len || n < 1) {
        return {};
    }
    return {m_data + pos, std::min(n, len - pos)};
}

int Chaine::Find(char c, int start, bool ignoreCase) const noexcept {
    const int len = GetLength();
    const unsigned char want =
        ignoreCase ? CaseFolding::Fold(static_cast<unsigned char>(c)) : static_cast<unsigned char>(c);
    for (int i = std::max(start, 0); i < len; ++i) {
        const auto b = static_cast<unsigned char>(m_data[i]);
        if ((ignoreCase ? CaseFolding::Fold(b) : b) == want) {
            return i;
        }
    }
    return -1;
}

int Chaine::Find(std::string_view sub, int start) const noexcept {
    if (start < 0 || start > GetLength()) {
        return -1;
    }
    const auto pos = View().find(sub, static_cast<std::size_t>(start));
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int Chaine::FindOneOf(std::string_view set, int start) const noexcept {
    if (start < 0 || start >= GetLength()) {
        return -1;
    }
    const auto pos = View().find_first_of(set, static_cast<std::size_t>(start));
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int Chaine::ReverseFind(char c) const noexcept {
    const auto pos = View().rfind(c);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int Chaine::Remove(char c) {
    return RemoveOneOf(std::string_view(&c, 1));
}

int Chaine::RemoveOneOf(std::string_view set) {
    if (FindOneOf(set) < 0) {
        return 0;
    }
    std::string s(View());
    const auto before = s.size();
    std::erase_if(s, [&](char b) { return set.find(b) != std::string_view::npos; });
    *this = Chaine(s);
    return static_cast<int>(before - s.size());
}

int Chaine::Replace(char from, char to) {
    if (Find(from) < 0) {
        return 0;
    }
    MakeUnique(GetLength());
    int count = 0;
    for (int i = 0; i < GetLength(); ++i) {
        if (m_data[i] == from) {
            m_data[i] = to;
            ++count;
        }
    }
    return count;
}

int Chaine::Replace(std::string_view from, std::string_view to) {
    if (from.empty() || Find(from) < 0) {
        return 0;
    }
    std::string out;
    std::string_view rest = View();
    int count = 0;
    for (auto pos = rest.find(from); pos != std::string_view::npos; pos = rest.find(from)) {
        out.append(rest.substr(0, pos)).append(to);
        rest.remove_prefix(pos + from.size());
        ++count;
    }
    out.append(rest);
    *this = Chaine(out);
    return count;
}

Chaine& Chaine::TrimLeft(char c) {
    return TrimLeftOneOf(std::string_view(&c, 1));
}

Chaine& Chaine::TrimLeftOneOf(std::string_view set) {
    const auto pos = View().find_first_not_of(set);
    if (pos == std::string_view::npos) {
        Empty();
    } else if (pos > 0) {
        *this = Mid(static_cast<int>(pos));
    }
    return *this;
}

Chaine& Chaine::TrimRight(std::string_view set) {
    const auto pos = View().find_last_not_of(set);
    const int keep = pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
    if (keep != GetLength()) {
        *this = Left(keep);
    }
    return *this;
}

Chaine& Chaine::Trim(std::string_view set) {
    TrimRight(set);
    return TrimLeftOneOf(set);
}

Chaine& Chaine::MakeUpper() {
    MakeUnique(GetLength());
    for (int i = 0; i < GetLength(); ++i) {
        m_data[i] = static_cast<char>(CaseFolding::Fold(static_cast<unsigned char>(m_data[i])));
    }
    return *this;
}

Chaine& Chaine::MakeLower() {
    MakeUnique(GetLength());
    for (int i = 0; i < GetLength(); ++i) {
        m_data[i] = static_cast<char>(CaseFolding::Unfold(static_cast<unsigned char>(m_data[i])));
    }
    return *this;
}

Chaine Chaine::FormatV(const char* format, va_list args) {
    if (format == nullptr) {
        return {};
    }
    va_list copy;
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n <= 0) {
        return {};
    }
    if (n < static_cast<int>(sizeof small)) {
        return {small, n};
    }
    Chaine r;
    char* buf = r.GetBuffer(n);
    std::vsnprintf(buf, static_cast<std::size_t>(n) + 1, format, args);
    r.ReleaseBuffer(n);
    return r;
}

Chaine Chaine::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Chaine r = FormatV(format, args);
    va_end(args);
    return r;
}

Chaine Chaine::FormatResourceArgs(unsigned id, ...) {
    const Chaine format = Load(id);
    va_list args;
    va_start(args, id);
    Chaine r = FormatV(format, args);
    va_end(args);
    return r;
}

Chaine Chaine::Load(unsigned id) {
    return QelResources::String(id);
}

Chaine Chaine::FromInt(long long value) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    return Chaine(digits, static_cast<int>(end - digits));  // 24 bytes hold any long long
}

int Chaine::CompareDisplay(const Chaine& other) const {
    return DisplayOrder::Compare(*this, other);
}
