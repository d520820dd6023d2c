// The program run without a window, as a user starts it: in a temporary folder of its own
// with a private profile whose "Install" folder holds the plug-ins.
#pragma once

#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>

#include <gtest/gtest.h>

namespace kvtest {

class BatchRunFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path().toStdString();
        fs::create_directories(root + "/cfg/Brannock Software");
        fs::create_directories(root + "/install");
        fs::create_directory_symlink(KV_PLUGINS, root + "/install/plugins");
        std::ofstream(root + "/cfg/Brannock Software/KVPro230.ini")
            << "[Settings]\nInstall=" << root << "/install/\n";
    }
    // Runs the program in `root`; its exit code, stderr in `errors`. A run that has not
    // ended after `seconds` (0: no limit) is killed and gives -1.
    // Its stdout in `output` when given.
    int Run(const std::string& arguments, std::string* errors = nullptr, int seconds = 0, std::string* output = nullptr)
    {
        const std::string err = root + "/stderr.txt", out = root + "/stdout.txt";
        const std::string limit = seconds > 0 ? "timeout -s KILL " + std::to_string(seconds) + " " : "";
        const std::string command = "cd '" + root + "' && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME='" +
                                    root + "/cfg' QT_QPA_PLATFORM= " + limit + "'" KV_PROGRAM "' " + arguments +
                                    " 2>'" + err + "' >'" + out + "'";
        const int status = std::system(command.c_str());
        for (auto [text, name] : {std::pair{errors, err}, std::pair{output, out}}) {
            if (!text)
                continue;
            std::ifstream in(name);
            std::stringstream s;
            s << in.rdbuf();
            *text = s.str();
        }
        if (!WIFEXITED(status) || (seconds > 0 && WEXITSTATUS(status) == 128 + SIGKILL))
            return -1;
        return WEXITSTATUS(status);
    }
    std::string Bytes(const std::string& name)
    {
        std::ifstream in(root + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    QTemporaryDir m_dir;
    std::string root;
};

} // namespace kvtest
