#include "testenv.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testenv {

namespace {
const char* const kVars[5] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR",
                              "XDG_CACHE_HOME"};
}

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "tavrel32-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_Path = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
}

PrivateHome::PrivateHome()
{
    const char* sub[5] = {"", "/config", "/data", "/runtime", "/cache"};
    for (int i = 0; i < 5; ++i) {
        if (const char* v = std::getenv(kVars[i])) {
            m_Had[i] = true;
            m_Saved[i] = v;
        }
        std::string p = m_Dir.path() + sub[i];
        std::filesystem::create_directories(p);
        std::filesystem::permissions(p, std::filesystem::perms::owner_all);
        setenv(kVars[i], p.c_str(), 1);
    }
}

PrivateHome::~PrivateHome()
{
    for (int i = 0; i < 5; ++i) {
        if (m_Had[i])
            setenv(kVars[i], m_Saved[i].c_str(), 1);
        else
            unsetenv(kVars[i]);
    }
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string Bmp24(int width, int height, const std::function<uint32_t(int x, int y)>& rgbAt)
{
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    std::string bmp(54 + stride * size_t(height), '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = char(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, uint32_t(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, uint32_t(stride * size_t(height)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = rgbAt(x, y);
            char* p = bmp.data() + 54 + size_t(height - 1 - y) * stride + size_t(x) * 3;
            p[0] = char(c & 0xff);
            p[1] = char((c >> 8) & 0xff);
            p[2] = char((c >> 16) & 0xff);
        }
    return bmp;
}

std::string DataPath(const std::string& name)
{
    return std::string(TAVREL32_TEST_DATA) + "/" + name;
}

} // namespace testenv
