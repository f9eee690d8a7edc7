#pragma once

// Paths that name no regular file, for the tests of every reader of named files: a FIFO without a
// writer, a socket, a directory and two devices, all but the devices in a scratch directory that a
// test may put its own files in. A reader that opens the FIFO in spite of the check blocks in that
// open for ever; a writer that opens and closes the FIFO every few seconds ends such an open, so
// the test fails instead of hanging.

#include "misc/twString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace twtest {

class twSpecialFiles {
public:
    struct Entry {
        std::string label; // also the file's name inside the directory, where it has one there
        misc::twstring path;
        const char* kind; // as misc::DescribeFileKind words it
    };

    twSpecialFiles() {
        static std::atomic<int> serial{0};
        directory_ = std::filesystem::temp_directory_path() /
                     ("vornal-special-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_ / "folder");
        const std::string fifo = (directory_ / "fifo").string();
        if (::mkfifo(fifo.c_str(), 0600) != 0)
            ADD_FAILURE() << "mkfifo failed";
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = (directory_ / "socket").string();
        if (socket_ < 0 || socketPath.size() >= sizeof address.sun_path)
            ADD_FAILURE() << "no socket";
        else {
            socketPath.copy(address.sun_path, socketPath.size());
            if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                ADD_FAILURE() << "bind failed";
        }
        entries_ = {
            {"fifo", misc::FromUtf8(fifo), "a named pipe (FIFO)"},
            {"socket", misc::FromUtf8(socketPath), "a socket"},
            {"folder", misc::FromUtf8((directory_ / "folder").string()), "a directory"},
            {"/dev/zero", L"/dev/zero", "a character device"},
            {"/dev/null", L"/dev/null", "a character device"},
        };
        releaser_ = std::thread([this, fifo] { ReleaseBlockedOpens(fifo); });
    }

    ~twSpecialFiles() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        releaser_.join();
        if (socket_ >= 0)
            ::close(socket_);
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    twSpecialFiles(const twSpecialFiles&) = delete;
    twSpecialFiles& operator=(const twSpecialFiles&) = delete;

    const std::vector<Entry>& Entries() const { return entries_; }
    const std::filesystem::path& Directory() const { return directory_; }

    misc::twstring Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(directory_ / name, std::ios::binary) << bytes;
        return misc::FromUtf8((directory_ / name).string());
    }

private:
    void ReleaseBlockedOpens(const std::string& fifo) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::seconds(3), [this] { return stop_; })) {
            // Succeeds only while a reader waits in its open; closing again gives that reader an end of file.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                ADD_FAILURE() << "a reader opened the FIFO and waited for a writer";
            }
        }
    }

    std::filesystem::path directory_;
    int socket_ = -1;
    std::vector<Entry> entries_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread releaser_;
};

} // namespace twtest
