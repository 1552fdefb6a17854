#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CWallpaperList;

// Lower-case form of a path or a search text for the quick find. A UTF-8
// path is case-folded as Unicode text (so "É" and "é" meet); a path that is
// not UTF-8 keeps its bytes with only the ASCII letters folded, which is all
// that can be said about an unknown encoding.
std::string FoldForFind(std::string_view bytes);

// The folded paths of a list, made once when the quick find opens: the
// list does not change while it is open, and folding on every keystroke
// would cost more than the search itself.
class CQuickFindIndex {
public:
    void Build(const CWallpaperList& list);
    int Size() const { return static_cast<int>(m_Ends.size()); }

    // Whether the entry's path contains the folded text.
    bool Matches(int row, std::string_view folded) const;
    // The number of entries that contain the folded text; first gets the
    // first of them in list order (-1 for none). An empty text matches all.
    int Count(std::string_view folded, int* first) const;
    // The next (or previous) matching row after (before) the first selected
    // one, wrapping around, the selected row itself tested last; -1 when
    // none matches. selected is -1 when no row is selected.
    int Next(std::string_view folded, int selected) const;
    int Previous(std::string_view folded, int selected) const;

private:
    // All folded paths in one buffer, each followed by a NUL (which no
    // path contains), so that a count is one search through memory
    // rather than one per entry; m_Ends[i] is the offset of path i's NUL.
    std::string m_Text;
    std::vector<uint32_t> m_Ends;
};
