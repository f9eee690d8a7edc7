/*
 * Runs every question kind through one table, first against the standard-error implementation and
 * then against the scripted one. It then checks that process-wide messages can be installed and
 * restored. Each row holds a lambda that calls one question method, plus its default, another
 * valid answer, an answer outside its choices and what Escape maps to. Adding a question kind
 * therefore means adding one row.
 */
#include "platform/testing/twScriptedUserMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

using platform::Answer;
using platform::MessageIcon;

namespace {

using Question = std::function<Answer(platform::UserMessages&, Answer)>;

const struct {
    const char* name;
    const char* choices;
    // The second argument is passed on as the question's default answer.
    Question ask;
    Answer defaultAnswer;
    // A valid choice that differs from the default, so a scripted answer can be told apart from a
    // fallback.
    Answer other;
    // An answer that belongs to some other question, used to provoke std::logic_error.
    Answer notAChoice;
    Answer dismissed; // what Escape or the window's close button answer
} Questions[] = {
    {"OK/Cancel", "OK/Cancel",
     [](platform::UserMessages& m, Answer d) {
         return m.AskOkCancel("Title", "Text", MessageIcon::Error, d);
     },
     Answer::Ok, Answer::Cancel, Answer::Yes, Answer::Cancel},
    {"Yes/No", "Yes/No",
     [](platform::UserMessages& m, Answer d) {
         return m.AskYesNo("Title", "Text", MessageIcon::Question, d, platform::Dismissal::AsNo);
     },
     Answer::Yes, Answer::No, Answer::Ok, Answer::No},
    {"Yes/No, told apart when left", "Yes/No",
     [](platform::UserMessages& m, Answer d) {
         return m.AskYesNo("Title", "Text", MessageIcon::Question, d, platform::Dismissal::Distinct);
     },
     Answer::Yes, Answer::No, Answer::Cancel, Answer::Dismissed},
    {"Abort/Retry/Ignore", "Abort/Retry/Ignore",
     [](platform::UserMessages& m, Answer d) {
         return m.AskAbortRetryIgnore("Title", "Text", MessageIcon::Warning, d);
     },
     Answer::Retry, Answer::Ignore, Answer::Cancel, Answer::Ignore},
};

} // namespace

TEST(UserMessages, StandardErrorWritesAndGivesTheDefaultAnswer) {
    platform::StandardErrorMessages messages;
    for (const auto& q : Questions) {
        SCOPED_TRACE(q.name);
        ::testing::internal::CaptureStderr();
        // The standard-error implementation writes the question and returns the default without
        // waiting for input.
        const Answer answer = q.ask(messages, q.defaultAnswer);
        const std::string written = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, q.defaultAnswer);
        EXPECT_NE(written.find("Title"), std::string::npos);
        EXPECT_NE(written.find("Text"), std::string::npos);
        // The choices, as in "Yes/No", must appear in what is written.
        EXPECT_NE(written.find(q.choices), std::string::npos);
    }
    ::testing::internal::CaptureStderr();
    messages.Show("Compilation Settings", "line one\nline two", MessageIcon::Information);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("line one\nline two"), std::string::npos);
}

TEST(UserMessages, ScriptAnswersInOrderThenDefaults) {
    for (const auto& q : Questions) {
        SCOPED_TRACE(q.name);
        platform::ScriptedUserMessages messages({q.other});
        EXPECT_EQ(q.ask(messages, q.defaultAnswer), q.other);
        // A script of one answer: the second question falls back to its default.
        EXPECT_EQ(q.ask(messages, q.defaultAnswer), q.defaultAnswer);
        const auto shown = messages.Messages();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].title, "Title");
        EXPECT_EQ(shown[0].text, "Text");
        EXPECT_EQ(shown[0].answer, q.other);
        EXPECT_EQ(shown[1].answer, q.defaultAnswer);

        platform::ScriptedUserMessages wrong({q.notAChoice});
        EXPECT_THROW(q.ask(wrong, q.defaultAnswer), std::logic_error);
    }
}

// A scripted Dismissed stands for Escape: each question answers it as the toolkit's box does, and
// only a question that tells it apart answers Dismissed.
TEST(UserMessages, LeavingAQuestionWithoutAButton) {
    for (const auto& q : Questions) {
        SCOPED_TRACE(q.name);
        platform::ScriptedUserMessages messages({Answer::Dismissed});
        EXPECT_EQ(q.ask(messages, q.defaultAnswer), q.dismissed);
        // Escape still records one message, with the mapped answer.
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].answer, q.dismissed);
    }
}

TEST(UserMessages, InstalledMessagesAreRestored) {
    const auto original = platform::GetUserMessages();
    // The process starts out with the standard-error implementation installed.
    ASSERT_NE(dynamic_cast<platform::StandardErrorMessages*>(original.get()), nullptr);
    auto scripted = std::make_shared<platform::ScriptedUserMessages>();
    {
        platform::ScopedUserMessages scope(scripted);
        EXPECT_EQ(platform::GetUserMessages(), scripted);
        platform::GetUserMessages()->Show("T", "x", MessageIcon::Warning);
    }
    EXPECT_EQ(platform::GetUserMessages(), original);
    // The message shown inside the scope reached the scripted object, which the shared_ptr keeps
    // alive after the scope ends.
    EXPECT_EQ(scripted->Messages().size(), 1u);
    // Installing nothing brings back a standard-error default.
    const auto previous = platform::SetUserMessages(nullptr);
    // SetUserMessages returns whatever was installed before.
    EXPECT_EQ(previous, original);
    EXPECT_NE(dynamic_cast<platform::StandardErrorMessages*>(platform::GetUserMessages().get()), nullptr);
    // Puts the original back so later tests see the usual default.
    platform::SetUserMessages(original);
}
