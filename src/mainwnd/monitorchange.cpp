#include "mainwnd/monitorchange.h"

#include "engine/applier.h"
#include "list/listedit.h"
#include "list/pathkey.h"
#include "mainwnd/monitorrotation.h"
#include "platform/desktop.h"
#include "platform/registry.h"

#include <climits>

namespace {

std::vector<std::string> StoredPaths()
{
    CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, false);
    std::string text;
    if (!key.IsOpen() || !key.ReadString(kMonitorWallpapers, text, 64 * PATH_MAX))
        return {};
    return ParseShownPaths(text);
}

// Each stored path's entry, in monitor order; paths no longer in the list
// are left out.
std::vector<int> IndicesOf(const CWallpaperList& list, const std::vector<std::string>& paths)
{
    std::vector<int> out;
    for (const std::string& p : paths) {
        if (p.empty())
            continue;
        const std::vector<int> found = FindEntriesByPath(list, p);
        if (!found.empty())
            out.push_back(found.front());
    }
    return out;
}

} // namespace

std::optional<ApplyResult> ChangeEachMonitor(CWallpaperList& list, const AppSettings& settings,
                                             int step, uint32_t& randomState)
{
    if (!settings.PerMonitor || list.GetCount() == 0)
        return std::nullopt;
    const std::vector<platform::MonitorRect> monitors = platform::ActiveDesktop().OwnMonitors();
    if (monitors.size() < 2)
        return std::nullopt;
    std::vector<MonitorBox> boxes;
    for (const platform::MonitorRect& m : monitors)
        boxes.push_back({m.x, m.y, m.width, m.height});
    std::vector<platform::MonitorRect> areas;
    for (int i : MonitorOrder(boxes))
        areas.push_back(monitors[static_cast<size_t>(i)]);

    // The stored entries count only while the first is still the wallpaper;
    // a single change since then is where the rotation goes on from.
    std::vector<int> shown = IndicesOf(list, StoredPaths());
    if (shown.empty() ||
        !SamePath(list.GetAt(shown.front()).m_Path, NormalisePath(GetCurrentWallpaper())))
        shown = {list.m_Current};
    const MonitorChoice choice = ChooseMonitorEntries(
        list, shown, static_cast<int>(areas.size()), settings.InSequence != 0, step, randomState,
        [](const CWallpaperEntry& e) { return e.IsUsable(); });
    if (!settings.InSequence)
        MarkChoiceShown(list, choice);

    std::vector<const CWallpaperEntry*> entries;
    std::vector<std::string> paths;
    for (int i : choice.entries) {
        entries.push_back(&list.GetAt(i));
        paths.push_back(list.GetAt(i).m_Path);
    }
    ApplyResult result = ApplyEntriesToMonitors(entries, areas, settings.TileSmall, settings.Scale);
    list.m_Current = choice.entries.front();
    CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, true);
    if (key.IsOpen()) {
        key.WriteString(kMonitorWallpapers, FormatShownPaths(paths));
        key.Flush();
    }
    return result;
}

std::vector<int> EntriesOnMonitors(const CWallpaperList& list, const AppSettings& settings)
{
    if (!settings.PerMonitor)
        return {};
    std::vector<int> shown = IndicesOf(list, StoredPaths());
    if (shown.empty() ||
        !SamePath(list.GetAt(shown.front()).m_Path, NormalisePath(GetCurrentWallpaper())))
        return {};
    return shown;
}
