#include "listui/quickfindindex.h"

#include "list/wallpaperlist.h"

#include <QString>

#include <algorithm>

namespace {

void AppendAscii(std::string& out, std::string_view bytes)
{
    const size_t at = out.size();
    out.append(bytes);
    for (size_t i = at; i < out.size(); ++i) {
        const char c = out[i];
        if (c >= 'A' && c <= 'Z')
            out[i] = static_cast<char>(c - 'A' + 'a');
    }
}

bool IsAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        int more = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= more)
            return false;
        for (int k = 1; k <= more; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        p += more + 1;
    }
    return true;
}

void AppendFolded(std::string& out, std::string_view bytes)
{
    if (IsAscii(bytes) || !IsUtf8(bytes)) {
        AppendAscii(out, bytes);
        return;
    }
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QByteArray folded = text.toCaseFolded().toUtf8();
    out.append(folded.constData(), static_cast<size_t>(folded.size()));
}

} // namespace

std::string FoldForFind(std::string_view bytes)
{
    std::string out;
    AppendFolded(out, bytes);
    return out;
}

void CQuickFindIndex::Build(const CWallpaperList& list)
{
    const int n = list.GetCount();
    m_Text.clear();
    m_Ends.clear();
    m_Ends.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        AppendFolded(m_Text, list.GetAt(i).m_Path);
        m_Ends.push_back(static_cast<uint32_t>(m_Text.size()));
        m_Text.push_back('\0');
    }
}

bool CQuickFindIndex::Matches(int row, std::string_view folded) const
{
    const size_t begin = row == 0 ? 0 : m_Ends[static_cast<size_t>(row) - 1] + 1;
    const size_t end = m_Ends[static_cast<size_t>(row)];
    return std::string_view(m_Text).substr(begin, end - begin).find(folded) !=
           std::string_view::npos;
}

int CQuickFindIndex::Count(std::string_view folded, int* first) const
{
    int count = 0;
    int found = -1;
    if (folded.empty()) {
        count = Size();
        found = count > 0 ? 0 : -1;
    } else if (folded.find('\0') == std::string_view::npos) {
        const std::string_view text(m_Text);
        size_t at = 0;
        while ((at = text.find(folded, at)) != std::string_view::npos) {
            // The row whose NUL comes first after the hit; a hit never spans a
            // NUL, so it lies wholly in that row.
            const auto it =
                std::lower_bound(m_Ends.begin(), m_Ends.end(), static_cast<uint32_t>(at));
            const int row = static_cast<int>(it - m_Ends.begin());
            if (found < 0)
                found = row;
            ++count;
            at = *it + 1;
        }
    }
    if (first)
        *first = found;
    return count;
}

int CQuickFindIndex::Next(std::string_view folded, int selected) const
{
    const int n = Size();
    if (n == 0)
        return -1;
    const int start = (selected < 0 || selected >= n - 1) ? 0 : selected + 1;
    // start .. n-1, then 0 .. start-1: each row once. From the last row or
    // with no selection start is 0 and the walk is simply 0 .. n-1, which
    // also leaves the selected row for last.
    for (int k = 0; k < n; ++k) {
        const int row = (start + k) % n;
        if (Matches(row, folded))
            return row;
    }
    return -1;
}

int CQuickFindIndex::Previous(std::string_view folded, int selected) const
{
    const int n = Size();
    if (n == 0)
        return -1;
    int start = selected;
    if (selected < 0)
        start = 0;
    else if (selected == 0)
        start = n;
    // start-1 .. 0, then n-1 .. start: each row once, the selected one last.
    for (int k = 1; k <= n; ++k) {
        const int row = ((start - k) % n + n) % n;
        if (Matches(row, folded))
            return row;
    }
    return -1;
}
