#pragma once
// The received copy of the meter's memory and the index of its recording
// days, owned by the meter connection. Reads overwrite them from the
// start and leave what lies beyond as it was.
// Written by: the bulk reads (pages) and the date-index build.

#include "meter/meter_answers.h"
#include "meter/meter_model.h"

#include <QtGlobal>

#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace sonavistor {

inline constexpr int kMemoryImageSize = 819201;  // entries, one byte value 0..255 each
inline constexpr int kPageSize = 64;
inline constexpr int kDateIndexSize = 262145;
inline constexpr int kDateBlocks = 193;
inline constexpr int kEntriesPerBlock = 1365;
inline constexpr int kBlockBytes = 4096;

// Zero-filled storage whose pages the system maps only when first written
// (calloc, and elements default-initialised rather than set to zero): a
// program that never reads the meter's memory, such as a logger of live
// readings, does not pay the 5 MB of the image and the index.
template <typename T>
struct UntouchedZeros {
    using value_type = T;
    UntouchedZeros() = default;
    template <typename U>
    UntouchedZeros(const UntouchedZeros<U>&) noexcept {}
    T* allocate(size_t n)
    {
        if (void* p = std::calloc(n, sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t) noexcept { std::free(p); }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    bool operator==(const UntouchedZeros<U>&) const noexcept { return true; }
};
template <typename T>
using ZeroedVector = std::vector<T, UntouchedZeros<T>>;

struct MemoryImageData {
    ZeroedVector<int> m = ZeroedVector<int>(kMemoryImageSize);
    int& operator[](int i) { return m[static_cast<size_t>(i)]; }
    int operator[](int i) const { return m[static_cast<size_t>(i)]; }
    const int* page(int p) const { return m.data() + static_cast<size_t>(p) * kPageSize; }
    int pageCount() const { return kMemoryImageSize / kPageSize; }
    // The whole pages of pageSize bytes the image holds.
    static int pageCount(int pageSize) { return kMemoryImageSize / pageSize; }
};

struct DateIndexData {
    // Entry i: (year << 16) | (month << 8) | day, each byte BCD as the meter stores it.
    ZeroedVector<qint32> Dates = ZeroedVector<qint32>(kDateIndexSize);
    // Entry i: the 1-based number of the first record made on that date.
    ZeroedVector<qint32> FirstRecord = ZeroedVector<qint32>(kDateIndexSize);
    // Valid entries. Counted in full: a memory with more than 255 dates keeps
    // every day (an 8-bit count would wrap and lose them).
    qint32 DateCount = 0;
};

// Builds the index from the date area held in image for recordCount records,
// laid out as dates says (the date-index build of the date-area read).
// Returns the entry count.
qint32 buildDateIndex(const MemoryImageData& image, qint32 recordCount, DateIndexData& index,
                      const DateLayout& dates = DateLayout{});

}  // namespace sonavistor
