#include "listui/quickfindindex.h"

#include "list/wallpaperlist.h"

#include <QString>
#include <QStringDecoder>

namespace {

std::string FoldAscii(std::string_view bytes)
{
    std::string out(bytes);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

std::string FoldForFind(std::string_view bytes)
{
    bool ascii = true;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return FoldAscii(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text =
        decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        return FoldAscii(bytes);
    return text.toCaseFolded().toUtf8().toStdString();
}

void CQuickFindIndex::Build(const CWallpaperList& list)
{
    const int n = list.GetCount();
    m_Folded.clear();
    m_Folded.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        m_Folded.push_back(FoldForFind(list.GetAt(i).m_Path));
}

bool CQuickFindIndex::Matches(int row, std::string_view folded) const
{
    return std::string_view(m_Folded[static_cast<size_t>(row)]).find(folded) !=
           std::string_view::npos;
}

int CQuickFindIndex::Count(std::string_view folded, int* first) const
{
    const int n = Size();
    int count = 0;
    int found = -1;
    for (int i = 0; i < n; ++i) {
        if (Matches(i, folded)) {
            if (found < 0)
                found = i;
            ++count;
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
