/*
 * Answers each Choose from a script under a mutex, recording the request first; once the script
 * runs out, every further request gets nullopt.
 */
#include "platform/testing/twScriptedFileChooser.h"

#include <utility>

namespace platform {

ScriptedFileChooser::ScriptedFileChooser(std::vector<std::optional<std::string>> script)
    : script_(std::move(script)) {}

std::optional<std::string> ScriptedFileChooser::Choose(const FileRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
    if (next_ < script_.size())
        return script_[next_++];
    return std::nullopt;
}

std::vector<FileRequest> ScriptedFileChooser::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

} // namespace platform
