#pragma once

#include <memory>
#include <string>

namespace platform {

// None: a question without an icon.
enum class MessageIcon { Information, Warning, Error, Question, None };
// Dismissed: the user left the question without pressing one of its buttons (Escape, the window's
// close button), where the question tells that apart (Dismissal::Distinct).
enum class Answer { Ok, Cancel, Yes, No, Abort, Retry, Ignore, Dismissed };

// What a Yes/No question answers when the user leaves it without pressing a button: No, or
// Dismissed for a question whose No acts, so that leaving it can change nothing.
enum class Dismissal { AsNo, Distinct };

// Messages and questions to the user. Titles and texts are UTF-8. Each question names the answer
// that a plain confirmation gives (the default button). A question left without a button answers
// Cancel (OK/Cancel), Ignore (Abort/Retry/Ignore) or as its dismissal says (Yes/No).
class UserMessages {
public:
    virtual ~UserMessages() = default;
    virtual void Show(const std::string& title, const std::string& text, MessageIcon icon) = 0;
    virtual Answer AskOkCancel(const std::string& title, const std::string& text, MessageIcon icon,
                               Answer defaultAnswer) = 0;
    virtual Answer AskYesNo(const std::string& title, const std::string& text, MessageIcon icon,
                            Answer defaultAnswer, Dismissal dismissal) = 0;
    virtual Answer AskAbortRetryIgnore(const std::string& title, const std::string& text, MessageIcon icon,
                                       Answer defaultAnswer) = 0;
};

// Until a user interface installs its own: every message goes to standard error, every question is
// answered with its default answer.
class StandardErrorMessages : public UserMessages {
public:
    void Show(const std::string& title, const std::string& text, MessageIcon icon) override;
    Answer AskOkCancel(const std::string& title, const std::string& text, MessageIcon icon,
                       Answer defaultAnswer) override;
    Answer AskYesNo(const std::string& title, const std::string& text, MessageIcon icon, Answer defaultAnswer,
                    Dismissal dismissal) override;
    Answer AskAbortRetryIgnore(const std::string& title, const std::string& text, MessageIcon icon,
                               Answer defaultAnswer) override;
};

// The process's messages; StandardErrorMessages until another is installed.
std::shared_ptr<UserMessages> GetUserMessages();
// Installs messages (null restores the default) and returns the previous ones.
std::shared_ptr<UserMessages> SetUserMessages(std::shared_ptr<UserMessages> messages);

// Installs messages for the lifetime of a scope, then puts the previous ones back.
class ScopedUserMessages {
public:
    explicit ScopedUserMessages(std::shared_ptr<UserMessages> messages)
        : previous_(SetUserMessages(std::move(messages))) {}
    ~ScopedUserMessages() { SetUserMessages(std::move(previous_)); }
    ScopedUserMessages(const ScopedUserMessages&) = delete;
    ScopedUserMessages& operator=(const ScopedUserMessages&) = delete;

private:
    std::shared_ptr<UserMessages> previous_;
};

const char* AnswerName(Answer answer);

} // namespace platform
