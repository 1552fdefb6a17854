// Sorting a list by file name or path. A list may hold a million entries,
// and the sort runs on the window's thread, so it is built to touch each
// entry's path as few times as it can: the keys are folded eight bytes at a
// time into integers kept in one array, and the entries are moved, once,
// only when their order is known.

#include "list/listedit.h"

#include "platform/split.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

uint64_t Fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

std::string_view KeyOf(const CWallpaperEntry& e, SortKey key)
{
    std::string_view k = e.m_Path;
    if (key == SortKey::FileName) {
        const size_t slash = k.rfind('/');
        if (slash != std::string_view::npos)
            k.remove_prefix(slash + 1);
    }
    return k;
}

// Eight bytes of a key from depth on, folded, packed big end first and
// padded with zeros; left says how many bytes the key has from depth on.
uint64_t Chunk(std::string_view k, size_t depth, size_t& left)
{
    left = k.size() > depth ? k.size() - depth : 0;
    const auto* p = reinterpret_cast<const unsigned char*>(k.data() + std::min(depth, k.size()));
    uint64_t chunk = 0;
    for (size_t i = 0; i < 8; ++i)
        chunk = chunk << 8 | (i < left ? Fold(p[i]) : 0);
    return chunk;
}

// One entry's place in the sort. `head` packs the eight key bytes at the
// depth being sorted; `tail` holds in its high half the bytes left from
// that depth (9 for more than eight, so a key that ends there comes before
// the longer keys that go on with the same bytes) and in its low half the
// entry's index, which keeps entries with equal keys in their order. A
// descending sort stores both inverted, so every compare is of two integer
// pairs in the array itself rather than of bytes elsewhere in memory.
struct Slot {
    uint64_t head;
    uint64_t tail;

    uint32_t Index() const { return uint32_t(tail); }
    uint64_t Rest() const { return tail >> 32; }
    bool operator<(const Slot& o) const { return head != o.head ? head < o.head : tail < o.tail; }
};

// Below this many entries a thread of its own costs more than it saves.
constexpr size_t kEntriesPerThread = size_t(1) << 16;

class KeySorter {
public:
    KeySorter(const std::vector<CWallpaperEntry>& entries, SortKey key, bool descending)
        : m_Entries(entries), m_Key(key), m_Descending(descending), m_GoesOn(descending ? 0 : 9),
          m_Threads(platform::ThreadsFor(entries.size(), kEntriesPerThread))
    {}

    // The entries' indexes in the order of their keys with A-Z folded to
    // a-z, compared as unsigned bytes (the order of CompareNoCase), entries
    // with equal keys in their order.
    std::vector<Slot> Sort()
    {
        const size_t n = m_Entries.size();
        std::vector<Slot> slots(n);
        if (n == 0)
            return slots;
        m_Shared = SharedStart();
        m_Second.resize(n);
        m_Length.resize(n);
        // The first pass reads the keys in list order, where reading is
        // cheap, and keeps their lengths and second eight bytes; only keys
        // alike in their first sixteen bytes are read again.
        platform::Split(int64_t(n), m_Threads, [&](int, int64_t first, int64_t last) {
            for (size_t i = size_t(first); i < size_t(last); ++i) {
                const std::string_view k = KeyOf(m_Entries[i], m_Key);
                size_t left, ignored;
                const uint64_t head = Chunk(k, m_Shared, left);
                Put(slots[i], head, left, uint32_t(i));
                m_Second[i] = Chunk(k, m_Shared + 8, ignored);
                m_Length[i] = k.size();
            }
        });
        SortInParts(slots);
        // The runs that the first eight bytes leave alike are apart from
        // each other: the threads share them out.
        std::vector<Run> runs = AlikeRuns(slots.data(), slots.data(), slots.data() + n, m_Shared);
        const int threads = int(std::min<size_t>(size_t(m_Threads), runs.size()));
        platform::Split(int64_t(runs.size()), std::max(threads, 1),
                        [&](int, int64_t first, int64_t last) {
                            std::vector<Run> todo(runs.begin() + first, runs.begin() + last);
                            Refine(slots, todo);
                        });
        return slots;
    }

private:
    struct Run {
        size_t first, last, depth;
    };

    // Paths of one folder share a long start that decides no compare.
    size_t SharedStart() const
    {
        const std::string_view firstKey = KeyOf(m_Entries.front(), m_Key);
        std::vector<size_t> shared(size_t(m_Threads), firstKey.size());
        platform::Split(
            int64_t(m_Entries.size()), m_Threads, [&](int part, int64_t first, int64_t last) {
                size_t& common = shared[size_t(part)];
                for (size_t i = size_t(first); i < size_t(last); ++i) {
                    const std::string_view k = KeyOf(m_Entries[i], m_Key);
                    size_t same = 0;
                    const size_t most = std::min(common, k.size());
                    while (same < most && Fold(uint8_t(firstKey[same])) == Fold(uint8_t(k[same])))
                        ++same;
                    common = same;
                }
            });
        return *std::min_element(shared.begin(), shared.end());
    }

