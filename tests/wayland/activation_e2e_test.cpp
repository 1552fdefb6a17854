// The real program on headless sway: a second start that carries the
// activation token a launcher got for it brings the running window to the
// front, and one without a token leaves the single window where it is
// (sway may flag it). sway refuses to run as root, so as root everything
// here runs as nobody.

#include "testenv.h"
#include "xserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

const std::string kProgram = std::string(TAVREL32_BINARY_DIR) + "/tavrel32";
// In a sanitizer build: Qt's Wayland platform plugin leaves libwayland's
// allocations behind at exit, which would fail the program's exit status.
// The program's own code is leak-checked by the X11 and offscreen tests.
const std::string kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

bool OnPath(const std::string& name)
{
    return testenv::RunCommand({"sh", "-c", "command -v " + name + " >/dev/null"}) == 0;
}

long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stol(field);
    return ticks;
}

// What sway says about one window.
struct View {
    bool found = false, focused = false, visible = false, urgent = false;
    int count = 0; // windows of the program
};

// A headless sway with its own runtime folder and home, and a way to run
// commands in its session as its user.
class Sway {
public:
    Sway()
    {
        if (!OnPath("sway") || !OnPath("swaymsg")) {
            m_Why = "sway is not installed";
            return;
        }
        if (geteuid() == 0) {
            const passwd* pw = getpwnam("nobody");
            if (!pw || !OnPath("setpriv")) {
                m_Why = "running as root with no user (nobody, setpriv) to run sway as";
                return;
            }
            m_Uid = pw->pw_uid;
            m_Gid = pw->pw_gid;
            m_As = {"setpriv", "--reuid=nobody", "--regid=" + std::to_string(m_Gid),
                    "--clear-groups"};
        }
        chmod(m_Dir.path().c_str(), 0755);
        for (const char* sub : {"/run", "/home"}) {
            const std::string p = m_Dir.path() + sub;
            mkdir(p.c_str(), 0700);
            if (m_Uid != uid_t(-1) && chown(p.c_str(), m_Uid, m_Gid) != 0) {
                m_Why = "cannot hand " + p + " to nobody";
                return;
            }
        }
        // sway marks a window urgent by default when it asks for the
        // focus; a desktop that grants the request shows what the token is
        // worth.
        testenv::WriteFile(m_Dir.file("config"), "focus_on_window_activation focus\n");
        chmod(m_Dir.file("config").c_str(), 0644);

        m_Pid = fork();
        if (m_Pid == 0) {
            const std::string log = m_Dir.file("sway.log");
            freopen(log.c_str(), "w", stderr);
            freopen("/dev/null", "w", stdout);
            std::vector<std::string> argv =
                Command({"WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                         "WLR_LIBINPUT_NO_DEVICES=1", "sway", "-c", m_Dir.file("config")});
            std::vector<char*> args;
            for (std::string& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        const bool up = testenv::WaitUntil(
            [&] {
                for (const auto& e : std::filesystem::directory_iterator(m_Dir.path() + "/run")) {
                    const std::string name = e.path().filename().string();
                    if (name.rfind("sway-ipc.", 0) == 0)
                        m_SwaySock = e.path().string();
                    else if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
                        m_Display = name;
                }
                return !m_SwaySock.empty() && !m_Display.empty();
            },
            10000);
        if (!up || waitpid(m_Pid, nullptr, WNOHANG) == m_Pid) {
            std::string log = testenv::ReadFile(m_Dir.file("sway.log"));
            if (log.size() > 600)
                log = log.substr(log.size() - 600);
            m_Why = "headless sway did not start: " + log;
        }
    }

    ~Sway()
    {
        if (m_Pid > 0) {
            kill(m_Pid, SIGTERM);
            if (!testenv::WaitUntil([&] { return waitpid(m_Pid, nullptr, WNOHANG) == m_Pid; },
                                    3000)) {
                kill(m_Pid, SIGKILL);
                waitpid(m_Pid, nullptr, 0);
            }
        }
    }

    // Empty when sway runs; otherwise why it does not.
    const std::string& Why() const { return m_Why; }

    // `argv` in the session, as sway's user, with nothing of this process's
    // environment but what is given.
    std::vector<std::string> Command(const std::vector<std::string>& argv) const
    {
        std::vector<std::string> out = m_As;
        out.insert(out.end(),
                   {"env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin",
                    "HOME=" + m_Dir.path() + "/home", "XDG_RUNTIME_DIR=" + m_Dir.path() + "/run"});
        if (!m_Display.empty())
            out.insert(out.end(), {"WAYLAND_DISPLAY=" + m_Display, "SWAYSOCK=" + m_SwaySock,
                                   "XDG_CURRENT_DESKTOP=sway", "XDG_SESSION_TYPE=wayland"});
        out.insert(out.end(), argv.begin(), argv.end());
        return out;
    }

    std::string Output(const std::vector<std::string>& argv) const
    {
        std::string out;
        testenv::RunCommand(Command(argv), &out, 10000);
        return out;
    }

    bool Msg(const std::string& command) const
    {
        return Output({"swaymsg", command}).find("\"success\": true") != std::string::npos;
    }

    View ViewOf(pid_t pid) const
    {
        View v;
        const QJsonDocument tree = QJsonDocument::fromJson(
            QByteArray::fromStdString(Output({"swaymsg", "-r", "-t", "get_tree"})));
        std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
            if (node.value("app_id").toString() == "tavrel32") {
                ++v.count;
                if (node.value("pid").toInt() == pid) {
                    v.found = true;
                    v.focused = node.value("focused").toBool();
                    v.visible = node.value("visible").toBool();
                    v.urgent = node.value("urgent").toBool();
                }
            }
            for (const char* key : {"nodes", "floating_nodes"})
                for (const QJsonValue& child : node.value(key).toArray())
                    walk(child.toObject());
        };
        walk(tree.object());
        return v;
    }

    pid_t Spawn(const std::vector<std::string>& argv) const
    {
        return testenv::StartProcess(Command(argv), true);
    }

private:
    testenv::TempDir m_Dir;
    std::vector<std::string> m_As;
    uid_t m_Uid = uid_t(-1);
    gid_t m_Gid = gid_t(-1);
    pid_t m_Pid = -1;
    std::string m_Display, m_SwaySock, m_Why;
};

class WaylandActivation : public ::testing::TestWithParam<bool> {};

TEST_P(WaylandActivation, SecondStartBringsTheWindowBack)
{
    const bool withToken = GetParam();
    Sway sway;
    if (!sway.Why().empty())
        GTEST_SKIP() << sway.Why();

    // Default settings: the program starts minimized, and with no tray on
    // this session that is a plain minimize, which sway does not do.
    const pid_t pid = sway.Spawn({"QT_QPA_PLATFORM=wayland", kNoLeakCheck, kProgram});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(testenv::WaitUntil([&] { return sway.ViewOf(pid).found; }, 15000))
        << "the program's window never appeared";
    // Asked once, the minimize is over: the program is idle afterwards.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long before = CpuTicks(pid);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long used = CpuTicks(pid) - before;
    EXPECT_LT(double(used) / double(sysconf(_SC_CLK_TCK)) / 3.0, 0.02) << used << " ticks in 3 s";

    // Out of sight as sway keeps windows: on a workspace nobody looks at.
    ASSERT_TRUE(sway.Msg("[app_id=tavrel32] move container to workspace 2"));
    ASSERT_TRUE(sway.Msg("workspace 1"));
    ASSERT_TRUE(testenv::WaitUntil([&] { return !sway.ViewOf(pid).visible; }, 2000));

    std::vector<std::string> second = {"QT_QPA_PLATFORM=wayland", kNoLeakCheck};
    if (withToken) {
        std::string token = sway.Output({std::string(ACTIVATION_TOKEN_CLIENT)});
        while (!token.empty() && token.back() == '\n')
            token.pop_back();
        ASSERT_FALSE(token.empty()) << "sway gave no activation token";
        second.push_back("XDG_ACTIVATION_TOKEN=" + token);
    }
    second.push_back(kProgram);
    EXPECT_EQ(testenv::RunCommand(sway.Command(second), nullptr, 10000), 0);

    View v;
    if (withToken) {
        EXPECT_TRUE(testenv::WaitUntil(
            [&] {
                v = sway.ViewOf(pid);
                return v.visible && v.focused;
            },
            2000))
            << "visible " << v.visible << " focused " << v.focused << " urgent " << v.urgent;
    } else {
        // Without a token the compositor has nothing to grant the focus on,
        // and sway leaves the window where it is: the second start only has
        // to hand over to the running instance, which keeps its one window.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        v = sway.ViewOf(pid);
        EXPECT_TRUE(v.found);
        RecordProperty("visible", v.visible);
        RecordProperty("urgent", v.urgent);
    }
    EXPECT_EQ(v.count, 1);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the running instance ended";

    kill(pid, SIGTERM);
    EXPECT_TRUE(testenv::WaitUntil([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 5000));
}

INSTANTIATE_TEST_SUITE_P(Token, WaylandActivation, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WithToken" : "WithoutToken");
                         });

} // namespace
