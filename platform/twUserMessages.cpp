/*
 * Formats messages and questions as text on standard error and keeps the process-wide UserMessages
 * instance behind a mutex. Questions print their choices together with the default answer and
 * return that answer unchanged, so nothing waits for input.
 */
#include "platform/twUserMessages.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {

namespace {

const char* IconName(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return "Information";
    case MessageIcon::Warning:
        return "Warning";
    case MessageIcon::Error:
        return "Error";
    case MessageIcon::Question:
        return "Question";
    case MessageIcon::None:
        return "Message";
    }
    // Reached only for a value outside the enumeration.
    return "Message";
}

void Write(const std::string& title, const std::string& text, MessageIcon icon, const std::string& question) {
    // Example: Warning, title "Save", text "Disk full" and no question write "Warning [Save]\nDisk
    // full\n"; one fwrite and a flush put it out at once.
    std::string line = std::string(IconName(icon)) + " [" + title + "]\n" + text + "\n" + question;
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

Answer WriteQuestion(const std::string& title, const std::string& text, MessageIcon icon,
                     const std::string& choices, Answer defaultAnswer) {
    // AskYesNo with No as default prints "(Yes/No: answered No)" and returns No; the dismissal is
    // not consulted.
    Write(title, text, icon, "(" + choices + ": answered " + AnswerName(defaultAnswer) + ")\n");
    return defaultAnswer;
}

std::mutex& CurrentMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<UserMessages>& Current() {
    // Created on first use; read and replaced only with CurrentMutex held.
    static std::shared_ptr<UserMessages> current = std::make_shared<StandardErrorMessages>();
    return current;
}

} // namespace

const char* AnswerName(Answer answer) {
    switch (answer) {
    case Answer::Ok:
        return "OK";
    case Answer::Cancel:
        return "Cancel";
    case Answer::Yes:
        return "Yes";
    case Answer::No:
        return "No";
    case Answer::Abort:
        return "Abort";
    case Answer::Retry:
        return "Retry";
    case Answer::Ignore:
        return "Ignore";
    case Answer::Dismissed:
        return "Dismissed";
    }
    return "?";
}

void StandardErrorMessages::Show(const std::string& title, const std::string& text, MessageIcon icon) {
    Write(title, text, icon, "");
}

Answer StandardErrorMessages::AskOkCancel(const std::string& title, const std::string& text, MessageIcon icon,
                                          Answer defaultAnswer) {
    return WriteQuestion(title, text, icon, "OK/Cancel", defaultAnswer);
}

Answer StandardErrorMessages::AskYesNo(const std::string& title, const std::string& text, MessageIcon icon,
                                       Answer defaultAnswer, Dismissal) {
    return WriteQuestion(title, text, icon, "Yes/No", defaultAnswer);
}

Answer StandardErrorMessages::AskAbortRetryIgnore(const std::string& title, const std::string& text,
                                                  MessageIcon icon, Answer defaultAnswer) {
    return WriteQuestion(title, text, icon, "Abort/Retry/Ignore", defaultAnswer);
}

std::shared_ptr<UserMessages> GetUserMessages() {
    std::lock_guard<std::mutex> lock(CurrentMutex());
    // Returns a copy of the pointer, so the caller's instance stays alive even if another thread
    // replaces it.
    return Current();
}

std::shared_ptr<UserMessages> SetUserMessages(std::shared_ptr<UserMessages> messages) {
    if (!messages)
        messages = std::make_shared<StandardErrorMessages>();
    std::lock_guard<std::mutex> lock(CurrentMutex());
    return std::exchange(Current(), std::move(messages));
}

} // namespace platform
