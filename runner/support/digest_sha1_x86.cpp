// SHA-1 on the x86 SHA instructions. Only these functions are compiled for them; the rest of
// the runner keeps the baseline instruction set, and the caller checks the CPU first.
#include "support/digest_blocks.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

#include <utility>

bool SHA1_HardwareAvailable() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool sse41 = (ecx & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = (ebx & bit_SHA) != 0;
    return sse41 && sha;
}

#define SHA1_TARGET __attribute__((target("sha,sse4.1")))

// The rolling state of one block: A to D as one vector (A in the top lane), the E vector
// for the next four steps, the A to D of four steps back (its A gives the E after that) and
// the schedule, four words per vector, message group I in msg[I % 4].
struct SHA1Lanes {
    __m128i abcd;
    __m128i e;
    __m128i previous;
    __m128i msg[4];
};

// Steps 4I to 4I+3: expands message group I from the four before it (groups 0 to 3 are the
// block's own words), then runs four steps with the function and constant of step 4I.
template <int I>
SHA1_TARGET static inline void SHA1_Group(SHA1Lanes& s, const uint8_t* block, __m128i byteSwap) {
    if constexpr (I < 4) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * I));
        s.msg[I] = _mm_shuffle_epi8(words, byteSwap);
    } else {
        const __m128i partial =
            _mm_xor_si128(_mm_sha1msg1_epu32(s.msg[I % 4], s.msg[(I + 1) % 4]), s.msg[(I + 2) % 4]);
        s.msg[I % 4] = _mm_sha1msg2_epu32(partial, s.msg[(I + 3) % 4]);
    }
    const __m128i e = I == 0 ? _mm_add_epi32(s.e, s.msg[0]) : _mm_sha1nexte_epu32(s.previous, s.msg[I % 4]);
    s.previous = s.abcd;
    s.abcd = _mm_sha1rnds4_epu32(s.abcd, e, I / 5);
}

// All twenty groups of one block.
template <size_t... I>
SHA1_TARGET static inline void SHA1_Groups(SHA1Lanes& s, const uint8_t* block, __m128i byteSwap,
                                           std::index_sequence<I...>) {
    (SHA1_Group<static_cast<int>(I)>(s, block, byteSwap), ...);
}

SHA1_TARGET void SHA1_BlocksHardware(uint32_t hash[5], const uint8_t* blocks, size_t count) {
    // Reverses all 16 bytes: big-endian words, and the first word in the top lane.
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    SHA1Lanes s;
    s.abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hash)), 0x1B);
    s.e = _mm_set_epi32(static_cast<int>(hash[4]), 0, 0, 0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i abcdBefore = s.abcd;
        const __m128i eBefore = s.e;
        SHA1_Groups(s, blocks, byteSwap, std::make_index_sequence<20>{});
        // E after the last group comes from the A of four steps back, added to the saved E.
        s.e = _mm_sha1nexte_epu32(s.previous, eBefore);
        s.abcd = _mm_add_epi32(s.abcd, abcdBefore);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hash), _mm_shuffle_epi32(s.abcd, 0x1B));
    hash[4] = static_cast<uint32_t>(_mm_extract_epi32(s.e, 3));
}

#else

bool SHA1_HardwareAvailable() {
    return false;
}

void SHA1_BlocksHardware(uint32_t hash[5], const uint8_t* blocks, size_t count) {
    SHA1_BlocksPortable(hash, blocks, count);
}

#endif