    void Put(Slot& s, uint64_t head, size_t left, uint32_t index) const
    {
        const uint64_t rest = std::min<size_t>(left, 9);
        s.head = m_Descending ? ~head : head;
        s.tail = (m_Descending ? 9 - rest : rest) << 32 | index;
    }

    // Sorted in one part a thread, then merged pairwise.
    void SortInParts(std::vector<Slot>& slots) const
    {
        const size_t n = slots.size();
        const int parts = m_Threads;
        auto bound = [&](int part) { return n * size_t(part) / size_t(parts); };
        platform::Split(parts, parts, [&](int, int64_t part, int64_t) {
            std::sort(slots.begin() + ptrdiff_t(bound(int(part))),
                      slots.begin() + ptrdiff_t(bound(int(part) + 1)));
        });
        if (parts == 1)
            return;
        std::vector<Slot> other(n);
        for (int width = 1; width < parts; width *= 2) {
            const int pairs = (parts + 2 * width - 1) / (2 * width);
            platform::Split(pairs, pairs, [&](int, int64_t pair, int64_t) {
                const size_t a = bound(std::min(parts, int(pair) * 2 * width));
                const size_t b = bound(std::min(parts, int(pair) * 2 * width + width));
                const size_t c = bound(std::min(parts, int(pair + 1) * 2 * width));
                std::merge(slots.begin() + ptrdiff_t(a), slots.begin() + ptrdiff_t(b),
                           slots.begin() + ptrdiff_t(b), slots.begin() + ptrdiff_t(c),
                           other.begin() + ptrdiff_t(a));
            });
            slots.swap(other);
        }
    }

    // The runs of [first, last) (within the slots at base), sorted at
    // depth, whose keys are alike there and go on past it.
    std::vector<Run> AlikeRuns(const Slot* base, const Slot* first, const Slot* last,
                               size_t depth) const
    {
        std::vector<Run> runs;
        for (const Slot* i = first; i != last;) {
            const Slot* j = i + 1;
            while (j != last && j->head == i->head && j->Rest() == i->Rest())
                ++j;
            if (i->Rest() == m_GoesOn && j - i > 1)
                runs.push_back({size_t(i - base), size_t(j - base), depth + 8});
            i = j;
        }
        return runs;
    }

    // Orders each run by the next eight bytes, and so on while keys stay alike.
    void Refine(std::vector<Slot>& slots, std::vector<Run>& runs) const
    {
        while (!runs.empty()) {
            const Run run = runs.back();
            runs.pop_back();
            Slot* first = slots.data() + run.first;
            Slot* last = slots.data() + run.last;
            for (Slot* s = first; s != last; ++s) {
                const uint32_t i = s->Index();
                if (run.depth == m_Shared + 8) {
                    Put(*s, m_Second[i], m_Length[i] - std::min(m_Length[i], run.depth), i);
                } else {
                    size_t left;
                    const uint64_t head = Chunk(KeyOf(m_Entries[i], m_Key), run.depth, left);
                    Put(*s, head, left, i);
                }
            }
            std::sort(first, last);
            for (const Run& r : AlikeRuns(slots.data(), first, last, run.depth))
                runs.push_back(r);
        }
    }

    const std::vector<CWallpaperEntry>& m_Entries;
    const SortKey m_Key;
    const bool m_Descending;
    const uint64_t m_GoesOn;
    const int m_Threads;
    size_t m_Shared = 0;
    std::vector<uint64_t> m_Second;
    std::vector<size_t> m_Length;
};

} // namespace

void SortEntries(CWallpaperList& list, SortKey key, bool descending)
{
    std::vector<CWallpaperEntry> entries = list.TakeEntries();
    // The sorted list's room is made (its pages faulted in, which on a long
    // list costs as much as sorting the keys) while the keys are sorted.
    std::vector<CWallpaperEntry> sorted;
    auto makeRoom = [&sorted, n = entries.size()] { sorted.resize(n); };
    std::thread room;
    if (entries.size() >= kEntriesPerThread && platform::AllowedCpus() > 1) {
        try {
            room = std::thread(makeRoom);
        } catch (const std::system_error&) {
        }
    }
    const std::vector<Slot> order = KeySorter(entries, key, descending).Sort();
    if (room.joinable())
        room.join();
    else
        makeRoom();
    // Read in sorted order, written in turn: the reads are independent of
    // each other, so the processor overlaps them, as it cannot when each
    // move waits for the one before (moving cycles in place).
    platform::Split(int64_t(entries.size()),
                    platform::ThreadsFor(entries.size(), kEntriesPerThread),
                    [&](int, int64_t first, int64_t last) {
                        for (size_t p = size_t(first); p < size_t(last); ++p)
                            sorted[p] = std::move(entries[order[p].Index()]);
                    });
    list.Append(std::move(sorted));
    list.m_Modified = 1;
}
