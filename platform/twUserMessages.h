#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

// For tests: records every message and answers the questions from a script, in order; once the
// script is used up, questions get their default answer. Dismissed in the script stands for Escape:
// each question answers it as the toolkit's box does (see UserMessages). A scripted answer that is
// not one of the question's choices is a mistake in the test and throws std::logic_error.
class ScriptedUserMessages : public UserMessages {
public:
    struct Message {
        std::string title;
        std::string text;
        MessageIcon icon = MessageIcon::Information;
        std::vector<Answer> choices; // empty for a plain message
        Answer answer = Answer::Ok;
    };

    explicit ScriptedUserMessages(std::vector<Answer> script = {});

    void Show(const std::string& title, const std::string& text, MessageIcon icon) override;
    Answer AskOkCancel(const std::string& title, const std::string& text, MessageIcon icon,
                       Answer defaultAnswer) override;
    Answer AskYesNo(const std::string& title, const std::string& text, MessageIcon icon, Answer defaultAnswer,
                    Dismissal dismissal) override;
    Answer AskAbortRetryIgnore(const std::string& title, const std::string& text, MessageIcon icon,
                               Answer defaultAnswer) override;

    std::vector<Message> Messages() const;

private:
    Answer Ask(const std::string& title, const std::string& text, MessageIcon icon,
               std::vector<Answer> choices, Answer defaultAnswer, Answer dismissed);

    mutable std::mutex mutex_;
    std::vector<Answer> script_;
    std::size_t next_ = 0;
    std::vector<Message> messages_;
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
