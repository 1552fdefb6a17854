#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace testenv {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_Path; }
    std::string file(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

// Points HOME and the XDG folders of this process at a private TempDir so a
// test never touches the user's real settings, lists or wallpaper.
class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    const std::string& path() const { return m_Dir.path(); }

private:
    TempDir m_Dir;
    std::string m_Saved[5];
    bool m_Had[5] = {};
};

std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& bytes);

// The bytes of an uncompressed 24-bit BMP of width x height (rows stored
// bottom-up, as the format has them); rgbAt(x, y) gives 0x00RRGGBB with y
// counted from the top.
std::string Bmp24(int width, int height, const std::function<uint32_t(int x, int y)>& rgbAt);
std::string DataPath(const std::string& name);

} // namespace testenv
