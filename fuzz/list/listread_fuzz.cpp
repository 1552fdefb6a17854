// The list reader on arbitrary bytes, with the existence test off so no
// question is asked. Whatever it keeps must come back unchanged from the
// text the writer makes of it.
#include "list/listfile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ListReadHooks hooks;
    // The first line doubles as the desktop's wallpaper, so matching runs on
    // arbitrary bytes too.
    hooks.desktopWallpaper = [text] { return std::string(text.substr(0, text.find('\n'))); };

    CWallpaperList list;
    list.m_Current = -7;
    ReadListText(list, text, true, hooks);
    if (list.m_Current != -7 && (list.m_Current < 0 || list.m_Current >= list.GetCount()))
        __builtin_trap();

    const std::string once = FormatListFile(list);
    CWallpaperList again;
    ReadListText(again, once, true);
    if (again.GetCount() != list.GetCount() || FormatListFile(again) != once)
        __builtin_trap();
    return 0;
}
